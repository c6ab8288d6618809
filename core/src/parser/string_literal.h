// Decoding of Python string and bytes literals.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gyx::py {

// Decodes the text between the quotes of one literal (or one literal part of
// an f-string) and appends its value to `*out` as UTF-8; `out` may be null to
// only check it. Resolves escapes (\n, \x.., \u...., \U........, \N{name},
// octal, backslash-newline) unless `raw`; bytes literals keep \u, \U and \N
// as written and must hold only ASCII characters. Line ends "\r\n" and "\r"
// become "\n". Unknown escapes are kept as written, as Python does. Returns
// true, or false with `*error` (message) and `*error_at` (byte index into
// `body`) set.
bool decode_literal(std::string_view body, bool raw, bool bytes, std::string* out,
                    const char** error, size_t* error_at);

// True when `body` is its own value: no backslash, no '\r' (and, for bytes,
// only ASCII).
bool literal_is_verbatim(std::string_view body, bool bytes);

}  // namespace gyx::py
