#include "config/error.h"

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

#include "util/message_text.h"
#include "util/text_position.h"
#include "util/utf8.h"

namespace gyx {

std::string TomlError::to_string() const {
  if (!span) return message_text(message);
  std::string_view text = input;
  size_t begin = std::min(span->first, text.size());
  size_t end = std::clamp(span->second, begin, text.size());

  // The column counts the characters shown before the mark, so a '\r' that
  // ends the line (and is not shown) is none.
  TextPosition at = text_position(text, begin, ColumnUnit::CharacterBeforeCrLf);
  size_t line_start = at.line_start;
  size_t line_end = text.find('\n', line_start);
  if (line_end == std::string_view::npos) line_end = text.size();
  std::string_view line = text.substr(line_start, line_end - line_start);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

  // The line is quoted with its control characters escaped, so that a
  // hostile file cannot drive the terminal. The mark keeps tabs so that it
  // lines up under the quoted line; one character of the line is one blank
  // or one caret, an escaped one as many as its escape is long.
  std::string shown, mark;
  size_t carets = 0;
  size_t width_at_begin = 1;  // an empty span still marks the character it points at
  size_t pos = line_start;
  while (pos < line_start + line.size()) {
    size_t start = pos;
    next_code_point(text, &pos);
    std::string_view character = text.substr(start, pos - start);
    std::string piece = message_text(character);
    size_t width = piece != character && piece.front() == '\\' ? piece.size() : 1;
    shown += piece;
    if (start == begin) width_at_begin = width;
    if (start < begin) {
      mark.append(width, text[start] == '\t' ? '\t' : ' ');
    } else if (start < end) {
      mark.append(width, '^');
      ++carets;
    }
  }
  if (carets == 0) mark.append(width_at_begin, '^');
  return fmt::format("line {}, column {}: {}\n    {}\n    {}", at.line, at.column,
                     message_text(message), shown, mark);
}

std::string ConfigError::to_string() const {
  return kind == Kind::Validation ? message_text(validation) : parse.to_string();
}

}  // namespace gyx
