/*
 * Recognises Python sources by their final extension and turns a root-relative path into a dotted
 * module name: check UTF-8, cut the last component's extension, then join the non-empty
 * '/'-separated components with dots, dropping a final __init__.
 */
#include "discovery/module_name.h"

#include "util/utf8.h"

namespace gyx {

bool file_extension(std::string_view name, std::string_view* extension) {
  size_t dot = name.rfind('.');
  // A dot at position 0 marks a name like ".py", which has no extension.
  if (dot == std::string_view::npos || dot == 0) return false;
  *extension = name.substr(dot + 1);
  return true;
}

bool is_python_file_name(std::string_view name) {
  std::string_view ext;
  return file_extension(name, &ext) && ext == "py";
}

std::optional<std::string> module_name_for_path(std::string_view relative) {
  if (!is_valid_utf8(relative)) return std::nullopt;
  // Strip the extension of the final component only.
  size_t slash = relative.rfind('/');
  size_t last_start = slash == std::string_view::npos ? 0 : slash + 1;
  std::string_view ext;
  if (file_extension(relative.substr(last_start), &ext)) {
    relative.remove_suffix(ext.size() + 1);
  }
  std::string name;
  name.reserve(relative.size());
  size_t pos = 0;
  bool first = true;
  // Uses <= so the text after the last '/' is visited too; e.g. "pkg/mod" yields "pkg", then
  // "mod".
  while (pos <= relative.size()) {
    size_t end = relative.find('/', pos);
    if (end == std::string_view::npos) end = relative.size();
    std::string_view component = relative.substr(pos, end - pos);
    pos = end + 1;
    // Repeated or trailing separators add no component.
    if (component.empty()) continue;
    if (end == relative.size() && component == "__init__") break;
    if (!first) name += '.';
    name += component;
    first = false;
  }
  return name;
}

}  // namespace gyx
