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

  // A mark at the very end of a block: the rewind goes back to that block's
  // end, and the next allocation takes the block after it again.
  arena.rewind(empty);
  auto full = fill(&arena, 1, 256 << 10, 0x99);  // exactly the first block
  Arena::Mark at_end = arena.mark();
  auto next = fill(&arena, 1, 1000, 0x77);
  arena.rewind(at_end);
  auto next_again = fill(&arena, 1, 1000, 0x66);
  EXPECT_EQ(next_again.front(), next.front());
  EXPECT_EQ(arena.capacity(), grown);
  EXPECT_TRUE(holds(full, 256 << 10, 0x99));

  // Back to before the first allocation, then a request larger than any block.
  arena.rewind(empty);
  auto big = fill(&arena, 1, 8 << 20, 0xDD);
  auto small = fill(&arena, 10, 100, 0xEE);
  EXPECT_TRUE(holds(big, 8 << 20, 0xDD));
  EXPECT_TRUE(holds(small, 100, 0xEE));
}

// Texts of any length and nodes share the arena: whatever came before, an
// allocation is aligned as asked and does not overlap the one before it.
TEST(Arena, AlignsEveryAllocationWhateverCameBefore) {
  struct Request {
    size_t size, align;
  };
  const Request requests[] = {{1, 1}, {8, 8}, {3, 1}, {24, 8},  {5, 1},  {32, 16},
                              {7, 2}, {4, 4}, {1, 1}, {64, 64}, {12, 4}, {16, 8}};
  Arena arena;
  for (int round = 0; round < 3; ++round) {
    uintptr_t end = 0;
    for (const Request& r : requests) {
      auto p = reinterpret_cast<uintptr_t>(arena.allocate(r.size, r.align));
      EXPECT_EQ(p % r.align, 0u) << r.size << " " << r.align;
      EXPECT_GE(p, end) << r.size << " " << r.align;
      end = p + r.size;
    }
    arena.reset();
  }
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
