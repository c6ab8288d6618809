// How a file reaches the reported cycles: the lookups behind traces.
//
// All functions work on an InternedGraph and on indexes into an SCC list of
// the same graph. `interned_reachable_cycles` only reads its inputs, so it may
// run for several seeds at once on different threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "graph/interned.h"
#include "graph/scc.h"

namespace gyx {

struct ReachableCycle {
  std::string entry;              // cycle member where the chain enters the cycle
  std::vector<std::string> path;  // chain from the traced file to `entry`, both included
  size_t scc = 0;                 // index of the cycle's SCC in the SCC list
  bool seed_in_cycle = false;     // the traced file belongs to that SCC

  bool operator==(const ReachableCycle&) const = default;
};

// For every node id, the index of the SCC of `sccs` that holds it, or kNoId.
std::vector<uint32_t> interned_node_to_scc(const InternedGraph& g, const SccList& sccs);

// One flag per SCC index (at least `scc_count`, more when an index of
// `cycle_sccs` is larger): set for the indexes of `cycle_sccs`.
std::vector<bool> cycle_scc_flags(const std::set<size_t>& cycle_sccs, size_t scc_count);

// One flag per node: set when the node lies in a flagged SCC or reaches a
// file of one through imports.
std::vector<bool> interned_nodes_reaching_cycles(const InternedGraph& g,
                                                 const std::vector<uint32_t>& node_to_scc,
                                                 const std::vector<bool>& scc_flags);

// Every flagged SCC that `seed` reaches (its own included), with the shortest
// chain into it, in ascending `scc` order. Among chains of equal length the
// one that is smaller element by element (node ids, so path order from the
// seed onwards) wins. `allowed` (one flag per node, may be null) restricts
// the search to flagged nodes; the reaching flags above change no result.
// Preconditions: `seed` is a node id; tables sized as described above.
std::vector<ReachableCycle> interned_reachable_cycles(const InternedGraph& g, uint32_t seed,
                                                      const std::vector<uint32_t>& node_to_scc,
                                                      const std::vector<bool>& scc_flags,
                                                      const std::vector<bool>* allowed);

// `interned_reachable_cycles` with node ids in place of path texts: a chain
// of ids takes a small part of the memory of its paths, so a caller that
// reaches thousands of cycles can keep them all and name the files later.
struct ReachableChain {
  std::vector<uint32_t> chain;  // node ids from the seed to the entry, both included
  size_t scc = 0;
  bool seed_in_cycle = false;
};
std::vector<ReachableChain> interned_reachable_chains(const InternedGraph& g, uint32_t seed,
                                                      const std::vector<uint32_t>& node_to_scc,
                                                      const std::vector<bool>& scc_flags,
                                                      const std::vector<bool>* allowed);

}  // namespace gyx
