/*
 * Pins the exact verdict text and exit code of both checks. The max-cycles budget is tested at its
 * edge and one past it. The cyclic-files comparison runs over a table of cases, each under a
 * scoped trace with its name, so a failing expectation shows which case broke.
 */
#include "checks/checks.h"

#include <gtest/gtest.h>

namespace gyx {
namespace {

// Count 3 against budget 3 passes and 4 against 3 fails, so the budget value itself is allowed.
TEST(CheckMaxCycles, BudgetIsInclusive) {
  EXPECT_EQ(check_max_cycles(3, 3), (CheckVerdict{"cycle count 3 within max-cycles 3\n", 0}));
  EXPECT_EQ(check_max_cycles(4, 3), (CheckVerdict{"cycle count 4 exceeds max-cycles 3\n", 1}));
  // A zero budget still passes a run with no cycles.
  EXPECT_EQ(check_max_cycles(0, 0), (CheckVerdict{"cycle count 0 within max-cycles 0\n", 0}));
}

// `want` is the whole verdict, text and code together, compared through the defaulted equality.
struct CyclicCase {
  const char* name;
  std::vector<std::string> configured;
  std::vector<std::string> computed;
  CheckVerdict want;
};

TEST(CheckCyclicFiles, ComparesNormalisedTexts) {
  // The trailing-space case shows that trimming applies to the configured side only. The diff case
  // lists "a/b.py" before "b.py" because plain byte order puts 'a' before 'b'.
  const CyclicCase cases[] = {
      {"trimmed and backslashes read as slashes",
       {"src/a.py ", "src\\b.py"},
       {"src/a.py", "src/b.py"},
       {"cyclic files unchanged (2 files)\n", 0}},
      {"a repeated entry counts once",
       {"a.py", "a.py"},
       {"a.py"},
       {"cyclic files unchanged (1 files)\n", 0}},
      {"both empty", {}, {}, {"cyclic files unchanged (0 files)\n", 0}},
      {"plus lines in byte order, then minus lines",
       {"a.py", "c.py"},
       {"a/b.py", "a.py", "b.py"},
       {"cyclic files changed:\n  + a/b.py\n  + b.py\n  - c.py\n", 1}},
      {"no path normalisation beyond separators",
       {"./a.py", "b//c.py"},
       {"a.py", "b/c.py"},
       {"cyclic files changed:\n  + a.py\n  + b/c.py\n  - ./a.py\n  - b//c.py\n", 1}},
      {"computed side is not trimmed",
       {"a.py"},
       {"a.py "},
       {"cyclic files changed:\n  + a.py \n  - a.py\n", 1}},
      {"Unicode white space is trimmed",
       {"\u3000a.py\u00a0"},
       {"a.py"},
       {"cyclic files unchanged (1 files)\n", 0}},
      {"computed bytes that are not UTF-8",
       {"\xef\xbf\xbd.py"},
       {"\xff.py"},
       {"cyclic files unchanged (1 files)\n", 0}},
  };
  for (const CyclicCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    EXPECT_EQ(check_cyclic_files(tc.configured, tc.computed), tc.want);
  }
}

}  // namespace
}  // namespace gyx
