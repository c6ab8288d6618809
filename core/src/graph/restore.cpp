/*
 * Puts back suppressed ancestor-package edges that close a cycle. Suppressed module edges become
 * file-path candidates, all are added to a copy of the graph, and the SCC numbers of the interned
 * copy decide which ones enter the real graph and its line metadata.
 */
#include "graph/restore.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "graph/interned.h"
#include "graph/scc.h"

namespace gyx {

void restore_self_ancestor_init_edges(FileGraph& graph, EdgeMetadata& edges,
                                      const ModulePaths& module_paths,
                                      const std::vector<SuppressedAncestorEdge>& suppressed) {
  struct Candidate {
    std::string_view from;  // file paths, as in `module_paths`
    std::string_view to;
    uint32_t line;
  };
  std::vector<Candidate> candidates;
  for (const SuppressedAncestorEdge& edge : suppressed) {
    std::string_view from = module_paths[edge.from];
    std::string_view to = module_paths[edge.to];
    // A module with no file has an empty path here; such edges, and edges within one file, make no
    // candidate.
    if (from.empty() || to.empty() || path::equal(from, to)) continue;
    candidates.push_back({from, to, edge.line});
  }
  if (candidates.empty()) return;

  // All candidates are tried together, so withheld edges that close a cycle
  // only jointly are restored jointly.
  std::vector<uint32_t> component;
  std::vector<std::pair<uint32_t, uint32_t>> ends;  // interned ids per candidate
  {
    // The copy and its interned view live only in this scope, and the real graph changes only
    // after they are gone.
    FileGraph trial = graph;
    for (const Candidate& c : candidates) trial.add_edge(c.from, c.to);
    InternedGraph g(trial);
    component = interned_scc_components(g);
    ends.reserve(candidates.size());
    for (const Candidate& c : candidates) ends.emplace_back(*g.id(c.from), *g.id(c.to));
  }
  for (size_t i = 0; i < candidates.size(); ++i) {
    // Only ids and component numbers outlive the copy, and comparing them is all that is needed.
    if (component[ends[i].first] != component[ends[i].second]) continue;
    graph.add_edge(candidates[i].from, candidates[i].to);
    edges.append(candidates[i].from, candidates[i].to, candidates[i].line);
  }
}

}  // namespace gyx
