/*
 * Tests the cyclic-files set: the plain union in path order, its display texts, and the narrowing
 * to direct imports. The narrowing table pairs cycles with a graph of direct edges only. It covers
 * no cycles, a direct pair inside a larger cycle, edges that are not direct, a lone self-import,
 * paths that leave the cycle, and files the graph lacks.
 */
#include "cycles/collect.h"

#include <gtest/gtest.h>

#include "cycles/baseline_direct_fallback.h"
#include "graph/test_util.h"

namespace gyx {
namespace {

using testing::make_graph;

TEST(CyclicFiles, PlainUnionInPathOrder) {
  EXPECT_TRUE(collect_cyclic_files({}).empty());
  // b.py appears in two cycles but is listed once, and path order puts a/x.py before a.py.
  EXPECT_EQ(collect_cyclic_files({{"c.py", "d.py"}, {"a.py", "b.py"}, {"a/x.py", "b.py"}}),
            (PathList{"a/x.py", "a.py", "b.py", "c.py", "d.py"}));
}

TEST(CyclicFiles, TextsShowSlashesAndReplaceBadBytes) {
  // The byte \xff is replaced, and the backslash in p\q.py is shown as a slash.
  EXPECT_EQ(cyclic_file_texts({"a.py", "p\\q.py", "\xffx.py"}),
            (std::vector<std::string>{"a.py", "p/q.py", "\xef\xbf\xbdx.py"}));
}

// In the case of edges leaving the cycle, a.py reaches b.py only through c.py, which lies outside
// the cycle, so no direct cycle remains and both files are kept. x.py and y.py have no edges at
// all, so their cycle is kept whole too.
TEST(CyclicFiles, DirectBaselineTable) {
  struct Case {
    const char* name;
    CycleList cycles;
    FileGraph direct;
    PathList want;
  } cases[] = {
      {"no cycles", {}, FileGraph{}, {}},
      {"direct pair inside an ancestor-edge cycle",
       {{"p/__init__.py", "p/a.py", "p/b.py"}},
       make_graph({{"p/__init__.py", {"p/a.py"}}, {"p/a.py", {"p/b.py"}}, {"p/b.py", {"p/a.py"}}}),
       {"p/a.py", "p/b.py"}},
      {"only ancestor edges: whole cycle",
       {{"p/__init__.py", "p/a.py"}},
       make_graph({{"p/__init__.py", {"p/a.py"}}, {"p/a.py", {}}}),
       {"p/__init__.py", "p/a.py"}},
      {"a direct self-import counts alone",
       {{"p/__init__.py", "p/a.py"}},
       make_graph({{"p/__init__.py", {}}, {"p/a.py", {"p/a.py"}}}),
       {"p/a.py"}},
      {"edges leaving the cycle play no part",
       {{"a.py", "b.py"}},
       make_graph({{"a.py", {"c.py"}}, {"c.py", {"b.py"}}, {"b.py", {"a.py"}}}),
       {"a.py", "b.py"}},
      {"files missing from the direct graph",
       {{"a.py", "b.py", "c.py"}, {"x.py", "y.py"}},
       make_graph({{"a.py", {"b.py"}}, {"b.py", {"a.py"}}}),
       {"a.py", "b.py", "x.py", "y.py"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(collect_cyclic_files_with_direct_fallback(c.cycles, c.direct), c.want) << c.name;
  }
}

}  // namespace
}  // namespace gyx
