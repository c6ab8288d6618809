#include "discovery/descriptor_share.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

namespace gyx {
namespace {

TEST(DescriptorShare, FollowsTheSoftLimit) {
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  struct Case {
    rlim_t soft;
    long divisor, reserve, most, want;
  };
  const Case cases[] = {
      {1024, 2, 64, 16384, 448},    // half the limit less the reserve
      {100, 2, 64, 16384, 0},       // a low limit keeps nothing
      {128, 2, 64, 16384, 0},       // exactly the reserve
      {1024, 8, 16, 256, 112},      // another share
      {65536, 2, 64, 16384, 16384}  // capped
  };
  for (const Case& c : cases) {
    if (saved.rlim_max != RLIM_INFINITY && c.soft > saved.rlim_max) continue;
    struct rlimit limit = saved;
    limit.rlim_cur = c.soft;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    EXPECT_EQ(descriptor_share(c.divisor, c.reserve, c.most), c.want) << "soft limit " << c.soft;
  }
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
}

}  // namespace
}  // namespace gyx
