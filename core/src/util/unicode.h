// Unicode character properties and UTF-8 helpers, backed by ICU.
//
// Code points are char32_t; `kInvalidCodePoint` stands for an ill-formed
// UTF-8 sequence and has none of the properties below. All functions are pure
// and safe to call from any thread.
#pragma once

#include <cstddef>
#include <string_view>

namespace gyx::unicode {

inline constexpr char32_t kInvalidCodePoint = 0xFFFFFFFF;

// Decodes the code point that starts at byte `*pos` of `text` and advances
// `*pos` past it. An ill-formed or truncated sequence yields
// `kInvalidCodePoint` and advances past the bytes that belong to it (at least
// one). Requires `*pos < text.size()`.
char32_t next_code_point(std::string_view text, size_t* pos);

// The Alphabetic property.
bool is_alphabetic(char32_t c);

// General category Nd, Nl or No (decimal digits, letter numbers, other numbers).
bool is_numeric(char32_t c);

// The White_Space property (blank, tab, line breaks, no-break and other
// spaces, ...).
bool is_white_space(char32_t c);

// The Grapheme_Extend property (combining marks and the like).
bool is_grapheme_extend(char32_t c);

// False for characters that do not show as themselves: control, format,
// surrogate, private-use and unassigned code points, line and paragraph
// separators, and every space separator except U+0020.
bool is_printable(char32_t c);

// `text` without the White_Space characters at either end. The result is a
// view into `text`. Ill-formed bytes are not white space and stop the trim.
std::string_view trim_white_space(std::string_view text);

}  // namespace gyx::unicode
