#include <algorithm>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "config/config.h"
#include "util/path_text.h"

namespace gyx {

namespace {

// The comparison form of a source root: white space trimmed, '\' read as
// '/', trailing '/' removed, and "." read as the empty text.
std::string normalise_root(std::string_view root) {
  return normalise_path_text(root, {.trim_white_space = true,
                                    .backslashes = Backslashes::ToSlashFirst,
                                    .strip_trailing_slashes = true,
                                    .dot_is_empty = true});
}

// The entry test of the path lists: `what` names the list in the messages.
Status<std::string> check_entries(const std::vector<std::string>& entries, std::string_view what) {
  for (const std::string& entry : entries) {
    std::string text = normalise_path_text(
        entry, {.trim_white_space = true, .backslashes = Backslashes::ToSlashFirst});
    if (text.empty()) return failure(fmt::format("{} entry must not be empty", what));
    // A colon before the first separator is a drive or a URL scheme (C:/x,
    // c:foo); after it, an ordinary character (a/b:c).
    std::string_view first = std::string_view(text).substr(0, text.find('/'));
    if (text.front() == '/' || first.find(':') != std::string_view::npos) {
      return failure(
          fmt::format("{} entry must be a relative path, got absolute: {}", what, entry));
    }
  }
  return {};
}

}  // namespace

Status<std::string> Config::validate_source_roots() const {
  std::vector<std::pair<std::string, const std::string*>> roots;
  roots.reserve(source_roots.size());
  for (const std::string& root : source_roots) roots.emplace_back(normalise_root(root), &root);
  // Stable, so that of two equal roots the one listed first is named.
  std::stable_sort(roots.begin(), roots.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < roots.size(); ++i) {
    const std::string& outer = roots[i].first;
    for (size_t j = i + 1; j < roots.size(); ++j) {
      const std::string& inner = roots[j].first;
      if (inner == outer) {
        return failure(fmt::format("source roots must not overlap: duplicate source root '{}'",
                                   *roots[i].second));
      }
      if (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
          inner[outer.size()] == '/') {
        return failure(fmt::format("source roots must not overlap: '{}' is a prefix of '{}'",
                                   *roots[i].second, *roots[j].second));
      }
    }
  }
  return {};
}

Status<std::string> Config::validate() const {
  if (Status<std::string> roots = validate_source_roots(); !roots.ok()) return roots;
  if (cycles.min_scc_size == 0) return failure(std::string("min-scc-size must be at least 1"));
  if (cycles.max_scc_size) {
    if (*cycles.max_scc_size == 0) return failure(std::string("max-scc-size must be at least 1"));
    if (*cycles.max_scc_size < cycles.min_scc_size) {
      return failure(std::string("max-scc-size must be greater than or equal to min-scc-size"));
    }
  }
  for (const IgnoredCycle& entry : cycles.ignore) {
    if (entry.files.empty())
      return failure(std::string("[[cycles.ignore]] entry must have at least one file"));
  }
  if (Status<std::string> entries = check_entries(cycles.cyclic_files, "cyclic-files");
      !entries.ok()) {
    return entries;
  }
  if (Status<std::string> entries = check_entries(exclude, "exclude"); !entries.ok())
    return entries;
  return check_entries(cycles.ignore_dirs, "ignore-dirs");
}

}  // namespace gyx
