#include "parser/arena.h"

#include <algorithm>

namespace gyx::py {

namespace {
// The first block is large enough for the tree of a typical statement;
// later ones double, so a huge expression needs few of them.
constexpr size_t kFirstBlock = 256 * 1024;
}  // namespace

void* Arena::allocate_slow(size_t size, size_t align) {
  // The next kept block, when it holds the request; else a new block just
  // after the current one, so that the blocks after it stay in use order.
  size_t next = block_ < blocks_.size() ? block_ + 1 : 0;
  if (next < blocks_.size() && blocks_[next].size >= size + align) {
    block_ = next;
  } else {
    size_t grow =
        blocks_.empty() ? kFirstBlock : blocks_[std::min(block_, blocks_.size() - 1)].size * 2;
    size_t bytes = std::max(size + align, grow);
    blocks_.insert(blocks_.begin() + static_cast<ptrdiff_t>(next),
                   Block{std::unique_ptr<char[]>(new char[bytes]), bytes});
    block_ = next;
  }
  use_block(block_, blocks_[block_].owner.get());
  return allocate(size, align);
}

void Arena::rewind_to_block(char* at) {
  if (!at) {
    // A mark taken before the first allocation: the first block is the one
    // to use again, and taking it now saves the next allocation the slow
    // path.
    if (!blocks_.empty()) use_block(0, blocks_[0].owner.get());
    return;
  }
  // Searched from the block in use back: the blocks before the one found
  // stay in use, those after it are free again.
  for (size_t k = std::min(block_, blocks_.size() - 1) + 1; k-- > 0;) {
    char* begin = blocks_[k].owner.get();
    if (at >= begin && at <= begin + blocks_[k].size) return use_block(k, at);
  }
}

void Arena::reset() {
  size_t kept = 0, keep = 0;
  while (keep < blocks_.size() && kept + blocks_[keep].size <= kKeptBytes)
    kept += blocks_[keep++].size;
  // The first block is always kept, however large: it is what most files use.
  if (keep == 0 && !blocks_.empty()) keep = 1;
  blocks_.resize(keep);
  block_ = kNoBlock;
  begin_ = cur_ = end_ = nullptr;
}

size_t Arena::capacity() const {
  size_t total = 0;
  for (const Block& b : blocks_) total += b.size;
  return total;
}

}  // namespace gyx::py
