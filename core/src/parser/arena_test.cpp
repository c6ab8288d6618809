#include "parser/arena.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace gyx::py {
namespace {

// Fills `count` allocations of `size` bytes with `tag`, keeping where they are.
std::vector<unsigned char*> fill(Arena* arena, size_t count, size_t size, unsigned char tag) {
  std::vector<unsigned char*> out;
  for (size_t k = 0; k < count; ++k) {
    auto* p = static_cast<unsigned char*>(arena->allocate(size, 8));
    std::memset(p, tag, size);
    out.push_back(p);
  }
  return out;
}

bool holds(const std::vector<unsigned char*>& blocks, size_t size, unsigned char tag) {
  for (unsigned char* p : blocks) {
    for (size_t i = 0; i < size; ++i) {
      if (p[i] != tag) return false;
    }
  }
  return true;
}

// A rewind frees what came after its mark, across block boundaries, and
// leaves what came before intact; the blocks are used again, not regrown.
TEST(Arena, RewindKeepsWhatCameBeforeAndReusesTheBlocks) {
  Arena arena;
  Arena::Mark empty = arena.mark();
  auto before = fill(&arena, 100, 1000, 0xAA);  // within the first block
  Arena::Mark mark = arena.mark();
  auto after = fill(&arena, 3000, 1000, 0xBB);  // spills into later blocks
  size_t grown = arena.capacity();
  arena.rewind(mark);
  auto again = fill(&arena, 3000, 1000, 0xCC);
  EXPECT_EQ(arena.capacity(), grown);
  EXPECT_EQ(again.front(), after.front());
  EXPECT_TRUE(holds(before, 1000, 0xAA));
  EXPECT_TRUE(holds(again, 1000, 0xCC));

  // Back to before the first allocation, then a request larger than any block.
  arena.rewind(empty);
  auto big = fill(&arena, 1, 8 << 20, 0xDD);
  auto small = fill(&arena, 10, 100, 0xEE);
  EXPECT_TRUE(holds(big, 8 << 20, 0xDD));
  EXPECT_TRUE(holds(small, 100, 0xEE));
}

// Reset keeps memory for the next file only up to its bound.
TEST(Arena, ResetKeepsABoundedAmount) {
  Arena arena;
  fill(&arena, 40, 1 << 20, 0x11);
  EXPECT_GT(arena.capacity(), Arena::kKeptBytes);
  arena.reset();
  EXPECT_LE(arena.capacity(), Arena::kKeptBytes);
  EXPECT_GT(arena.capacity(), 0u);
  auto p = fill(&arena, 10, 100, 0x22);
  EXPECT_TRUE(holds(p, 100, 0x22));
}

}  // namespace
}  // namespace gyx::py
