#include "graph/path_pool.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>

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

uint32_t PathPool::intern(std::string_view p) {
  auto it = index_.find(p);
  if (it != index_.end()) return it->second;
  std::string_view own = store(p);
  auto id = static_cast<uint32_t>(texts_.size());
  index_.emplace(own, id);
  texts_.push_back(own);
  return id;
}

void PathPool::sort_in_path_order(std::vector<uint32_t>& ids) const {
  // Discovered paths are plain, which allows the cheap comparison; they also
  // often arrive in order already, which the check below detects in one pass.
  std::vector<uint8_t> plain(texts_.size(), 0);
  for (uint32_t id : ids) plain[id] = path::is_plain(texts_[id]);
  auto less = [&](uint32_t a, uint32_t b) {
    if (plain[a] && plain[b]) return path::compare_plain(texts_[a], texts_[b]) < 0;
    return path::compare(texts_[a], texts_[b]) < 0;
  };
  if (!std::is_sorted(ids.begin(), ids.end(), less)) std::sort(ids.begin(), ids.end(), less);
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
