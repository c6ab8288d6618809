// A bump allocator for syntax-tree nodes and their texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace gyx::py {

// Hands out memory from large blocks and frees it all at once. Only trivially
// destructible objects may live in it: destructors are never run. Blocks are
// kept when the arena is rewound or reset and are used again in order, so
// one arena per thread serves many files without touching the heap and
// without paying the page faults of fresh memory again. Not thread-safe.
class Arena {
 public:
  // A position to rewind to: everything allocated after it can be freed at
  // once while what came before stays valid. One pointer: the parser takes
  // one for most lists it parses, and a rewind within the block in use,
  // the usual case, then costs two comparisons.
  struct Mark {
    char* at;
  };

  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // Every allocation starts at a multiple of kGrain and takes a multiple of
  // it, so the next one starts aligned too: a node, whose size and alignment
  // are known at compile time, then needs no rounding at all.
  static constexpr size_t kGrain = alignof(void*);

  void* allocate(size_t size, size_t align) {
    size = (size + kGrain - 1) & ~(kGrain - 1);
    uintptr_t p = reinterpret_cast<uintptr_t>(cur_);
    if (align > kGrain) p = (p + align - 1) & ~(uintptr_t)(align - 1);
    if (p + size > reinterpret_cast<uintptr_t>(end_)) return allocate_slow(size, align);
    cur_ = reinterpret_cast<char*>(p + size);
    return reinterpret_cast<void*>(p);
  }

  template <typename T, typename... Args>
  T* make(Args&&... args) {
    static_assert(std::is_trivially_destructible_v<T>);
    return new (allocate(sizeof(T), alignof(T))) T{std::forward<Args>(args)...};
  }

  // Copies `items` into the arena; the span stays valid until `reset` or
  // a rewind to a mark taken before it.
  template <typename T>
  std::span<T> copy(std::span<const T> items) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (items.empty()) return {};
    T* p = static_cast<T*>(allocate(sizeof(T) * items.size(), alignof(T)));
    std::memcpy(p, items.data(), sizeof(T) * items.size());
    return {p, items.size()};
  }

  std::string_view copy_text(std::string_view s) {
    if (s.empty()) return {};
    char* p = static_cast<char*>(allocate(s.size(), 1));
    std::memcpy(p, s.data(), s.size());
    return {p, s.size()};
  }

  Mark mark() const { return Mark{cur_}; }
  // Frees every allocation made since `m` was taken (marks are rewound in
  // the reverse order of taking them); the blocks stay for reuse.
  void rewind(Mark m) {
    if (m.at >= begin_ && m.at <= cur_) [[likely]] {
      cur_ = m.at;
      return;
    }
    rewind_to_block(m.at);
  }

  // Frees every allocation. Keeps the blocks for the next use, as long as
  // they stay within `kKeptBytes`: one huge file does not pin its memory.
  void reset();

  // Bytes held in blocks, used or not.
  size_t capacity() const;

  // Blocks beyond this total are returned to the system by `reset`.
  static constexpr size_t kKeptBytes = 16 << 20;

 private:
  struct Block {
    std::unique_ptr<char[]> owner;
    size_t size;
  };
  static constexpr size_t kNoBlock = SIZE_MAX;
  void* allocate_slow(size_t size, size_t align);
  // A rewind to `at` in an earlier block, or to before the first allocation
  // (null).
  void rewind_to_block(char* at);
  // Makes block `k` the one in use, from `at` on.
  void use_block(size_t k, char* at) {
    block_ = k;
    begin_ = blocks_[k].owner.get();
    cur_ = at;
    end_ = begin_ + blocks_[k].size;
  }

  std::vector<Block> blocks_;
  size_t block_ = kNoBlock;  // index of the block in use
  char* begin_ = nullptr;    // of the block in use
  char* cur_ = nullptr;
  char* end_ = nullptr;
};

}  // namespace gyx::py
