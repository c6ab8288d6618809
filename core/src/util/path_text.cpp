/*
 * Builds and tidies path texts by looking at characters only. It joins a base with a path, cuts a
 * source-root entry down to its prefix, and applies the optional steps of a PathTextForm in field
 * order. Nothing here splits components or touches the file system.
 */
#include "util/path_text.h"

#include <algorithm>

#include "util/unicode.h"

namespace gyx {

std::string join_path(std::string_view base, std::string_view path) {
  // An empty base returns early, so the out.back() call below only ever sees a non-empty string.
  if (base.empty() || (!path.empty() && path.front() == '/')) return std::string(path);
  std::string out(base);
  if (out.back() != '/') out += '/';
  out += path;
  return out;
}

std::string_view source_root_prefix(std::string_view entry) {
  while (!entry.empty() && (entry.back() == '/' || entry.back() == '\\')) entry.remove_suffix(1);
  if (entry == ".") return {};
  return entry;
}

std::string root_relative_to_project(std::string_view root, std::string_view path) {
  // Only '/' is stripped from the root, so "src\" stays as written and yields "src\/a.py", and an
  // empty root yields "/a.py".
  std::string out = normalise_path_text(root, {.strip_trailing_slashes = true});
  out += '/';
  out += path;
  return out;
}

std::string normalise_path_text(std::string_view text, const PathTextForm& form) {
  if (form.trim_white_space) text = unicode::trim_white_space(text);
  std::string out(text);
  if (form.backslashes == Backslashes::ToSlashFirst)
    std::replace(out.begin(), out.end(), '\\', '/');
  if (form.strip_dot_slash && out.starts_with("./")) out.erase(0, 2);
  if (form.strip_trailing_slashes) {
    while (!out.empty() && out.back() == '/') out.pop_back();
  }
  if (form.backslashes == Backslashes::ToSlashLast) std::replace(out.begin(), out.end(), '\\', '/');
  if (form.dot_is_empty && out == ".") out.clear();
  return out;
}

}  // namespace gyx
