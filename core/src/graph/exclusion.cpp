#include "graph/exclusion.h"

#include <cstdint>
#include <vector>

#include "graph/interned.h"

namespace gyx {

namespace {

// Marks every node reached from the marked ones (breadth first; `visited`
// holds the seeds on entry and the reached nodes on return).
void mark_reachable(const InternedGraph& g, std::vector<uint8_t>& visited, std::vector<uint32_t> queue) {
  for (size_t head = 0; head < queue.size(); ++head) {
    for (uint32_t w : g.adj(queue[head])) {
      if (!visited[w]) {
        visited[w] = 1;
        queue.push_back(w);
      }
    }
  }
}

}  // namespace

PathHashSet reachable_from(const FileGraph& graph, const PathHashSet& seeds) {
  InternedGraph g(graph);
  std::vector<uint8_t> visited(g.size(), 0);
  std::vector<uint32_t> queue;
  for (const std::string& s : seeds) {
    auto id = g.id(s);
    if (id && !visited[*id]) {
      visited[*id] = 1;
      queue.push_back(*id);
    }
  }
  mark_reachable(g, visited, std::move(queue));
  PathHashSet reached;
  for (uint32_t v = 0; v < g.size(); ++v) {
    if (visited[v]) reached.emplace(g.nodes[v]);
  }
  return reached;
}

FileGraph apply_exclusions(const FileGraph& graph, const PathHashSet& excluded) {
  InternedGraph g(graph);
  std::vector<uint8_t> visited(g.size(), 0);
  std::vector<uint32_t> queue;
  for (uint32_t k : graph.key_ids()) {
    std::string_view p = graph.pool().text(k);
    if (excluded.find(p) != excluded.end()) continue;
    uint32_t v = *g.id(p);
    if (!visited[v]) {
      visited[v] = 1;
      queue.push_back(v);
    }
  }
  mark_reachable(g, visited, std::move(queue));

  // The reached set is closed under the edges, so reached keys keep every
  // neighbour; only whole keys are dropped.
  FileGraph result;
  for (uint32_t k : graph.key_ids()) {
    std::string_view p = graph.pool().text(k);
    if (!visited[*g.id(p)]) continue;
    uint32_t from = result.intern(p);
    std::vector<uint32_t> nbrs;
    nbrs.reserve(graph.neighbour_ids(k).size());
    for (uint32_t n : graph.neighbour_ids(k)) nbrs.push_back(result.intern(graph.pool().text(n)));
    result.set_neighbour_ids(from, std::move(nbrs));
  }
  return result;
}

}  // namespace gyx
