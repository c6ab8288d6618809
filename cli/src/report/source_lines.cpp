#include "report/source_lines.h"

#include <algorithm>
#include <system_error>

#include "util/text_file.h"
#include "util/unicode.h"

namespace gyx::report {
namespace {

namespace fs = std::filesystem;

// A line that a quote is continued from: '(' and no ')'.
bool opens_parenthesis(std::string_view line) {
  return line.find('(') != std::string_view::npos && line.find(')') == std::string_view::npos;
}

// Whether `path` names something strictly below `root`, both resolved.
bool lies_under(const fs::path& path, const fs::path& root) {
  auto [r, p] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return r == root.end() && p != path.end();
}

}  // namespace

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
  if (!opens_parenthesis(first)) return snippet;
  for (size_t i = line; i < lines.size(); ++i) {
    std::string_view next = unicode::trim_white_space(lines[i]);
    // The names of an import list open no parenthesis: a line that does
    // begins a quote of its own. So the continued quotes of a file never
    // overlap, and a report naming every line of a file full of '(' makes a
    // page that grows with the file, not with its square.
    if (opens_parenthesis(next)) break;
    snippet += ' ';
    snippet += next;
    if (next.find(')') != std::string_view::npos) break;
  }
  return snippet;
}

SourceLines::SourceLines(const std::optional<fs::path>& root) {
  if (!root) return;
  std::error_code ec;
  fs::path resolved = fs::canonical(*root, ec);
  if (!ec) root_ = std::move(resolved);
}

std::optional<std::vector<std::string>> SourceLines::read_lines(std::string_view file) const {
  // The system would stop the path at a NUL byte and read another file.
  if (file.find('\0') != std::string_view::npos) return std::nullopt;
  // An absolute `file` replaces the root and ".." climbs out of it: only
  // the resolved path tells where the file is.
  std::error_code ec;
  fs::path path = fs::canonical(*root_ / file, ec);
  if (ec || !lies_under(path, *root_)) return std::nullopt;
  // Links are resolved, so this is the file itself; opening anything else
  // (a FIFO above all) could block.
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  Result<std::string, std::string> text = read_text_file(path.string());
  if (!text.ok()) return std::nullopt;
  return split_source_lines(text.value());
}

std::optional<std::string> SourceLines::snippet(std::string_view file, uint32_t line) {
  if (!root_ || line == 0) return std::nullopt;
  std::string key(file);
  auto it = cache_.find(key);
  if (it == cache_.end()) it = cache_.emplace(std::move(key), read_lines(file)).first;
  if (!it->second) return std::nullopt;
  return code_snippet(*it->second, line);
}

}  // namespace gyx::report
