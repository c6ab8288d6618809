#include "output/ordered_render.h"

#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tbb/global_control.h>

namespace gyx {
namespace {

// Whatever the batching and however long each text takes to make, every
// text reaches `emit` once, in order, one call at a time.
TEST(RenderInOrder, HandsOnEveryTextInOrderOneAtATime) {
  struct Case {
    const char* name;
    size_t count;
    size_t (*weight)(size_t);
    size_t batch_weight;
  };
  const Case cases[] = {
      {"empty", 0, [](size_t) -> size_t { return 1; }, 4},
      {"one weightless item, no batch weight", 1, [](size_t) -> size_t { return 0; }, 0},
      {"weightless items", 50, [](size_t) -> size_t { return 0; }, 8},
      {"one item per batch", 300, [](size_t) -> size_t { return 1; }, 1},
      {"mixed weights, some past a batch", 5000,
       [](size_t i) -> size_t { return i % 97 == 0 ? 1000 : i % 3; }, 256},
  };
  tbb::global_control threads(tbb::global_control::max_allowed_parallelism, 4);
  for (const Case& c : cases) {
    std::vector<size_t> emitted;
    std::atomic<int> inside{0};
    bool overlapped = false, wrong_text = false;
    render_in_order(
        c.count, c.weight, c.batch_weight,
        [](size_t i) {
          // Uneven work, so that later items often finish first.
          volatile size_t spin = 0;
          for (size_t k = 0; k < (i % 7) * 2000; ++k) spin = spin + k;
          return "item " + std::to_string(i);
        },
        [&](size_t i, const std::string& text) {
          if (inside.fetch_add(1) != 0) overlapped = true;
          if (text != "item " + std::to_string(i)) wrong_text = true;
          emitted.push_back(i);
          inside.fetch_sub(1);
        });
    ASSERT_EQ(emitted.size(), c.count) << c.name;
    for (size_t i = 0; i < emitted.size(); ++i) ASSERT_EQ(emitted[i], i) << c.name;
    EXPECT_FALSE(overlapped) << c.name;
    EXPECT_FALSE(wrong_text) << c.name;
  }
}

}  // namespace
}  // namespace gyx
