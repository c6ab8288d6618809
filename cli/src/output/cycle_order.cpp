#include "output/cycle_order.h"

#include <algorithm>

#include "cycles/filter.h"
#include "util/utf8.h"
#include "util/path.h"

namespace gyx {

std::vector<OrderedCycle> order_cycles(const CycleList& cycles,
                                       const std::vector<std::string>& source_roots) {
  std::vector<OrderedCycle> ordered;
  ordered.reserve(cycles.size());
  for (const PathList& cycle : cycles) {
    ordered.push_back(OrderedCycle{packages_for_cycle(cycle, source_roots), cycle});
  }
  std::stable_sort(ordered.begin(), ordered.end(), [](const OrderedCycle& a, const OrderedCycle& b) {
    bool a_has = !a.packages.empty(), b_has = !b.packages.empty();
    if (a_has != b_has) return a_has;  // root-level cycles go last
    if (a_has && a.packages.front() != b.packages.front()) {
      return a.packages.front() < b.packages.front();  // bytes, shorter first on a common prefix
    }
    return a.files.size() < b.files.size();
  });
  return ordered;
}

std::vector<std::string> packages_for_cycle(std::span<const std::string> members,
                                            const std::vector<std::string>& source_roots) {
  std::vector<std::string> packages;
  for (const std::string& member : members) {
    if (std::optional<std::string> package = package_of_stripped(member, source_roots)) {
      packages.push_back(std::move(*package));
    }
  }
  std::sort(packages.begin(), packages.end());
  packages.erase(std::unique(packages.begin(), packages.end()), packages.end());
  return packages;
}

std::vector<uint32_t> sorted_unique_lines(std::span<const uint32_t> lines) {
  std::vector<uint32_t> sorted(lines.begin(), lines.end());
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  return sorted;
}

std::vector<uint32_t> collect_import_lines(std::string_view file,
                                           std::span<const std::string> members,
                                           const EdgeMetadata& edges) {
  std::vector<uint32_t> lines;
  for (const std::string& member : members) {
    if (path::equal(member, file)) continue;
    std::span<const uint32_t> edge_lines = edges.lines(file, member);
    lines.insert(lines.end(), edge_lines.begin(), edge_lines.end());
  }
  return sorted_unique_lines(lines);
}

std::vector<JsonEdge> cycle_file_edges(std::string_view file, std::span<const std::string> members,
                                       const EdgeMetadata& edges) {
  std::vector<JsonEdge> result;
  for (const std::string& member : members) {
    if (path::equal(member, file)) continue;
    std::span<const uint32_t> edge_lines = edges.lines(file, member);
    // An edge always has at least one line; a pair without lines has no entry.
    if (edge_lines.empty()) continue;
    result.push_back(JsonEdge{display_text(member), sorted_unique_lines(edge_lines)});
  }
  return result;
}

}  // namespace gyx
