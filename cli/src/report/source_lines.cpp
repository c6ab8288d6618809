#include "report/source_lines.h"

#include "util/text_file.h"
#include "util/unicode.h"

namespace gyx::report {

std::vector<std::string> split_source_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::optional<std::string> code_snippet(const std::vector<std::string>& lines, uint32_t line) {
  if (line == 0 || line > lines.size()) return std::nullopt;
  std::string_view first = unicode::trim_white_space(lines[line - 1]);
  std::string snippet(first);
  // An import continued in parentheses is quoted up to its closing line.
  if (first.find('(') == std::string_view::npos || first.find(')') != std::string_view::npos) {
    return snippet;
  }
  for (size_t i = line; i < lines.size(); ++i) {
    std::string_view next = unicode::trim_white_space(lines[i]);
    snippet += ' ';
    snippet += next;
    if (next.find(')') != std::string_view::npos) break;
  }
  return snippet;
}

std::optional<std::string> SourceLines::snippet(std::string_view file, uint32_t line) {
  if (!root_ || line == 0) return std::nullopt;
  std::string joined = (*root_ / file).string();
  auto it = cache_.find(joined);
  if (it == cache_.end()) {
    std::optional<std::vector<std::string>> lines;
    if (Result<std::string, std::string> text = read_text_file(joined); text.ok()) {
      lines = split_source_lines(text.value());
    }
    it = cache_.emplace(std::move(joined), std::move(lines)).first;
  }
  if (!it->second) return std::nullopt;
  return code_snippet(*it->second, line);
}

}  // namespace gyx::report
