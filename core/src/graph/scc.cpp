#include "graph/scc.h"

#include <algorithm>
#include <cassert>

namespace gyx {

std::vector<uint32_t> interned_scc_components(const InternedGraph& g, uint32_t* count) {
  const auto n = static_cast<uint32_t>(g.size());
  std::vector<uint32_t> index(n, kNoId);  // discovery index; kNoId = not visited
  std::vector<uint32_t> low(n, 0);
  std::vector<uint8_t> on_stack(n, 0);
  std::vector<uint32_t> component(n, kNoId);
  std::vector<uint32_t> node_stack;
  struct Frame {
    uint32_t node;
    uint32_t next;  // position of the next neighbour to examine
  };
  std::vector<Frame> work;
  uint32_t counter = 0;
  uint32_t components = 0;

  auto visit = [&](uint32_t v) {
    index[v] = low[v] = counter++;
    node_stack.push_back(v);
    on_stack[v] = 1;
    work.push_back({v, 0});
  };

  for (uint32_t root = 0; root < n; ++root) {
    if (index[root] != kNoId) continue;
    visit(root);
    while (!work.empty()) {
      Frame& top = work.back();
      const uint32_t u = top.node;
      std::span<const uint32_t> adj = g.adj(u);
      if (top.next < adj.size()) {
        uint32_t w = adj[top.next++];
        if (index[w] == kNoId) {
          visit(w);  // invalidates `top`
        } else if (on_stack[w]) {
          low[u] = std::min(low[u], index[w]);
        }
        continue;
      }
      if (low[u] == index[u]) {
        for (;;) {
          assert(!node_stack.empty() && "closing a component finds its own node on the stack");
          uint32_t x = node_stack.back();
          node_stack.pop_back();
          on_stack[x] = 0;
          component[x] = components;
          if (x == u) break;
        }
        ++components;
      }
      work.pop_back();
      if (!work.empty()) {
        uint32_t p = work.back().node;
        low[p] = std::min(low[p], low[u]);
      }
    }
  }
  if (count) *count = components;
  return component;
}

namespace {

// The components of `g` that `keep(first node, size)` accepts, each as its
// paths in path order, the list ordered by first path. Ids follow path order:
// walking ids in ascending order meets each component first at its first
// path, which decides its place, and fills every component in path order.
template <typename Keep>
std::vector<PathList> list_components(const InternedGraph& g, Keep&& keep) {
  uint32_t count = 0;
  std::vector<uint32_t> component = interned_scc_components(g, &count);
  std::vector<uint32_t> size(count, 0);
  for (uint32_t c : component) ++size[c];
  constexpr uint32_t kUnplaced = kNoId - 1;
  std::vector<uint32_t> slot(count, kUnplaced);  // kNoId: left out
  std::vector<PathList> lists;
  for (uint32_t v = 0; v < g.size(); ++v) {
    uint32_t& s = slot[component[v]];
    if (s == kUnplaced) {
      if (!keep(v, size[component[v]])) {
        s = kNoId;
        continue;
      }
      s = static_cast<uint32_t>(lists.size());
      lists.emplace_back().reserve(size[component[v]]);
    }
    if (s != kNoId) lists[s].emplace_back(g.nodes[v]);
  }
  return lists;
}

}  // namespace

SccList strongly_connected_components(const FileGraph& graph) {
  return list_components(InternedGraph(graph), [](uint32_t, uint32_t) { return true; });
}

CycleList cycles_of(const FileGraph& graph) {
  InternedGraph g(graph);
  return list_components(g, [&](uint32_t first, uint32_t size) {
    std::span<const uint32_t> adj = g.adj(first);
    return size > 1 || std::binary_search(adj.begin(), adj.end(), first);
  });
}

CycleList cycles_from_sccs(const FileGraph& graph, const SccList& sccs) {
  CycleList cycles;
  for (const PathList& scc : sccs) {
    if (scc.size() > 1 || (scc.size() == 1 && graph.has_edge(scc[0], scc[0])))
      cycles.push_back(scc);
  }
  return cycles;
}

}  // namespace gyx
