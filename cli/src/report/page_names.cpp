/*
 * Turns the output path from the command line into the main page's stem, the link name for that
 * page and the directory for trace pages, and gives each traced path a page file name. trim_tail
 * and plain_name drop trailing separators and pick the last component, and stem and report_link
 * both build on them. trace_page_names calls trace_page_filename for each trace and makes the
 * names distinct in trace order.
 */
#include "report/page_names.h"

#include <unordered_set>

#include <fmt/format.h>

#include "util/unicode.h"
#include "util/utf8.h"

namespace gyx::report {
namespace {

// The path without trailing separators and "." components ("a/./" -> "a").
std::string_view trim_tail(std::string_view path) {
  while (path.size() > 1 && (path.back() == '/' || path.ends_with("/."))) path.remove_suffix(1);
  // A "/." tail loses its "." on one pass and its '/' on the next ("out/r.html/." -> "out/r.html/"
  // -> "out/r.html"). The size check leaves a lone "/" or "." as it is.
  return path;
}

// The output path's last component; empty when there is none that is a
// plain name.
std::string_view plain_name(std::string_view output) {
  output = trim_tail(output);
  // For "/" the slash is at 0 and the name is empty. For "out/.." the name is "..", which the next
  // line refuses.
  size_t slash = output.rfind('/');
  std::string_view name = slash == std::string_view::npos ? output : output.substr(slash + 1);
  if (name == "." || name == "..") return {};
  return name;
}

}  // namespace

std::string stem(std::string_view output) {
  std::string_view name = plain_name(output);
  size_t dot = name.rfind('.');
  // dot > 0 keeps a leading dot, so ".html" stays whole, while "x." gives "x".
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  if (name.empty() || !is_valid_utf8(name)) return "report";
  return std::string(name);
}

std::string report_link(std::string_view output) {
  std::string_view name = plain_name(output);
  if (name.empty() || !is_valid_utf8(name)) return "report.html";
  return std::string(name);
}

std::filesystem::path trace_directory(std::string_view output) {
  output = trim_tail(output);
  // Trimming leaves a lone "/" in place, so an empty path and a root both land here. A bare
  // "report.html" has no slash and gets the empty path below.
  if (output.empty() || output == "/") return ".";
  size_t slash = output.rfind('/');
  if (slash == std::string_view::npos) return {};
  std::string_view parent = output.substr(0, slash);
  while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
  // Extra separators before the name are dropped ("out//r.html" -> "out"). "/r.html" leaves an
  // empty parent, which stands for the root.
  return parent.empty() ? std::string("/") : std::string(parent);
}

std::string trace_page_filename(std::string_view stem, size_t index, std::string_view path) {
  std::string slug;
  slug.reserve(path.size());
  for (size_t pos = 0; pos < path.size();) {
    size_t start = pos;
    // next_code_point moves pos past one code point, or past one ill-formed byte, so each
    // character becomes either its own bytes or a single '_'.
    char32_t c = next_code_point(path, &pos);
    if (unicode::is_alphabetic(c) || unicode::is_numeric(c)) {
      slug.append(path.substr(start, pos - start));
    } else {
      slug += '_';
    }
  }
  size_t first = slug.find_first_not_of('_');
  // Only the '_' at the ends is trimmed, and inner runs stay ("__init__.py" -> "init___py"). A
  // slug made only of '_' falls back to the index.
  if (first == std::string::npos) return fmt::format("{}_trace_{}.html", stem, index);
  size_t last = slug.find_last_not_of('_');
  return fmt::format("{}_trace_{}.html", stem,
                     std::string_view(slug).substr(first, last - first + 1));
}

std::vector<std::string> trace_page_names(std::string_view stem,
                                          const std::vector<JsonTrace>& traced) {
  std::vector<std::string> names;
  names.reserve(traced.size());
  std::unordered_set<std::string> taken;
  for (size_t i = 0; i < traced.size(); ++i) {
    std::string name = trace_page_filename(stem, i, traced[i].path);
    // The suffix is added again until the name is free. For "x", "x", "x_1" the names are "x",
    // then "x_1"; the third's "x_1" is then taken, so it becomes "x_1_2".
    while (taken.contains(name)) {
      name.insert(name.size() - 5, fmt::format("_{}", i));  // before ".html"
    }
    taken.insert(name);
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace gyx::report
