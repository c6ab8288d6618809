#include "graph/exclusion.h"

#include <cstdint>
#include <vector>

#include "graph/interned.h"

namespace gyx {

namespace {

// Marks every node reached from the marked ones (breadth first; `visited`
// holds the seeds on entry and the reached nodes on return).
void mark_reachable(const InternedGraph& g, std::vector<uint8_t>& visited,
                    std::vector<uint32_t> queue) {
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

FileGraph apply_exclusions(const FileGraph& graph, const PathHashSet& excluded) {
  InternedGraph g(graph);
  std::vector<uint8_t> visited(g.size(), 0);
  std::vector<uint32_t> queue;
  std::vector<uint32_t> node_of(graph.pool().size(), kNoId);  // key text id -> node id
  for (uint32_t k : graph.key_ids()) {
    std::string_view p = graph.pool().text(k);
    uint32_t v = node_of[k] = *g.id(p);
    if (excluded.find(p) != excluded.end()) continue;
    if (!visited[v]) {
      visited[v] = 1;
      queue.push_back(v);
    }
  }
  mark_reachable(g, visited, std::move(queue));

  // The reached set is closed under the edges, so reached keys keep every
  // neighbour; only whole keys are dropped.
  FileGraph result;
  std::vector<uint32_t> remap(graph.pool().size(), kNoId);  // text id here -> text id in result
  auto carry = [&](uint32_t text) {
    if (remap[text] == kNoId) remap[text] = result.intern(graph.pool().text(text));
    return remap[text];
  };
  for (uint32_t k : graph.key_ids()) {
    if (!visited[node_of[k]]) continue;
    uint32_t from = carry(k);
    std::vector<uint32_t> nbrs;
    nbrs.reserve(graph.neighbour_ids(k).size());
    for (uint32_t n : graph.neighbour_ids(k)) nbrs.push_back(carry(n));
    result.set_neighbour_ids(from, std::move(nbrs));
  }
  return result;
}

}  // namespace gyx
