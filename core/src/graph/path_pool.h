// A store of distinct path texts with dense 32-bit ids.
//
// Texts are interned once (path equality decides what is distinct; the first
// spelling seen is kept) and live in large chunks, so the views handed out stay
// valid as long as the pool lives, also after the pool is moved. A stored text
// never changes, so a copy shares the chunks with the original instead of
// copying the texts: views handed out by either stay valid while either
// lives, and a copy costs the id tables only (graphs and their edge tables
// copy pools of every discovered path).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include <tsl/robin_map.h>

#include "util/hash.h"
#include "util/path.h"

namespace gyx {

// The all-ones 32-bit value: "no node", "not visited", "no id".
inline constexpr uint32_t kNoId = UINT32_MAX;

class PathPool {
 public:
  PathPool() = default;
  PathPool(const PathPool& other);
  PathPool& operator=(const PathPool& other);
  PathPool(PathPool&& other) noexcept;
  PathPool& operator=(PathPool&& other) noexcept;

  // Makes room for `count` texts in all.
  void reserve(size_t count) {
    texts_.reserve(count);
    index_.reserve(count);
  }

  // The id of `p`, adding a copy of it first when no path-equal text is held.
  uint32_t intern(std::string_view p) { return intern_hashed(p, path::hash(p)); }
  // The ids of `paths`, interned in order as `intern` would; their hashes
  // are computed on the worker threads first (hashing is most of the cost of
  // interning every discovered path).
  std::vector<uint32_t> intern_all(std::span<const std::string_view> paths);

  // The id of the text path-equal to `p`, or kNoId.
  uint32_t find(std::string_view p) const {
    auto it = index_.find(HashedText{p, path::hash(p)});
    return it == index_.end() ? kNoId : it->second;
  }

  std::string_view text(uint32_t id) const { return texts_[id]; }
  size_t size() const { return texts_.size(); }

  // For every id, its position among all held texts in path order.
  std::vector<uint32_t> ranks() const;

  // Sorts `ids` (ids of this pool, no repeats) by their texts in path order.
  void sort_in_path_order(std::vector<uint32_t>& ids) const;

 private:
  uint32_t intern_hashed(std::string_view p, uint64_t hash);
  std::string_view store(std::string_view p);
  // Gives back the space of `own`, the text that `store` returned last.
  void unstore(std::string_view own);

  // Every text's bytes, owned together with the pools that share them (the
  // copies of this pool and the pool it was copied from). A pool writes only
  // into the free space of the chunk it made last, which no other pool views
  // or writes into.
  std::vector<std::shared_ptr<char[]>> chunks_;
  char* bump_ = nullptr;  // free space of the newest chunk made by this pool
  size_t bump_left_ = 0;
  std::vector<std::string_view> texts_;  // id -> text (into chunks_)
  // Held texts with their path hashes.
  tsl::robin_map<HashedText, uint32_t, HashedTextHash, HashedTextEqual<path::Equal>> index_;
};

}  // namespace gyx
