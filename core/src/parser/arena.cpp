#include "parser/arena.h"

#include <algorithm>

namespace gyx::py {

void* Arena::allocate_slow(size_t size, size_t align) {
  size_t block = std::max<size_t>(size + align, blocks_.empty() ? 64 * 1024 : sizes_.back() * 2);
  blocks_.push_back(std::make_unique<char[]>(block));
  sizes_.push_back(block);
  cur_ = blocks_.back().get();
  end_ = cur_ + block;
  return allocate(size, align);
}

void Arena::reset() {
  if (blocks_.empty()) return;
  // Keep the last (largest) block so that the next file rarely allocates.
  std::unique_ptr<char[]> keep = std::move(blocks_.back());
  size_t keep_size = sizes_.back();
  blocks_.clear();
  sizes_.clear();
  cur_ = keep.get();
  end_ = cur_ + keep_size;
  blocks_.push_back(std::move(keep));
  sizes_.push_back(keep_size);
}

}  // namespace gyx::py
