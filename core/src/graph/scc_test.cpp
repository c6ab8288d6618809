#include "graph/scc.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graph/interned.h"
#include "graph/test_util.h"

namespace gyx {
namespace {

using testing::make_graph;

TEST(InternedGraph, NumbersNodesInPathOrder) {
  FileGraph g = make_graph({{"x.py", {"x/y.py", "only_target.py"}}, {"x/y.py", {"x.py"}}});
  InternedGraph ig(g);
  EXPECT_EQ(ig.nodes, (std::vector<std::string_view>{"only_target.py", "x/y.py", "x.py"}));
  EXPECT_EQ(ig.id("x//y.py"), 1u);
  EXPECT_EQ(ig.id("nope.py"), std::nullopt);
  EXPECT_TRUE(ig.adj(0).empty());  // a node that is only a neighbour
  EXPECT_EQ(std::vector<uint32_t>(ig.adj(2).begin(), ig.adj(2).end()), (std::vector<uint32_t>{0, 1}));
}

TEST(Scc, Table) {
  struct Case {
    const char* name;
    FileGraph graph;
    SccList sccs;
    CycleList cycles;
  } cases[] = {
      {"empty", FileGraph{}, {}, {}},
      {"isolated file", make_graph({{"a.py", {}}}), {{"a.py"}}, {}},
      {"self import", make_graph({{"a.py", {"a.py"}}, {"b.py", {"a.py"}}}), {{"a.py"}, {"b.py"}}, {{"a.py"}}},
      {"pair listed first to last", make_graph({{"b.py", {"a.py"}}, {"a.py", {"b.py"}}}),
       {{"a.py", "b.py"}}, {{"a.py", "b.py"}}},
      {"ordered by first path", make_graph({{"z.py", {"x/b.py"}}, {"x/b.py", {"z.py"}}, {"y.py", {"x/a.py"}}, {"x/a.py", {"y.py"}}}),
       {{"x/a.py", "y.py"}, {"x/b.py", "z.py"}}, {{"x/a.py", "y.py"}, {"x/b.py", "z.py"}}},
      {"component prefix first", make_graph({{"x.py", {"x/y.py"}}, {"x/y.py", {}}}), {{"x/y.py"}, {"x.py"}}, {}},
      {"tangle with tail", make_graph({{"a.py", {"b.py"}}, {"b.py", {"c.py", "d.py"}}, {"c.py", {"a.py"}}, {"d.py", {"e.py"}}, {"e.py", {"d.py"}}}),
       {{"a.py", "b.py", "c.py"}, {"d.py", "e.py"}}, {{"a.py", "b.py", "c.py"}, {"d.py", "e.py"}}},
  };
  for (const Case& c : cases) {
    SccList sccs = strongly_connected_components(c.graph);
    EXPECT_EQ(sccs, c.sccs) << c.name;
    EXPECT_EQ(cycles_from_sccs(c.graph, sccs), c.cycles) << c.name;
  }
}

}  // namespace
}  // namespace gyx
