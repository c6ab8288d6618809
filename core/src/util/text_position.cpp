/*
 * Maps byte offsets to 1-based lines and columns and back, rescanning the text from its start on
 * each call: lines are counted by '\n' bytes, and character columns by next_code_point steps from
 * the line's start.
 */
#include "util/text_position.h"

#include <algorithm>

#include "util/utf8.h"

namespace gyx {

TextPosition text_position(std::string_view text, size_t offset, ColumnUnit unit) {
  offset = std::min(offset, text.size());
  TextPosition at;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++at.line;
      at.line_start = i + 1;
    }
  }
  if (unit == ColumnUnit::Byte) {
    at.column = 1 + offset - at.line_start;
    return at;
  }
  size_t end = offset;
  if (unit == ColumnUnit::CharacterBeforeCrLf) {
    size_t line_end = std::min(text.find('\n', at.line_start), text.size());
    // For "ab\r\ncd" at offset 3, line_end is 3, so end drops to 2 and the column is 3, the same
    // as on the '\r'.
    if (line_end > at.line_start && text[line_end - 1] == '\r') end = std::min(end, line_end - 1);
  }
  for (size_t pos = at.line_start; pos < end; ++at.column) next_code_point(text, &pos);
  return at;
}

size_t text_offset(std::string_view text, size_t line, size_t column) {
  size_t pos = 0;
  for (size_t l = 1; l < line; ++l) {
    size_t newline = text.find('\n', pos);
    if (newline == std::string_view::npos) return text.size();
    pos = newline + 1;
  }
  for (size_t c = 1; c < column; ++c) {
    if (pos >= text.size() || text[pos] == '\n') break;
    next_code_point(text, &pos);
  }
  return pos;
}

}  // namespace gyx
