/*
 * Table tests fix how the cycle filters behave: source-root stripping and package lookup, size
 * bounds, directory and entry ignoring, CycleSet lookup, and the one-package rule. Each failure
 * streams the case's path, name or size, and expected lists are built in input order, so the tests
 * also check that each filter keeps the cycles' order.
 */
#include "cycles/filter.h"

#include <gtest/gtest.h>

namespace gyx {
namespace {

using Roots = std::vector<std::string>;

TEST(Packages, StripAndPackageTable) {
  struct Case {
    const char* path;
    Roots roots;
    const char* stripped;
    // nullopt when the stripped path has fewer than two components, as for a file directly under a
    // root.
    std::optional<std::string> package;
  } cases[] = {
      {"src/app/pkg/mod.py", {"lib", "src/app"}, "pkg/mod.py", "pkg"},
      {"lib/x.py", {"lib", "src/app"}, "x.py", std::nullopt},
      {"src/app/m.py", {"src", "src/app"}, "m.py", std::nullopt},  // longest root first
      {"src/a/m.py", {"src/", "src\\"}, "a/m.py", "a"},            // trailing separators ignored
      {"src\\a\\m.py", {"src"}, "a/m.py", "a"},                    // '\' in the path reads as '/'
      {"x\\y\\m.py",
       {"src"},
       "x\\y\\m.py",
       std::nullopt},  // no root: text unchanged, one component
      {"src\\a/m.py", {"src\\a"}, "src\\a/m.py", "src\\a"},  // a root's inner '\' never matches
      {"pkg/m.py", {".", "./"}, "pkg/m.py", "pkg"},          // "." roots are skipped
      {"./src/a/m.py", {"./src"}, "a/m.py", "a"},            // a "./" root is used as written
      {"tools/x.py", {"src"}, "tools/x.py", "tools"},
      {"src/mod.py", {"src"}, "mod.py", std::nullopt},
      {"src/app/mod.py", {"src"}, "app/mod.py", "app"},
      {"src", {"src"}, "src", std::nullopt},
      {"../up/m.py", {}, "../up/m.py", ".."},
      {"/abs/m.py", {"src"}, "/abs/m.py", "/"},
      {"srcx/m.py", {"src"}, "srcx/m.py", "srcx"},
  };
  // Both functions get the same raw path; e.g. "srcx/m.py" under root "src" is not stripped
  // because a root matches only at a component boundary, and "src" equal to its root stays one
  // component with no package.
  for (const Case& c : cases) {
    EXPECT_EQ(strip_source_root_prefix(c.path, c.roots), c.stripped) << c.path;
    EXPECT_EQ(package_of_stripped(c.path, c.roots), c.package) << c.path;
  }
}

TEST(CycleFilters, BySize) {
  CycleList cycles = {{"a.py"}, {"a.py", "b.py"}, {"a.py", "b.py", "c.py"}, {"a", "b", "c", "d"}};
  CyclesConfig config;
  // Only the one-file cycle is expected to be dropped, so the default minimum is 2 and no default
  // maximum falls below 4.
  EXPECT_EQ(filter_cycles_by_size(cycles, config), CycleList(cycles.begin() + 1, cycles.end()));
  // Inclusive bounds 2..3 keep the two- and three-file cycles, indexes 1 and 2.
  config.min_scc_size = 2;
  config.max_scc_size = 3;
  EXPECT_EQ(filter_cycles_by_size(cycles, config),
            CycleList(cycles.begin() + 1, cycles.begin() + 3));
  // A minimum of 1 with the maximum reset keeps every cycle.
  config.min_scc_size = 1;
  config.max_scc_size.reset();
  EXPECT_EQ(filter_cycles_by_size(cycles, config), cycles);
}

TEST(CycleFilters, DirIgnoredTable) {
  const CycleList cycles = {{"vendor/a.py", "vendor/b/c.py"},
                            {"app/b.py", "vendor/a.py"},
                            {"vendor2/x.py", "vendor2/y.py"},
                            {"lib\\a.py", "vendor/a.py"}};
  struct Case {
    const char* name;
    std::vector<std::string> dirs;
    std::vector<size_t> ignored;  // indexes into `cycles`
  } cases[] = {
      {"./vendor/ covers vendor only", {"./vendor/"}, {0}},
      {"files may lie in different entries", {"vendor", "lib"}, {0, 3}},
      {"backslash entry", {".\\vendor\\\\"}, {0}},
      {"'.' and './' are dropped", {".", "./", ""}, {}},
      {"no entries", {}, {}},
      {"a second ./ stays", {"././vendor"}, {}},
      {"the directory itself", {"vendor/a.py", "vendor/b"}, {0}},
  };
  for (const Case& c : cases) {
    auto [kept, ignored] = partition_dir_ignored(cycles, c.dirs);
    CycleList want_ignored, want_kept;
    for (size_t i = 0; i < cycles.size(); ++i) {
      // The expected lists are split by index in input order; e.g. {"vendor", "lib"} ignores cycle
      // 3 because "lib\\a.py" reads as lib/a.py, while "vendor2" never lies under "vendor".
      bool ig = std::find(c.ignored.begin(), c.ignored.end(), i) != c.ignored.end();
      (ig ? want_ignored : want_kept).push_back(cycles[i]);
    }
    EXPECT_EQ(kept, want_kept) << c.name;
    EXPECT_EQ(ignored, want_ignored) << c.name;
  }
}

TEST(CycleFilters, IgnoreEntriesTable) {
  const CycleList cycles = {{"a.py", "b.py"}, {"a/b.py", "c.py"}};
  struct Case {
    const char* name;
    std::vector<std::string> files;
    int ignored;  // index of the matched cycle, or -1
  } cases[] = {
      {"any order", {"b.py", "a.py"}, 0},
      {"leading ./ is another path", {"./a.py", "b.py"}, -1},
      {"a repeat never matches", {"a.py", "a.py", "b.py"}, -1},
      {"path equality", {"c.py", "a//b.py"}, 1},
      {"subset", {"a.py"}, -1},
      {"backslash is another path", {"a\\b.py", "c.py"}, -1},
  };
  for (const Case& c : cases) {
    // One entry per case, with reason "why"; "./a.py" and "a\\b.py" are other paths and miss,
    // while "a//b.py" equals "a/b.py" under path equality.
    auto [kept, ignored] = filter_ignored_cycles(cycles, {IgnoredCycle{c.files, "why"}});
    CycleList want_ignored;
    if (c.ignored >= 0) want_ignored.push_back(cycles[static_cast<size_t>(c.ignored)]);
    EXPECT_EQ(ignored, want_ignored) << c.name;
    EXPECT_EQ(kept.size() + ignored.size(), cycles.size()) << c.name;
  }
}

TEST(CycleFilters, CycleSetOverTwoLists) {
  // Named locals that outlive the set, since CycleSet only views the lists that add is given.
  const CycleList first = {{"a.py", "b.py"}};
  const CycleList second = {{"a/b.py", "c.py"}, {"d.py"}};
  CycleSet set;
  EXPECT_TRUE(set.empty());
  set.add(first);
  set.add(second);
  const PathList present[] = {{"a.py", "b.py"}, {"a//b.py", "c.py"}, {"d.py"}};
  // Covers the empty list, a subset, a superset, a reversed order and a repeat; contains compares
  // position by position, so the unsorted reversed list misses.
  const PathList absent[] = {
      {}, {"a.py"}, {"a.py", "b.py", "c.py"}, {"b.py", "a.py"}, {"d.py", "d.py"}};
  for (const PathList& files : present) EXPECT_TRUE(set.contains(files)) << files[0];
  for (const PathList& files : absent) EXPECT_FALSE(set.contains(files)) << files.size();
}

TEST(CycleFilters, PackagesOfACycle) {
  struct Case {
    PathList members;
    std::vector<std::string> want;
  } cases[] = {
      {{}, {}},
      {{"src/top.py"}, {}},
      {{"src/b/x.py", "src/top.py", "src/a/y.py", "src/b/z.py"}, {"a", "b"}},
      {{"src/ab/x.py", "src/a/y.py", "src/a.b/z.py"}, {"a", "a.b", "ab"}},
  };
  for (const Case& c : cases) {
    // Packages come back in byte order, so "a.b" falls between "a" and "ab" because '.' precedes
    // 'b'; "src/top.py" contributes nothing.
    EXPECT_EQ(packages_for_cycle(c.members, {"src"}), c.want) << c.members.size();
  }
}

TEST(CycleFilters, ByPackage) {
  CycleList cycles = {{"src/app/a.py", "src/app/b.py"},   {"src/a.py", "src/app/b.py"},
                      {"src/app/a.py", "src/lib/b.py"},   {"src/app/self.py"},
                      {"src/app/x.py", "src/app/y/z.py"}, {},
                      {"src/app/a.py", "src/top.py"}};
  // Dropped: "src/a.py" and "src/top.py" have no package, "app" with "lib" gives two packages, and
  // the empty cycle gives none; "app/x.py" with "app/y/z.py" both map to "app".
  EXPECT_EQ(filter_cycles_by_package(cycles, {"src"}),
            (CycleList{{"src/app/a.py", "src/app/b.py"},
                       {"src/app/self.py"},
                       {"src/app/x.py", "src/app/y/z.py"}}));
}

}  // namespace
}  // namespace gyx
