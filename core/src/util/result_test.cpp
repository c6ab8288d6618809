#include "util/result.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace gyx {
namespace {

// A value and an error of the same type must not be confused: only
// `failure` makes an error.
TEST(Result, TellsValueFromErrorOfTheSameType) {
  Result<std::string, std::string> value = std::string("text");
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(value.value(), "text");

  Result<std::string, std::string> error = failure(std::string("No such file or directory"));
  ASSERT_FALSE(error.ok());
  EXPECT_EQ(error.error(), "No such file or directory");
}

TEST(Result, StatusAndMoveOnlyValues) {
  Status<RunError> done;
  EXPECT_TRUE(done.ok());
  Status<RunError> stopped = failure(RunError{"x\n", 2});
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error().exit_code, 2);

  Result<std::unique_ptr<int>, std::string> owned = std::make_unique<int>(7);
  std::unique_ptr<int> taken = std::move(owned).value();
  EXPECT_EQ(*taken, 7);
}

}  // namespace
}  // namespace gyx
