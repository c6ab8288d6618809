// The import statements that the main page quotes from the project's source
// files, read through a cache that lives for one page.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gyx::report {

// The lines of `text`: each ends at a line feed, a carriage return right
// before it is dropped, and a final line feed starts no empty last line.
std::vector<std::string> split_source_lines(std::string_view text);

// The snippet quoted for line `line` (1-based) of `lines`: the line trimmed
// of White_Space at both ends; when it holds '(' and no ')', continued with
// the following lines, each trimmed, up to and including the first that
// holds ')', joined with one blank. The continuation stops short of a line
// that holds '(' and no ')' itself, and at the end of the file. Nothing when
// `line` is 0 or beyond the last line. A blank line gives an empty snippet.
std::optional<std::string> code_snippet(const std::vector<std::string>& lines, uint32_t line);

// Source files of one project root, each read at most once: a file that
// cannot be read as UTF-8 is remembered as absent and not tried again.
//
// Only regular files that lie under the root, once both are resolved
// (`.`, `..` and symbolic links), are read: a report may come from
// elsewhere and name any path, and a page made from it is often published.
// Anything else is absent, and nothing but a regular file is opened, so
// that a FIFO cannot block the page.
class SourceLines {
 public:
  // Without a root, or with one that does not resolve (it does not exist),
  // no file is ever read.
  explicit SourceLines(const std::optional<std::filesystem::path>& root);

  // The snippet of line `line` of the file `file` (relative to the root),
  // or nothing (no root, a path outside the root or not a regular file,
  // unreadable or non-UTF-8 file, line 0 or past the end).
  std::optional<std::string> snippet(std::string_view file, uint32_t line);

 private:
  // The lines of `file` when it may be read and reads as UTF-8.
  std::optional<std::vector<std::string>> read_lines(std::string_view file) const;

  std::optional<std::filesystem::path> root_;  // resolved
  // `file` as the report names it -> its lines, or nothing when it could
  // not or may not be read.
  std::unordered_map<std::string, std::optional<std::vector<std::string>>> cache_;
};

}  // namespace gyx::report
