// Where a byte offset falls in a text, as messages name it: a line and a
// column. Lines end at '\n'. Pure functions, safe from any thread.
#pragma once

#include <cstddef>
#include <string_view>

namespace gyx {

// What one column of a line is.
enum class ColumnUnit {
  Byte,
  // A UTF-8 character: a code point, or one maximal ill-formed subsequence
  // (as next_code_point in util/utf8.h steps).
  Character,
  // A Character, except that a '\r' ending the line (before its '\n' or at
  // the end of the text) is no column: it belongs to the line break, so an
  // offset on the '\n' of a CRLF line has the column of the '\r'.
  CharacterBeforeCrLf,
};

struct TextPosition {
  size_t line = 1;        // 1-based: one more than the '\n' bytes before the offset
  size_t line_start = 0;  // byte offset of the line's first byte
  size_t column = 1;      // 1-based: one more than the columns of the line before the offset
};

// The position of byte `offset` of `text`; an offset past the end is taken
// as text.size(). In characters, a character that starts before `offset`
// counts whole even where `offset` falls inside it.
TextPosition text_position(std::string_view text, size_t offset, ColumnUnit unit);

// The byte offset of the character at `line` and `column` (1-based, columns
// in ColumnUnit::Character) in `text`: the inverse of `text_position` on
// character boundaries. A line past the last one gives text.size(); a column
// past the end of its line gives the offset of the line's '\n' (or the end
// of the text).
size_t text_offset(std::string_view text, size_t line, size_t column);

}  // namespace gyx
