#include "output/cycle_order.h"

#include <algorithm>
#include <functional>

#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include "cycles/filter.h"
#include "output/ordered_render.h"
#include "util/sort_unique.h"
#include "util/utf8.h"

namespace gyx {

std::vector<OrderedCycle> order_cycles(const CycleList& cycles,
                                       const std::vector<std::string>& source_roots) {
  std::vector<OrderedCycle> ordered(cycles.size());
  tbb::parallel_for(size_t{0}, cycles.size(), [&](size_t i) {
    ordered[i] = OrderedCycle{packages_for_cycle(cycles[i], source_roots), cycles[i]};
  });
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const OrderedCycle& a, const OrderedCycle& b) {
                     bool a_has = !a.packages.empty(), b_has = !b.packages.empty();
                     if (a_has != b_has) return a_has;  // root-level cycles go last
                     if (a_has && a.packages.front() != b.packages.front()) {
                       return a.packages.front() <
                              b.packages.front();  // bytes, shorter first on a common prefix
                     }
                     return a.files.size() < b.files.size();
                   });
  return ordered;
}

void render_cycles_in_order(std::span<const OrderedCycle> ordered, const EdgeMetadata& edges,
                            const std::function<std::string(size_t, CycleEdges&)>& render,
                            const std::function<void(const std::string&)>& emit) {
  // A batch is a run of cycles with a few hundred members in all.
  constexpr size_t kBatchMembers = 256;
  // Each thread's CycleEdges is made from a reference to `edges`; given
  // `edges` itself, the container would keep a copy of all the edges.
  tbb::enumerable_thread_specific<CycleEdges> thread_edges(std::cref(edges));
  render_in_order(
      ordered.size(), [&](size_t i) { return ordered[i].files.size() + 1; }, kBatchMembers,
      [&](size_t i) { return render(i, thread_edges.local()); },
      [&](size_t, const std::string& text) { emit(text); });
}

std::vector<uint32_t> sorted_unique_lines(std::span<const uint32_t> lines) {
  std::vector<uint32_t> sorted(lines.begin(), lines.end());
  sort_unique(&sorted);
  return sorted;
}

CycleEdges::CycleEdges(const EdgeMetadata& edges)
    : edges_(edges), position_(edges.pool().size(), kNoId) {}

void CycleEdges::set_cycle(std::span<const std::string> members) {
  for (uint32_t id : marked_) position_[id] = kNoId;
  marked_.clear();
  members_ = members;
  member_ids_.resize(members.size());
  for (size_t i = 0; i < members.size(); ++i) {
    // A member that imports nothing and is imported by nothing has no id.
    uint32_t id = member_ids_[i] = edges_.pool().find(members[i]);
    if (id == kNoId || position_[id] != kNoId) continue;
    position_[id] = static_cast<uint32_t>(i);
    marked_.push_back(id);
  }
}

template <typename Visit>
void CycleEdges::for_each_member_edge(uint32_t from, Visit&& visit) const {
  if (from == kNoId) return;
  edges_.for_each_pair(from, [&](uint32_t to, std::span<const uint32_t> lines) {
    if (to != from && position_[to] != kNoId) visit(position_[to], lines);
  });
}

std::vector<uint32_t> CycleEdges::import_lines(std::string_view file) const {
  return import_lines_of(edges_.pool().find(file));
}

std::vector<JsonEdge> CycleEdges::file_edges(std::string_view file) const {
  return file_edges_of(edges_.pool().find(file));
}

std::vector<uint32_t> CycleEdges::member_import_lines(size_t position) const {
  return import_lines_of(member_ids_[position]);
}

std::vector<JsonEdge> CycleEdges::member_file_edges(size_t position) const {
  return file_edges_of(member_ids_[position]);
}

std::vector<uint32_t> CycleEdges::import_lines_of(uint32_t from) const {
  std::vector<uint32_t> lines;
  for_each_member_edge(from, [&](uint32_t, std::span<const uint32_t> edge_lines) {
    lines.insert(lines.end(), edge_lines.begin(), edge_lines.end());
  });
  sort_unique(&lines);
  return lines;
}

std::vector<JsonEdge> CycleEdges::file_edges_of(uint32_t from) const {
  // Pairs come in id order; the report wants member order.
  std::vector<std::pair<uint32_t, std::span<const uint32_t>>> found;
  for_each_member_edge(from, [&](uint32_t position, std::span<const uint32_t> edge_lines) {
    // An edge always has at least one line; a pair without lines has no entry.
    if (!edge_lines.empty()) found.emplace_back(position, edge_lines);
  });
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<JsonEdge> result;
  result.reserve(found.size());
  for (const auto& [position, edge_lines] : found) {
    result.push_back(JsonEdge{display_text(members_[position]), sorted_unique_lines(edge_lines)});
  }
  return result;
}

}  // namespace gyx
