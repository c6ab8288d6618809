/*
 * Answers Unicode property questions through ICU, after mapping code points past U+10FFFF to -1,
 * and trims White_Space from both ends of UTF-8 text by decoding code points with next_code_point.
 */
#include "util/unicode.h"

#include <unicode/uchar.h>

#include "util/utf8.h"

namespace gyx::unicode {

namespace {

// ICU takes signed code points; kInvalidCodePoint maps to -1, which has no
// property.
UChar32 icu(char32_t c) {
  return c > 0x10FFFF ? -1 : static_cast<UChar32>(c);
}

}  // namespace

bool is_alphabetic(char32_t c) {
  return u_hasBinaryProperty(icu(c), UCHAR_ALPHABETIC);
}

bool is_numeric(char32_t c) {
  UChar32 u = icu(c);
  if (u < 0) return false;
  switch (u_charType(u)) {
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
      return true;
    default:
      return false;
  }
}

bool is_white_space(char32_t c) {
  return u_hasBinaryProperty(icu(c), UCHAR_WHITE_SPACE);
}

bool is_grapheme_extend(char32_t c) {
  return u_hasBinaryProperty(icu(c), UCHAR_GRAPHEME_EXTEND);
}

bool is_printable(char32_t c) {
  UChar32 u = icu(c);
  if (u < 0) return false;
  // U+0020 is a space separator, so it is accepted here, before the switch that refuses the rest
  // of that category.
  if (u == 0x20) return true;
  switch (u_charType(u)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return false;
    default:
      return true;
  }
}

std::string_view trim_white_space(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    size_t next = begin;
    if (!is_white_space(next_code_point(text, &next))) break;
    begin = next;
  }
  size_t end = text.size();
  while (end > begin) {
    // Step back to the first byte of the last code point: skip continuation
    // bytes, at most three.
    size_t start = end - 1;
    // The step back never passes `begin`; for a trailing "\xe3\x80\x80", start moves back two
    // bytes to the 0xE3 lead byte.
    while (start > begin && end - start < 4 &&
           (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
      --start;
    }
    size_t after = start;
    char32_t c = next_code_point(text, &after);
    // A decode that ends short of `end` means the bytes from `start` are not one code point, so
    // the trim stops there.
    if (after != end || !is_white_space(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace gyx::unicode
