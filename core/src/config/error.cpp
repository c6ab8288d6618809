#include "config/error.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

#include "util/utf8.h"

namespace gyx {

std::string TomlError::to_string() const {
  if (!span) return message;
  std::string_view text = input;
  size_t begin = std::min(span->first, text.size());
  size_t end = std::clamp(span->second, begin, text.size());

  size_t previous_newline = text.substr(0, begin).rfind('\n');
  size_t line_start = previous_newline == std::string_view::npos ? 0 : previous_newline + 1;
  size_t line_end = text.find('\n', line_start);
  if (line_end == std::string_view::npos) line_end = text.size();
  size_t line_number = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + line_start, '\n'));
  std::string_view line = text.substr(line_start, line_end - line_start);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

  // The mark keeps tabs so that it lines up under the quoted line; one
  // character of the line is one blank or one caret.
  std::string mark;
  size_t column = 1;
  size_t pos = line_start;
  while (pos < begin && pos < line_start + line.size()) {
    mark += text[pos] == '\t' ? '\t' : ' ';
    next_code_point(text, &pos);
    ++column;
  }
  size_t carets = 0;
  while (pos < end && pos < line_start + line.size()) {
    next_code_point(text, &pos);
    ++carets;
  }
  mark.append(std::max<size_t>(carets, 1), '^');
  return fmt::format("line {}, column {}: {}\n    {}\n    {}", line_number, column, message, line, mark);
}

std::string ConfigError::to_string() const {
  return kind == Kind::Validation ? validation : parse.to_string();
}

}  // namespace gyx
