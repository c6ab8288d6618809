#include "output/traces.h"

#include <algorithm>
#include <optional>
#include <set>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include "graph/build.h"
#include "graph/impact.h"
#include "output/cycle_order.h"
#include "output/path_resolve.h"
#include "util/utf8.h"

namespace gyx {

TraceBuilder::TraceBuilder(const CycleList& cycles, const SccList& sccs, const FileGraph& graph,
                           const EdgeMetadata& edges, const std::vector<std::string>& source_roots)
    : graph_(graph),
      edges_(edges),
      source_roots_(source_roots),
      interned_(graph),
      node_to_scc_(interned_node_to_scc(interned_, sccs)),
      scc_to_cycle_index_(sccs.size(), 0) {
  // The SCC of a cycle is the SCC of its first member. A member that is no
  // node, or lies in no SCC of the list, names none.
  auto scc_of_first = [&](std::span<const std::string> members) -> std::optional<size_t> {
    if (members.empty()) return std::nullopt;
    std::optional<uint32_t> id = interned_.id(members.front());
    if (!id || node_to_scc_[*id] == kNoId) return std::nullopt;
    return node_to_scc_[*id];
  };
  std::set<size_t> reported;
  for (const PathList& cycle : cycles) {
    if (std::optional<size_t> scc = scc_of_first(cycle)) reported.insert(*scc);
  }
  std::vector<OrderedCycle> ordered = order_cycles(cycles, source_roots);
  for (size_t i = 0; i < ordered.size(); ++i) {
    if (std::optional<size_t> scc = scc_of_first(ordered[i].files)) scc_to_cycle_index_[*scc] = i + 1;
  }
  scc_flags_ = cycle_scc_flags(reported, sccs.size());
  reaching_ = interned_nodes_reaching_cycles(interned_, node_to_scc_, scc_flags_);

  // A flagged SCC without a cycle number yields no impact, so whether a file
  // has impacts is whether it reaches a flagged SCC that has a number.
  std::vector<bool> numbered = scc_flags_;
  for (size_t scc = 0; scc < numbered.size(); ++scc) {
    if (scc >= scc_to_cycle_index_.size() || scc_to_cycle_index_[scc] == 0) numbered[scc] = false;
  }
  impacting_ = numbered == scc_flags_ ? reaching_ : interned_nodes_reaching_cycles(interned_, node_to_scc_, numbered);
}

TracePlan TraceBuilder::plan(const std::vector<std::string>& traces, std::ostream& warnings) const {
  OrderedPaths all_paths;
  for (FileGraph::Node node : graph_) all_paths.emplace(node.path);

  TracePlan plan;
  std::unordered_set<std::string_view> seen;
  for (const std::string& value : traces) {
    if (!seen.insert(value).second) continue;
    std::optional<TraceMatch> match = resolve_path_to_nodes(all_paths, value, source_roots_, warnings);
    if (!match) {
      warnings << fmt::format("warning: trace path '{}' matched no first-party files\n", value);
      warnings.flush();
      plan.unknown_paths.push_back(value);
      continue;
    }
    plan.traced.push_back(PlannedTrace{display_text(match->normalized) + (match->is_dir ? "/" : ""),
                                       match->is_dir ? "directory" : "file", std::move(match->files)});
  }
  return plan;
}

JsonTraceFile TraceBuilder::trace_file(std::string_view file) const {
  JsonTraceFile result{display_text(file), {}};
  std::optional<uint32_t> id = interned_.id(file);
  if (!id) return result;
  std::vector<ReachableCycle> reached =
      interned_reachable_cycles(interned_, *id, node_to_scc_, scc_flags_, &reaching_);
  for (ReachableCycle& cycle : reached) {
    uint64_t number = cycle.scc < scc_to_cycle_index_.size() ? scc_to_cycle_index_[cycle.scc] : 0;
    if (number == 0) continue;
    JsonImpactEntry impact;
    impact.cycle_index = number;
    impact.entry = display_text(cycle.entry);
    if (cycle.seed_in_cycle) {
      impact.relationship = "member";
    } else {
      impact.relationship = "reachable";
      for (size_t i = 0; i + 1 < cycle.path.size(); ++i) {
        const std::string& from = cycle.path[i];
        const std::string& to = cycle.path[i + 1];
        impact.path.push_back(
            JsonBranchHop{display_text(from), display_text(to), sorted_unique_lines(edges_.lines(from, to))});
      }
      if (!impact.path.empty()) impact.from_lines = impact.path.front().lines;
    }
    result.impacts.push_back(std::move(impact));
    // A file can reach thousands of cycles through long chains: each chain
    // goes as soon as its impact is made, not when the whole list is.
    ReachableCycle().path.swap(cycle.path);
  }
  return result;
}

bool TraceBuilder::impacted(std::string_view file) const {
  std::optional<uint32_t> id = interned_.id(file);
  return id && impacting_[*id];
}

void TraceBuilder::for_each_trace_file(std::span<const std::string> files,
                                       const std::function<std::string(const JsonTraceFile&)>& render,
                                       const std::function<void(const std::string&)>& emit) const {
  // Two files per thread keep every thread busy. In a large tree one file's
  // impacts can run to megabytes of text, so a batch holds fewer files when
  // the last one made more text than `kBatchBytes`.
  constexpr size_t kBatchBytes = size_t{16} << 20;
  const size_t most = 2 * static_cast<size_t>(tbb::this_task_arena::max_concurrency());
  auto compute = [&](size_t begin, size_t count, std::vector<std::string>& out) {
    out.clear();
    out.resize(std::min(count, files.size() - begin));
    tbb::parallel_for(size_t{0}, out.size(), [&](size_t i) { out[i] = render(trace_file(files[begin + i])); });
  };
  std::vector<std::string> current, next;
  compute(0, most, current);
  size_t begin = 0;
  while (!current.empty()) {
    size_t bytes = 0;
    for (const std::string& text : current) bytes += text.size();
    const size_t count = std::clamp(kBatchBytes / std::max<size_t>(1, bytes / current.size()), size_t{1}, most);
    const size_t next_begin = begin + current.size();
    tbb::task_group group;
    next.clear();
    if (next_begin < files.size()) group.run([&] { compute(next_begin, count, next); });
    for (const std::string& text : current) emit(text);
    group.wait();
    std::swap(current, next);
    begin = next_begin;
  }
}

}  // namespace gyx
