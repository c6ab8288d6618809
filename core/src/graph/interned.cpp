#include "graph/interned.h"

namespace gyx {

InternedGraph::InternedGraph(const FileGraph& graph) {
  const PathPool& pool = graph.pool();
  // A pool text is a node when it is a key or a member of a neighbour set.
  std::vector<uint8_t> used(pool.size(), 0);
  size_t edge_count = 0;
  for (uint32_t k : graph.key_ids()) {
    used[k] = 1;
    for (uint32_t n : graph.neighbour_ids(k)) used[n] = 1;
    edge_count += graph.neighbour_ids(k).size();
  }
  std::vector<uint32_t> order;
  order.reserve(pool.size());
  for (uint32_t t = 0; t < pool.size(); ++t) {
    if (used[t]) order.push_back(t);
  }
  pool.sort_in_path_order(order);

  const auto n = static_cast<uint32_t>(order.size());
  pool_ = &pool;
  id_of_.assign(pool.size(), kNoId);
  nodes.reserve(n);
  for (uint32_t v = 0; v < n; ++v) {
    id_of_[order[v]] = v;
    nodes.push_back(pool.text(order[v]));
  }

  // Neighbour sets are in path order, so their ids come out ascending.
  offsets_.reserve(size_t{n} + 1);
  targets_.reserve(edge_count);
  offsets_.push_back(0);
  for (uint32_t v = 0; v < n; ++v) {
    uint32_t t = order[v];
    if (graph.is_key_id(t)) {
      for (uint32_t m : graph.neighbour_ids(t)) targets_.push_back(id_of_[m]);
    }
    offsets_.push_back(targets_.size());
  }
}

std::optional<uint32_t> InternedGraph::id(std::string_view p) const {
  // A default-made graph has no pool to look in.
  uint32_t t = pool_ ? pool_->find(p) : kNoId;
  if (t == kNoId || id_of_[t] == kNoId) return std::nullopt;
  return id_of_[t];
}

}  // namespace gyx
