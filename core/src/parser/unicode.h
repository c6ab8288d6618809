// The Unicode questions that Python source raises: identifier characters,
// identifier normalisation, character names, and the letters and digits of
// the dotted-name test.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gyx::py {

// Decodes one UTF-8 sequence at `p` (before `end`) into `*cp` and returns its
// length, or 0 when the bytes there are not well-formed UTF-8.
int decode_utf8(const char* p, const char* end, char32_t* cp);

// Appends `cp` to `out` as UTF-8.
void append_utf8(char32_t cp, std::string* out);

// Offset of the first byte of `text` that is not part of well-formed UTF-8
// (surrogates and overlong forms are not), or npos when there is none.
size_t invalid_utf8_offset(std::string_view text);

// Python identifier characters: XID_Start (first character, besides '_')
// and XID_Continue (later characters).
bool is_xid_start(char32_t cp);
bool is_xid_continue(char32_t cp);

// NFKC form of an identifier, as Python stores identifiers.
std::string nfkc(std::string_view utf8);

// The code point named by `name` in a \N{...} escape (case-insensitive,
// aliases accepted), or -1 when there is none.
int32_t code_point_from_name(std::string_view name);

// Letters and digits of the dotted-name test: Alphabetic, and the general
// categories Nd, Nl and No.
bool is_alphabetic(char32_t cp);
bool is_numeric_digit(char32_t cp);

}  // namespace gyx::py
