#include "graph/path_pool.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>
#include <utility>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>
#include <tbb/parallel_sort.h>

namespace gyx {

namespace {
constexpr size_t kChunkBytes = 64 * 1024;
}

// The copy views the same bytes (no hashing again) and starts a chunk of its
// own for its first new text.
PathPool::PathPool(const PathPool& other)
    : chunks_(other.chunks_), texts_(other.texts_), index_(other.index_) {}

PathPool& PathPool::operator=(const PathPool& other) {
  if (this != &other) *this = PathPool(other);
  return *this;
}

PathPool::PathPool(PathPool&& other) noexcept
    : chunks_(std::move(other.chunks_)),
      bump_(std::exchange(other.bump_, nullptr)),
      bump_left_(std::exchange(other.bump_left_, 0)),
      texts_(std::move(other.texts_)),
      index_(std::move(other.index_)) {}

PathPool& PathPool::operator=(PathPool&& other) noexcept {
  if (this != &other) {
    chunks_ = std::move(other.chunks_);
    bump_ = std::exchange(other.bump_, nullptr);
    bump_left_ = std::exchange(other.bump_left_, 0);
    texts_ = std::move(other.texts_);
    index_ = std::move(other.index_);
  }
  return *this;
}

std::string_view PathPool::store(std::string_view p) {
  if (p.empty()) return {};
  if (p.size() > kChunkBytes / 4) {
    // Long texts get a chunk of their own so they waste no shared space.
    chunks_.push_back(std::make_shared_for_overwrite<char[]>(p.size()));
    std::memcpy(chunks_.back().get(), p.data(), p.size());
    return {chunks_.back().get(), p.size()};
  }
  if (bump_left_ < p.size()) {
    chunks_.push_back(std::make_shared_for_overwrite<char[]>(kChunkBytes));
    bump_ = chunks_.back().get();
    bump_left_ = kChunkBytes;
  }
  char* dst = bump_;
  std::memcpy(dst, p.data(), p.size());
  bump_ += p.size();
  bump_left_ -= p.size();
  return {dst, p.size()};
}

void PathPool::unstore(std::string_view own) {
  if (own.empty()) return;
  if (own.size() > kChunkBytes / 4) {
    chunks_.pop_back();
  } else {
    bump_ -= own.size();
    bump_left_ += own.size();
  }
}

uint32_t PathPool::intern_hashed(std::string_view p, uint64_t hash) {
  // The text is stored first and given back when a path-equal one is held:
  // one probe of the map instead of a search and then an insertion.
  auto id = static_cast<uint32_t>(texts_.size());
  std::string_view own = store(p);
  auto [it, fresh] = index_.try_emplace(HashedText{own, hash}, id);
  if (!fresh) {
    unstore(own);
    return it->second;
  }
  texts_.push_back(own);
  return id;
}

std::vector<uint32_t> PathPool::intern_all(std::span<const std::string_view> paths) {
  std::vector<uint64_t> hashes(paths.size());
  tbb::parallel_for(tbb::blocked_range<size_t>(0, paths.size(), 1024),
                    [&](const tbb::blocked_range<size_t>& r) {
                      for (size_t i = r.begin(); i != r.end(); ++i)
                        hashes[i] = path::hash(paths[i]);
                    });
  std::vector<uint32_t> ids(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) ids[i] = intern_hashed(paths[i], hashes[i]);
  return ids;
}

void PathPool::sort_in_path_order(std::vector<uint32_t>& ids) const {
  // Discovered paths are plain, which allows the cheap comparison; they also
  // often arrive in order already, which the check below detects in one pass.
  // Both passes, and the sort, run in parallel: a pool may hold every
  // discovered path. Held texts are distinct paths, so the order is total
  // and the sort's result does not depend on how the work was split.
  constexpr size_t kGrain = 4096;
  std::vector<uint8_t> plain(texts_.size(), 0);
  tbb::parallel_for(tbb::blocked_range<size_t>(0, ids.size(), kGrain),
                    [&](const tbb::blocked_range<size_t>& r) {
                      for (size_t i = r.begin(); i != r.end(); ++i)
                        plain[ids[i]] = path::is_plain(texts_[ids[i]]);
                    });
  auto less = [&](uint32_t a, uint32_t b) {
    if (plain[a] && plain[b]) return path::compare_plain(texts_[a], texts_[b]) < 0;
    return path::compare(texts_[a], texts_[b]) < 0;
  };
  const bool sorted = ids.size() < 2 || tbb::parallel_reduce(
                                            tbb::blocked_range<size_t>(1, ids.size(), kGrain), true,
                                            [&](const tbb::blocked_range<size_t>& r, bool ok) {
                                              for (size_t i = r.begin(); ok && i != r.end(); ++i)
                                                ok = !less(ids[i], ids[i - 1]);
                                              return ok;
                                            },
                                            std::logical_and<>());
  if (!sorted) tbb::parallel_sort(ids.begin(), ids.end(), less);
}

std::vector<uint32_t> PathPool::ranks() const {
  std::vector<uint32_t> order(texts_.size());
  std::iota(order.begin(), order.end(), 0u);
  sort_in_path_order(order);
  std::vector<uint32_t> rank(texts_.size());
  for (uint32_t r = 0; r < order.size(); ++r) rank[order[r]] = r;
  return rank;
}

}  // namespace gyx
