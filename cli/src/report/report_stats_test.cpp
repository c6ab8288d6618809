/*
 * Builds small reports by hand and checks each figure that ReportStats::from_report derives from
 * them, including the tie breaks in the package order and how file paths are counted.
 */
#include "report/report_stats.h"

#include <gtest/gtest.h>

namespace gyx::report {
namespace {

// Sets size from the number of paths, so each cycle is consistent. The files get no edges or
// lines, since no figure reads them.
JsonCycle cycle(uint64_t index, std::vector<std::string> packages, std::vector<std::string> paths) {
  JsonCycle c;
  c.index = index;
  c.packages = std::move(packages);
  c.size = paths.size();
  for (std::string& path : paths) c.files.push_back({std::move(path), {}, {}});
  return c;
}

// cycles_reported is taken from the length of the list, so cycles_detected always equals the
// number of cycles passed in.
JsonReport report_of(std::vector<JsonCycle> cycles, uint64_t suppressed = 0) {
  JsonReport r;
  r.summary = {cycles.size(), suppressed};
  r.cycles = std::move(cycles);
  return r;
}

TEST(ReportStats, Figures) {
  using Packages = std::vector<std::pair<std::string, uint64_t>>;
  using Sizes = std::vector<std::pair<uint64_t, uint64_t>>;
  // In "ties by name", a and b each occur in two cycles, and the files are 3+2+2 = 7. In the
  // root-level case, "(root-level)" wins its tie with "a". In the last case, "b.py" and "./b.py"
  // are distinct texts, which gives 4 files.
  const struct {
    const char* name;
    JsonReport report;
    Packages packages;
    Sizes sizes;
    uint64_t files;
  } cases[] = {
      {"no cycles", report_of({}), {}, {}, 0},
      {"ties by name, sizes ascending",
       report_of({cycle(1, {"b"}, {"b/x.py", "b/y.py", "b/z.py"}),
                  cycle(2, {"a"}, {"a/x.py", "a/y.py"}),
                  cycle(3, {"a", "b"}, {"a/z.py", "b/w.py"})}),
       {{"a", 2}, {"b", 2}},
       {{2, 2}, {3, 1}},
       7},
      {"root level counts once per cycle and sorts first on a tie",
       report_of({cycle(1, {}, {"x.py", "y.py"}), cycle(2, {"a"}, {"a/x.py", "a/y.py"}),
                  cycle(3, {}, {"u.py", "v.py"}), cycle(4, {"a"}, {"a/p.py", "a/q.py"})}),
       {{"(root-level)", 2}, {"a", 2}},
       {{2, 4}},
       8},
      {"count descending before names",
       report_of({cycle(1, {"z"}, {"z/a.py", "z/b.py"}), cycle(2, {"z"}, {"z/c.py", "z/d.py"}),
                  cycle(3, {"a"}, {"a/a.py", "a/b.py"})}),
       {{"z", 2}, {"a", 1}},
       {{2, 3}},
       6},
      {"a file in two cycles counts once; paths compared as texts",
       report_of({cycle(1, {}, {"a.py", "b.py"}), cycle(2, {}, {"a.py", "./b.py", "c.py"})}),
       {{"(root-level)", 2}},
       {{2, 1}, {3, 1}},
       4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReportStats stats = ReportStats::from_report(c.report);
    EXPECT_EQ(stats.package_counts, c.packages);
    EXPECT_EQ(stats.size_distribution, c.sizes);
    EXPECT_EQ(stats.files_involved, c.files);
    EXPECT_EQ(stats.cycles_detected, c.report.cycles.size());
  }
}

// The suppressed count passes through unchanged; from_report compares it with nothing.
TEST(ReportStats, CopiesTheSummary) {
  JsonReport r = report_of({cycle(1, {"p"}, {"p/a.py", "p/b.py"})}, 5);
  ReportStats stats = ReportStats::from_report(r);
  EXPECT_EQ(stats.cycles_detected, 1u);
  EXPECT_EQ(stats.cycles_suppressed, 5u);
}

}  // namespace
}  // namespace gyx::report
