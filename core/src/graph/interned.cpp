#include "graph/interned.h"

#include <atomic>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace gyx {
namespace {

// Large graphs (every discovered file is a node) are numbered in parallel;
// each step writes its own slots.
constexpr size_t kGrain = 4096;

}  // namespace

InternedGraph::InternedGraph(const FileGraph& graph) {
  const PathPool& pool = graph.pool();
  const std::vector<uint32_t>& keys = graph.key_ids();
  // A pool text is a node when it is a key or a member of a neighbour set. A
  // text can be both, or in several sets: its mark is set atomically.
  std::vector<uint8_t> used(pool.size(), 0);
  tbb::parallel_for(tbb::blocked_range<size_t>(0, keys.size(), kGrain),
                    [&](const tbb::blocked_range<size_t>& r) {
                      for (size_t i = r.begin(); i != r.end(); ++i) {
                        std::atomic_ref<uint8_t>(used[keys[i]]).store(1, std::memory_order_relaxed);
                        for (uint32_t n : graph.neighbour_ids(keys[i]))
                          std::atomic_ref<uint8_t>(used[n]).store(1, std::memory_order_relaxed);
                      }
                    });
  std::vector<uint32_t> order;
  order.reserve(pool.size());
  for (uint32_t t = 0; t < pool.size(); ++t) {
    if (used[t]) order.push_back(t);
  }
  pool.sort_in_path_order(order);

  const auto n = static_cast<uint32_t>(order.size());
  pool_ = &pool;
  id_of_.assign(pool.size(), kNoId);
  nodes.resize(n);
  offsets_.resize(size_t{n} + 1);
  tbb::parallel_for(tbb::blocked_range<uint32_t>(0, n, kGrain),
                    [&](const tbb::blocked_range<uint32_t>& r) {
                      for (uint32_t v = r.begin(); v != r.end(); ++v) {
                        uint32_t t = order[v];
                        id_of_[t] = v;
                        nodes[v] = pool.text(t);
                        offsets_[v + 1] = graph.is_key_id(t) ? graph.neighbour_ids(t).size() : 0;
                      }
                    });
  for (uint32_t v = 0; v < n; ++v) offsets_[v + 1] += offsets_[v];

  // Neighbour sets are in path order, so their ids come out ascending.
  targets_.resize(offsets_[n]);
  tbb::parallel_for(tbb::blocked_range<uint32_t>(0, n, kGrain),
                    [&](const tbb::blocked_range<uint32_t>& r) {
                      for (uint32_t v = r.begin(); v != r.end(); ++v) {
                        size_t at = offsets_[v];
                        if (offsets_[v + 1] == at) continue;
                        for (uint32_t m : graph.neighbour_ids(order[v])) targets_[at++] = id_of_[m];
                      }
                    });
}

std::optional<uint32_t> InternedGraph::id(std::string_view p) const {
  // A default-made graph has no pool to look in.
  uint32_t t = pool_ ? pool_->find(p) : kNoId;
  if (t == kNoId || id_of_[t] == kNoId) return std::nullopt;
  return id_of_[t];
}

}  // namespace gyx
