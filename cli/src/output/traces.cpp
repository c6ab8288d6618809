#include "output/traces.h"

#include <optional>
#include <set>
#include <string_view>
#include <unordered_set>

#include <fmt/format.h>
#include <tbb/parallel_for.h>

#include "graph/build.h"
#include "graph/impact.h"
#include "graph/interned.h"
#include "output/cycle_order.h"
#include "output/json_string.h"
#include "output/path_resolve.h"
#include "util/message_text.h"

namespace gyx {
namespace {

// Everything the per-file step reads; built once per call, then shared
// read-only by the worker tasks.
struct TraceContext {
  const InternedGraph& graph;
  const EdgeMetadata& edges;
  const std::vector<uint32_t>& node_to_scc;
  const std::vector<bool>& scc_flags;
  const std::vector<bool>& reaching;
  const std::vector<uint64_t>& scc_to_cycle_index;  // 0: not a reported cycle
};

std::vector<JsonImpactEntry> file_impacts(const TraceContext& ctx, std::string_view file) {
  std::vector<JsonImpactEntry> impacts;
  std::optional<uint32_t> id = ctx.graph.id(file);
  if (!id) return impacts;
  std::vector<ReachableCycle> reached =
      interned_reachable_cycles(ctx.graph, *id, ctx.node_to_scc, ctx.scc_flags, &ctx.reaching);
  for (ReachableCycle& cycle : reached) {
    uint64_t number = cycle.scc < ctx.scc_to_cycle_index.size() ? ctx.scc_to_cycle_index[cycle.scc] : 0;
    if (number == 0) continue;
    JsonImpactEntry impact;
    impact.cycle_index = number;
    impact.entry = utf8_lossy(cycle.entry);
    if (cycle.seed_in_cycle) {
      impact.relationship = "member";
    } else {
      impact.relationship = "reachable";
      for (size_t i = 0; i + 1 < cycle.path.size(); ++i) {
        const std::string& from = cycle.path[i];
        const std::string& to = cycle.path[i + 1];
        impact.path.push_back(
            JsonBranchHop{utf8_lossy(from), utf8_lossy(to), sorted_unique_lines(ctx.edges.lines(from, to))});
      }
      if (!impact.path.empty()) impact.from_lines = impact.path.front().lines;
    }
    impacts.push_back(std::move(impact));
  }
  return impacts;
}

}  // namespace

TraceOutcome build_traces(const std::vector<std::string>& traces, const CycleList& cycles,
                          const SccList& sccs, const FileGraph& graph, const EdgeMetadata& edges,
                          const std::vector<std::string>& source_roots, std::ostream& warnings) {
  OrderedPaths all_paths;
  for (FileGraph::Node node : graph) all_paths.emplace(node.path);

  InternedGraph interned(graph);
  std::vector<uint32_t> node_to_scc = interned_node_to_scc(interned, sccs);
  std::vector<OrderedCycle> ordered = order_cycles(cycles, source_roots);

  // The SCC of a cycle is the SCC of its first member. A member that is no
  // node, or lies in no SCC of the list, names none.
  auto scc_of_first = [&](std::span<const std::string> members) -> std::optional<size_t> {
    if (members.empty()) return std::nullopt;
    std::optional<uint32_t> id = interned.id(members.front());
    if (!id || node_to_scc[*id] == kNoId) return std::nullopt;
    return node_to_scc[*id];
  };
  std::set<size_t> reported;
  for (const PathList& cycle : cycles) {
    if (std::optional<size_t> scc = scc_of_first(cycle)) reported.insert(*scc);
  }
  std::vector<uint64_t> scc_to_cycle_index(sccs.size(), 0);
  for (size_t i = 0; i < ordered.size(); ++i) {
    if (std::optional<size_t> scc = scc_of_first(ordered[i].files)) scc_to_cycle_index[*scc] = i + 1;
  }
  std::vector<bool> scc_flags = cycle_scc_flags(reported, sccs.size());
  std::vector<bool> reaching = interned_nodes_reaching_cycles(interned, node_to_scc, scc_flags);
  const TraceContext ctx{interned, edges, node_to_scc, scc_flags, reaching, scc_to_cycle_index};

  TraceOutcome outcome;
  std::unordered_set<std::string_view> seen;
  for (const std::string& value : traces) {
    if (!seen.insert(value).second) continue;
    std::optional<TraceMatch> match = resolve_path_to_nodes(all_paths, value, source_roots, warnings);
    if (!match) {
      warnings << fmt::format("warning: trace path '{}' matched no first-party files\n", message_text(value));
      warnings.flush();
      outcome.unknown_paths.push_back(value);
      continue;
    }
    JsonTrace trace;
    trace.path = utf8_lossy(match->normalized) + (match->is_dir ? "/" : "");
    trace.kind = match->is_dir ? "directory" : "file";
    trace.files.resize(match->files.size());
    tbb::parallel_for(size_t{0}, match->files.size(), [&](size_t i) {
      trace.files[i].path = utf8_lossy(match->files[i]);
      trace.files[i].impacts = file_impacts(ctx, match->files[i]);
    });
    outcome.traced.push_back(std::move(trace));
  }
  return outcome;
}

}  // namespace gyx
