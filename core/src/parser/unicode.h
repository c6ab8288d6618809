// The Unicode questions particular to Python source: identifier characters,
// identifier normalisation and character names. (UTF-8 decoding, encoding and
// the general character properties are in util/utf8.h and util/unicode.h.)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gyx::py {

// Python identifier characters: XID_Start (first character, besides '_')
// and XID_Continue (later characters).
bool is_xid_start(char32_t cp);
bool is_xid_continue(char32_t cp);

// NFKC form of an identifier, as Python stores identifiers.
std::string nfkc(std::string_view utf8);

// The code point named by `name` in a \N{...} escape (case-insensitive,
// aliases accepted), or -1 when there is none.
int32_t code_point_from_name(std::string_view name);

}  // namespace gyx::py
