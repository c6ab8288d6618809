/*
 * Tests the numbering of an interned file graph and the component and cycle functions built on it.
 * A table of small graphs fixes the exact components, their order and the cycles. A randomized
 * test derives the expected components from mutual reachability and checks the functions against
 * them. Components list their paths in path order and are ordered by their first path.
 */
#include "graph/scc.h"

#include <random>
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
  // Targets that are not keys are numbered too. Path order compares by component: "x/y.py" starts
  // with the component "x", which sorts before "x.py".
  EXPECT_EQ(ig.nodes, (std::vector<std::string_view>{"only_target.py", "x/y.py", "x.py"}));
  EXPECT_EQ(ig.id("x//y.py"), 1u);
  EXPECT_EQ(ig.id("nope.py"), std::nullopt);
  EXPECT_TRUE(ig.adj(0).empty());  // a node that is only a neighbour
  // Node 2, "x.py", imports "x/y.py" and then "only_target.py", yet its neighbours come as ids 0
  // and 1, in id order.
  EXPECT_EQ(std::vector<uint32_t>(ig.adj(2).begin(), ig.adj(2).end()),
            (std::vector<uint32_t>{0, 1}));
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
      {"self import",
       make_graph({{"a.py", {"a.py"}}, {"b.py", {"a.py"}}}),
       {{"a.py"}, {"b.py"}},
       {{"a.py"}}},
      {"pair listed first to last",
       make_graph({{"b.py", {"a.py"}}, {"a.py", {"b.py"}}}),
       {{"a.py", "b.py"}},
       {{"a.py", "b.py"}}},
      {"ordered by first path",
       make_graph({{"z.py", {"x/b.py"}},
                   {"x/b.py", {"z.py"}},
                   {"y.py", {"x/a.py"}},
                   {"x/a.py", {"y.py"}}}),
       {{"x/a.py", "y.py"}, {"x/b.py", "z.py"}},
       {{"x/a.py", "y.py"}, {"x/b.py", "z.py"}}},
      {"component prefix first",
       make_graph({{"x.py", {"x/y.py"}}, {"x/y.py", {}}}),
       {{"x/y.py"}, {"x.py"}},
       {}},
      {"tangle with tail",
       make_graph({{"a.py", {"b.py"}},
                   {"b.py", {"c.py", "d.py"}},
                   {"c.py", {"a.py"}},
                   {"d.py", {"e.py"}},
                   {"e.py", {"d.py"}}}),
       {{"a.py", "b.py", "c.py"}, {"d.py", "e.py"}},
       {{"a.py", "b.py", "c.py"}, {"d.py", "e.py"}}},
  };
  // Cycles are checked both from the computed components and from the graph alone, so the two must
  // agree. A single file is a cycle only through a self import, as in the "self import" case.
  for (const Case& c : cases) {
    SccList sccs = strongly_connected_components(c.graph);
    EXPECT_EQ(sccs, c.sccs) << c.name;
    EXPECT_EQ(cycles_from_sccs(c.graph, sccs), c.cycles) << c.name;
    EXPECT_EQ(cycles_of(c.graph), c.cycles) << c.name;
  }
}

TEST(Scc, AgreesWithMutualReachabilityOnRandomGraphs) {
  // Two files share an SCC exactly when each reaches the other.
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    const int n = 1 + static_cast<int>(rng() % 12);
    std::vector<std::vector<bool>> reach(n, std::vector<bool>(n, false));
    FileGraph g;
    auto name = [](int i) { return std::string(1, static_cast<char>('a' + i)) + ".py"; };
    for (int i = 0; i < n; ++i) {
      g.add_node(name(i));
      reach[i][i] = true;
      for (int j = 0; j < n; ++j) {
        if (rng() % 6 == 0) {
          g.add_edge(name(i), name(j));
          reach[i][j] = true;
        }
      }
    }
    // Transitive closure with the intermediate file k in the outer loop; afterwards reach[i][j]
    // holds exactly when i reaches j.
    for (int k = 0; k < n; ++k)
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
          if (reach[i][k] && reach[k][j]) reach[i][j] = true;

    SccList want;
    std::vector<bool> placed(n, false);
    // Names are single letters, so index order equals path order. Each file not yet placed starts
    // a component of itself and every later file it shares mutual reach with; earlier files are
    // already placed. Components therefore come out ordered by first file, with members ascending.
    for (int i = 0; i < n; ++i) {
      if (placed[i]) continue;
      want.emplace_back();
      for (int j = i; j < n; ++j) {
        if (reach[i][j] && reach[j][i]) {
          placed[j] = true;
          want.back().push_back(name(j));
        }
      }
    }
    EXPECT_EQ(strongly_connected_components(g), want) << "round " << round;
    EXPECT_EQ(cycles_of(g), cycles_from_sccs(g, want)) << "round " << round;
  }
}

}  // namespace
}  // namespace gyx
