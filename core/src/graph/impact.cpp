/*
 * Links interned node ids to SCC indexes and answers which flagged cycles a file reaches.
 * interned_node_to_scc and cycle_scc_flags build the tables that the other functions take.
 * interned_nodes_reaching_cycles runs a breadth-first search backwards from every flagged-SCC
 * member. interned_reachable_chains runs a breadth-first search forward from one seed, then keeps
 * the nearest member of each flagged SCC with its shortest chain. interned_reachable_cycles turns
 * those id chains into path strings. No state is kept between calls.
 */
#include "graph/impact.h"

#include <algorithm>

#include <tsl/robin_map.h>

namespace gyx {

std::vector<uint32_t> interned_node_to_scc(const InternedGraph& g, const SccList& sccs) {
  // Nodes outside every listed SCC keep kNoId, and listed paths that are not nodes of g are
  // skipped.
  std::vector<uint32_t> table(g.size(), kNoId);
  for (size_t i = 0; i < sccs.size(); ++i) {
    for (const std::string& p : sccs[i]) {
      if (auto id = g.id(p)) table[*id] = static_cast<uint32_t>(i);
    }
  }
  return table;
}

std::vector<bool> cycle_scc_flags(const std::set<size_t>& cycle_sccs, size_t scc_count) {
  size_t n = scc_count;
  // The table is sized to cover the largest flagged index. For example, cycle_sccs {9} with
  // scc_count 5 gives 10 flags.
  if (!cycle_sccs.empty()) n = std::max(n, *cycle_sccs.rbegin() + 1);
  std::vector<bool> flags(n, false);
  for (size_t i : cycle_sccs) flags[i] = true;
  return flags;
}

namespace {

bool in_flagged_scc(uint32_t v, const std::vector<uint32_t>& node_to_scc,
                    const std::vector<bool>& scc_flags) {
  // kNoId is checked first because it cannot index scc_flags.
  uint32_t s = node_to_scc[v];
  return s != kNoId && scc_flags[s];
}

}  // namespace

std::vector<bool> interned_nodes_reaching_cycles(const InternedGraph& g,
                                                 const std::vector<uint32_t>& node_to_scc,
                                                 const std::vector<bool>& scc_flags) {
  const auto n = static_cast<uint32_t>(g.size());
  // Reverse adjacency as flat lists: count, then fill in id order.
  std::vector<size_t> offsets(size_t{n} + 1, 0);
  for (uint32_t u = 0; u < n; ++u) {
    for (uint32_t v : g.adj(u)) ++offsets[v + 1];
  }
  for (uint32_t v = 0; v < n; ++v) offsets[v + 1] += offsets[v];
  std::vector<uint32_t> sources(offsets[n]);
  {
    // Per-node write cursors start at each node's offset. The block scope frees them before the
    // search.
    std::vector<size_t> fill(offsets.begin(), offsets.end() - 1);
    for (uint32_t u = 0; u < n; ++u) {
      for (uint32_t v : g.adj(u)) sources[fill[v]++] = u;
    }
  }

  // Every flagged member starts marked. Walking reverse edges then marks each node that imports
  // one of them, directly or through other files. The queue is read by a head index and never
  // popped.
  std::vector<bool> marked(n, false);
  std::vector<uint32_t> queue;
  for (uint32_t v = 0; v < n; ++v) {
    if (in_flagged_scc(v, node_to_scc, scc_flags)) {
      marked[v] = true;
      queue.push_back(v);
    }
  }
  for (size_t head = 0; head < queue.size(); ++head) {
    uint32_t v = queue[head];
    for (size_t i = offsets[v]; i < offsets[v + 1]; ++i) {
      uint32_t u = sources[i];
      if (!marked[u]) {
        marked[u] = true;
        queue.push_back(u);
      }
    }
  }
  return marked;
}

std::vector<ReachableCycle> interned_reachable_cycles(const InternedGraph& g, uint32_t seed,
                                                      const std::vector<uint32_t>& node_to_scc,
                                                      const std::vector<bool>& scc_flags,
                                                      const std::vector<bool>* allowed) {
  std::vector<ReachableChain> chains =
      interned_reachable_chains(g, seed, node_to_scc, scc_flags, allowed);
  std::vector<ReachableCycle> result;
  result.reserve(chains.size());
  for (const ReachableChain& found : chains) {
    ReachableCycle rc;
    // The entry is the chain's last node.
    rc.entry = std::string(g.nodes[found.chain.back()]);
    rc.path.reserve(found.chain.size());
    for (uint32_t v : found.chain) rc.path.emplace_back(g.nodes[v]);
    rc.scc = found.scc;
    rc.seed_in_cycle = found.seed_in_cycle;
    result.push_back(std::move(rc));
  }
  return result;
}

std::vector<ReachableChain> interned_reachable_chains(const InternedGraph& g, uint32_t seed,
                                                      const std::vector<uint32_t>& node_to_scc,
                                                      const std::vector<bool>& scc_flags,
                                                      const std::vector<bool>* allowed) {
  // A seed outside allowed reaches nothing.
  if (allowed && !(*allowed)[seed]) return {};

  const auto n = static_cast<uint32_t>(g.size());
  // kNoId in dist means the node has not been reached. The breadth-first search gives hop counts
  // and one shortest predecessor per node, and never enters nodes that allowed rejects.
  std::vector<uint32_t> dist(n, kNoId);
  std::vector<uint32_t> parent(n, kNoId);
  std::vector<uint32_t> queue;
  dist[seed] = 0;
  queue.push_back(seed);
  for (size_t head = 0; head < queue.size(); ++head) {
    uint32_t v = queue[head];
    for (uint32_t w : g.adj(v)) {
      if (allowed && !(*allowed)[w]) continue;
      if (dist[w] == kNoId) {
        dist[w] = dist[v] + 1;
        parent[w] = v;
        queue.push_back(w);
      }
    }
  }

  // The best chain found so far for one SCC.
  struct Slot {
    std::vector<uint32_t> chain;  // seed .. entry
    uint32_t entry = kNoId;
    uint32_t dist = kNoId;
  };
  // Slots only for the cycles actually met: SCC lists are long, cycles few.
  tsl::robin_map<uint32_t, Slot> best;
  std::vector<uint32_t> chain;
  // Ids are scanned in ascending order. A node is skipped when its SCC already holds an entry that
  // is strictly nearer.
  for (uint32_t i = 0; i < n; ++i) {
    if (dist[i] == kNoId || !in_flagged_scc(i, node_to_scc, scc_flags)) continue;
    Slot& slot = best[node_to_scc[i]];  // an empty slot when new
    if (slot.entry != kNoId && slot.dist < dist[i]) continue;
    chain.clear();
    // The walk follows parents back to the seed, then the chain is reversed to run from seed to
    // entry. A flagged seed yields the chain {seed} at distance 0.
    for (uint32_t x = i;; x = parent[x]) {
      chain.push_back(x);
      if (x == seed) break;
    }
    std::reverse(chain.begin(), chain.end());
    // At equal distance the chain that is smaller id by id wins, that is the
    // one whose files come first in path order from the seed onwards.
    bool better = slot.entry == kNoId || dist[i] < slot.dist ||
                  std::lexicographical_compare(chain.begin(), chain.end(), slot.chain.begin(),
                                               slot.chain.end());
    if (better) {
      slot.chain = chain;
      slot.entry = i;
      slot.dist = dist[i];
    }
  }

  std::vector<uint32_t> filled;
  filled.reserve(best.size());
  // robin_map iterates in no set order, so the SCC indexes are sorted to return results in
  // ascending scc order.
  for (const auto& entry : best) filled.push_back(entry.first);
  std::sort(filled.begin(), filled.end());
  std::vector<ReachableChain> result;
  result.reserve(filled.size());
  for (uint32_t s : filled) {
    Slot& slot = best.find(s).value();
    // seed_in_cycle is set when the seed's own SCC is this one.
    result.push_back(ReachableChain{std::move(slot.chain), s, node_to_scc[seed] == s});
  }
  return result;
}

}  // namespace gyx
