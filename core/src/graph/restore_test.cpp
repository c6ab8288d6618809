/*
 * Tests the restoring of withheld ancestor-package edges on a small project of two packages, P and
 * Q. One shared project supplies the module-to-file map; each test builds its own graph, passes
 * suppressed edges named by module, and checks the graph and line metadata afterwards. Cases cover
 * no candidates, one cycle-closing edge, two edges that close a cycle only together, and a
 * repeated edge whose line is appended again.
 */
#include "graph/restore.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graph/scc.h"
#include "graph/test_util.h"

namespace gyx {
namespace {

using testing::lines_of;
using testing::make_graph;

// The test project's modules, plus names that no file defines.
struct Project {
  DiscoveryResult discovery{{SourceRoot{"src",
                                        {{"P/__init__.py", "P"},
                                         {"P/child.py", "P.child"},
                                         {"P/sibling.py", "P.sibling"},
                                         {"Q/__init__.py", "Q"},
                                         {"Q/a.py", "Q.a"},
                                         {"Q/b.py", "Q.b"}}}}};
  // X, X.y and Nope get module ids but no file, which the unknown-modules case relies on.
  ModuleIndex index = testing::index_of(discovery, {"X", "X.y", "Nope"});
  GraphBuildResult built = build_file_dependency_graph(discovery, index, ResolveResult{});
};

// Built once on first use and shared by every test, which only reads it.
const Project& project() {
  static const Project p;
  return p;
}

const ModulePaths& modules() {
  return project().built.module_paths;
}

// Turns module names into ids of the shared index, so suppressed edges can be written by name.
std::vector<SuppressedAncestorEdge> withheld(const std::vector<testing::NamedDep>& named) {
  return testing::with_ids(project().index, named);
}

TEST(Restore, NothingToRestoreLeavesEverythingAlone) {
  struct Case {
    const char* name;
    std::vector<testing::NamedDep> suppressed;
  } cases[] = {
      {"no suppressed edges", {}},
      {"unknown modules", {{"X.y", "X", 1}, {"P.child", "Nope", 2}}},
      {"both ends one file", {{"P", "P", 3}}},
      {"on no cycle", {{"P.child", "P", 4}}},  // P/__init__.py imports nothing
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh graph and one line of metadata, so the comparisons show that
    // nothing was added.
    FileGraph g =
        make_graph({{"P/__init__.py", {}}, {"P/child.py", {"P/sibling.py"}}, {"P/sibling.py", {}}});
    FileGraph before = g;
    EdgeMetadata edges;
    edges.append("P/child.py", "P/sibling.py", 1);
    restore_self_ancestor_init_edges(g, edges, modules(), withheld(c.suppressed));
    EXPECT_EQ(g, before) << c.name;
    EXPECT_EQ(edges.size(), 1u) << c.name;
  }
}

TEST(Restore, EdgeClosingACycleComesBack) {
  // P/__init__.py imports P.child, which imports P.sibling and so runs P first.
  FileGraph g = make_graph({{"P/__init__.py", {"P/child.py"}},
                            {"P/child.py", {"P/sibling.py"}},
                            {"P/sibling.py", {}},
                            {"Q/__init__.py", {}},
                            {"Q/a.py", {"Q/b.py"}},
                            {"Q/b.py", {}}});
  EdgeMetadata edges;
  // Only P closes a cycle: P/__init__.py already reaches P/child.py, while nothing leads from
  // Q/__init__.py back to Q/a.py.
  restore_self_ancestor_init_edges(g, edges, modules(),
                                   withheld({{"P.child", "P", 7}, {"Q.a", "Q", 8}}));
  EXPECT_TRUE(g.has_edge("P/child.py", "P/__init__.py"));
  EXPECT_FALSE(g.has_edge("Q/a.py", "Q/__init__.py"));  // Q/__init__.py imports nothing
  EXPECT_TRUE(edges.lines("Q/a.py", "Q/__init__.py").empty());
  EXPECT_EQ(lines_of(edges, "P/child.py", "P/__init__.py"), (std::vector<uint32_t>{7}));
  // With the edge back, P/__init__.py and P/child.py form the graph's only cycle, and P/sibling.py
  // stays outside it.
  EXPECT_EQ(cycles_from_sccs(g, strongly_connected_components(g)),
            (CycleList{{"P/__init__.py", "P/child.py"}}));
}

TEST(Restore, EdgesThatCloseACycleOnlyTogether) {
  // Each package's __init__ imports a submodule of the other package:
  // P/__init__ -> Q/a -(withheld)-> Q/__init__ -> P/child -(withheld)-> P/__init__.
  // Neither withheld edge closes a cycle on its own.
  FileGraph g = make_graph({{"P/__init__.py", {"Q/a.py"}},
                            {"Q/__init__.py", {"P/child.py"}},
                            {"P/child.py", {}},
                            {"Q/a.py", {}}});
  EdgeMetadata edges;
  restore_self_ancestor_init_edges(g, edges, modules(),
                                   withheld({{"P.child", "P", 1}, {"Q.a", "Q", 2}}));
  // Both come back because the trial copy holds every candidate at once before its SCCs are
  // computed.
  EXPECT_TRUE(g.has_edge("P/child.py", "P/__init__.py"));
  EXPECT_TRUE(g.has_edge("Q/a.py", "Q/__init__.py"));
}

TEST(Restore, ExistingEdgeGainsTheLineAgain) {
  FileGraph g = make_graph({{"P/__init__.py", {"P/child.py"}}, {"P/child.py", {"P/__init__.py"}}});
  EdgeMetadata edges;
  edges.append("P/child.py", "P/__init__.py", 5);
  restore_self_ancestor_init_edges(g, edges, modules(),
                                   withheld({{"P.child", "P", 5}, {"P.child", "P", 5}}));
  // Adding an edge the graph already holds leaves the edge count at two.
  EXPECT_EQ(g.edge_count(), 2u);
  EXPECT_EQ(lines_of(edges, "P/child.py", "P/__init__.py"), (std::vector<uint32_t>{5, 5, 5}));
}

}  // namespace
}  // namespace gyx
