// The file graph numbered in path order, for the graph algorithms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "graph/file_graph.h"

namespace gyx {

// Every key and neighbour of a `FileGraph` gets a dense 32-bit id; ids follow
// path order and start at 0, so sorting ids sorts paths. kNoId never names a
// node. `nodes` are views of the graph's own texts, and paths are looked up
// through the graph's path pool: the graph must outlive the InternedGraph and
// must not change meanwhile. Read-only use from several threads at once is
// safe.
struct InternedGraph {
  explicit InternedGraph(const FileGraph& graph);

  // id -> path, in path order.
  std::vector<std::string_view> nodes;

  size_t size() const { return nodes.size(); }
  // The neighbour ids of `v`, ascending. Empty for a node that is not a key.
  std::span<const uint32_t> adj(uint32_t v) const {
    return {targets_.data() + offsets_[v], targets_.data() + offsets_[v + 1]};
  }
  // The id of the node path-equal to `p`, or none.
  std::optional<uint32_t> id(std::string_view p) const;

 private:
  const PathPool* pool_ = nullptr;  // the graph's
  std::vector<uint32_t> id_of_;     // text id of `pool_` -> node id, or kNoId
  std::vector<size_t> offsets_;     // size() + 1 entries into targets_
  std::vector<uint32_t> targets_;   // all adjacency lists back to back
};

}  // namespace gyx
