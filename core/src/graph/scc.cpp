#include "graph/scc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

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
          if (node_stack.empty()) {
            // Closing a component always finds its own node on the stack.
            std::fputs("internal error: Tarjan stack underflow\n", stderr);
            std::abort();
          }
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

SccList strongly_connected_components(const FileGraph& graph) {
  InternedGraph g(graph);
  uint32_t count = 0;
  std::vector<uint32_t> component = interned_scc_components(g, &count);

  // Ids follow path order: walking ids in ascending order fills every
  // component in path order, and a component's first id decides its place.
  std::vector<uint32_t> first(count, kNoId);
  std::vector<uint32_t> size(count, 0);
  for (uint32_t v = 0; v < g.size(); ++v) {
    uint32_t c = component[v];
    if (first[c] == kNoId) first[c] = v;
    ++size[c];
  }
  std::vector<uint32_t> slot(count);
  {
    std::vector<uint32_t> by_first(count);
    for (uint32_t c = 0; c < count; ++c) by_first[c] = c;
    std::sort(by_first.begin(), by_first.end(),
              [&](uint32_t a, uint32_t b) { return first[a] < first[b]; });
    for (uint32_t i = 0; i < count; ++i) slot[by_first[i]] = i;
  }
  SccList sccs(count);
  for (uint32_t c = 0; c < count; ++c) sccs[slot[c]].reserve(size[c]);
  for (uint32_t v = 0; v < g.size(); ++v) sccs[slot[component[v]]].emplace_back(g.nodes[v]);
  return sccs;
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
