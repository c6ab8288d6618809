// Unicode character properties, backed by ICU. (Decoding and encoding UTF-8
// bytes is in util/utf8.h.)
//
// Code points are char32_t; `kInvalidCodePoint` (an ill-formed UTF-8
// sequence) has none of the properties below. All functions are pure and
// safe to call from any thread.
#pragma once

#include <cstddef>
#include <string_view>

#include "util/utf8.h"

namespace gyx::unicode {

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
