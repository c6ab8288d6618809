#include "graph/build.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include "graph/test_util.h"

namespace gyx {
namespace {

using testing::index_of;
using testing::lines_of;
using testing::make_graph;
using testing::neighbours_of;
using testing::with_ids;

SourceRoot root(std::vector<PythonFile> files) {
  return SourceRoot{"", std::move(files)};
}

TEST(BuildGraph, EmptyProject) {
  GraphBuildResult r =
      build_file_dependency_graph(DiscoveryResult{}, ModuleIndex{}, ResolveResult{});
  EXPECT_TRUE(r.graph.empty());
  EXPECT_TRUE(r.ambiguous.empty());
  EXPECT_TRUE(r.edges.empty());
}

TEST(BuildGraph, PackageAndModuleFileShareAName) {
  DiscoveryResult d{
      {root({{"src/pkg/__init__.py", "pkg"}, {"src/pkg.py", "pkg"}, {"src/app.py", "app"}})}};
  ModuleIndex index = index_of(d);
  ResolveResult res;
  res.deps = with_ids(index, {{"app", "pkg", 3}});
  GraphBuildResult r = build_file_dependency_graph(d, index, res);
  ASSERT_EQ(r.ambiguous.size(), 1u);
  EXPECT_EQ(r.ambiguous[0].first, "pkg");
  EXPECT_EQ(r.ambiguous[0].second, (std::vector<std::string>{"src/pkg/__init__.py", "src/pkg.py"}));
  EXPECT_EQ(neighbours_of(r.graph, "src/app.py"), (std::vector<std::string>{"src/pkg.py"}));
  EXPECT_TRUE(r.graph.contains("src/pkg/__init__.py"));
  EXPECT_EQ(r.graph.size(), 3u);
}

TEST(BuildGraph, AmbiguousNamesAcrossRootsAndWithinOne) {
  // Roots lib then src: the later root wins. Three files of one name list all
  // three in path order, whatever the walk order.
  DiscoveryResult d{{root({{"lib/m.py", "m"}, {"lib/t.py", "t"}}),
                     root({{"src/m.py", "m"}, {"src/t/__init__.py", "t"}, {"src/u.py", "u"}}),
                     root({{"a/t.py", "t"}})}};
  ModuleIndex index = index_of(d);
  ResolveResult res;
  res.deps = with_ids(index, {{"u", "m", 1}, {"u", "t", 2}});
  GraphBuildResult r = build_file_dependency_graph(d, index, res);
  std::sort(r.ambiguous.begin(), r.ambiguous.end());
  ASSERT_EQ(r.ambiguous.size(), 2u);
  EXPECT_EQ(r.ambiguous[0].second, (std::vector<std::string>{"lib/m.py", "src/m.py"}));
  EXPECT_EQ(r.ambiguous[1].second,
            (std::vector<std::string>{"a/t.py", "lib/t.py", "src/t/__init__.py"}));
  EXPECT_EQ(neighbours_of(r.graph, "src/u.py"), (std::vector<std::string>{"a/t.py", "src/m.py"}));
}

TEST(BuildGraph, ModulePathsLastFileWins) {
  // The last file named m is spelled apart from an earlier one: the map
  // names it as the graph does.
  DiscoveryResult d{{SourceRoot{"lib", {{"lib/m.py", "m"}, {"lib/__init__.py", ""}}},
                     SourceRoot{"src", {{"src/m.py", "m"}, {"src/m/__init__.py", "m"}}},
                     SourceRoot{"src", {{"src//m.py", "m"}}}}};
  ModuleIndex index = index_of(d);
  GraphBuildResult r = build_file_dependency_graph(d, index, ResolveResult{});
  ASSERT_EQ(r.module_paths.size(), 2u);
  EXPECT_EQ(r.module_paths[index.id_of_file_module("")], "");
  EXPECT_EQ(r.module_paths[index.find("m")], "src/m.py");
}

TEST(BuildGraph, SameFileListedTwiceIsNotShared) {
  DiscoveryResult d{{root({{"src/a.py", "a"}}), root({{"src/a.py", "a"}})}};
  GraphBuildResult r = build_file_dependency_graph(d, index_of(d), ResolveResult{});
  EXPECT_TRUE(r.ambiguous.empty());
  EXPECT_EQ(r.graph.size(), 1u);
}

TEST(BuildGraph, EdgesLinesAndSelfLoops) {
  DiscoveryResult d{{root({{"src/__init__.py", ""}, {"src/a.py", "a"}, {"src/b.py", "b"}})}};
  ModuleIndex index = index_of(d, {"gone"});  // a module that no file defines
  ResolveResult res;
  res.deps = with_ids(
      index, {
                 {"", "a", 1},   // a root-level __init__.py is never the start of an edge
                 {"a", "b", 9},  // two imports of one pair: one edge, both lines in list order
                 {"a", "b", 4},
                 {"a", "a", 5},  // self-import
                 {"a", "gone", 6},
             });
  GraphBuildResult r = build_file_dependency_graph(d, index, res);
  EXPECT_EQ(r.graph.size(), 3u);
  EXPECT_TRUE(neighbours_of(r.graph, "src/__init__.py").empty());
  EXPECT_EQ(neighbours_of(r.graph, "src/a.py"), (std::vector<std::string>{"src/a.py", "src/b.py"}));
  EXPECT_EQ(lines_of(r.edges, "src/a.py", "src/b.py"), (std::vector<uint32_t>{9, 4}));
  EXPECT_EQ(lines_of(r.edges, "src/a.py", "src/a.py"), (std::vector<uint32_t>{5}));
  EXPECT_EQ(r.edges.size(), 2u);
}

// A random project built on pools of different sizes gives the graph and
// lines that adding its dependencies one by one, in order, gives. Two roots
// repeat some module names, so some files gain no edges and some lines come
// from two dependencies of one pair.
TEST(BuildGraph, SameAsAddingEdgesOneByOneForAnyPoolSize) {
  std::mt19937 rng(11);
  DiscoveryResult d{{root({}), root({})}};
  for (int i = 0; i < 600; ++i) {
    std::string module = "p" + std::to_string(i % 7) + ".m" + std::to_string(i);
    d.roots[0].files.push_back({"src/" + module + ".py", module});
    if (i % 9 == 0) d.roots[1].files.push_back({"lib/" + module + ".py", module});
  }
  ModuleIndex index = index_of(d);
  ResolveResult res;
  for (int k = 0; k < 6000; ++k) {
    res.deps.push_back({static_cast<uint32_t>(rng() % index.id_count()),
                        static_cast<uint32_t>(rng() % index.id_count()),
                        static_cast<uint32_t>(rng() % 3 + 1)});
  }
  std::stable_sort(res.deps.begin(), res.deps.end(),
                   [](const ResolvedDep& a, const ResolvedDep& b) { return a.from < b.from; });

  // The reference: last file of a name wins; every dependency in list order.
  std::vector<std::string> file_of(index.id_count());
  for (const SourceRoot& r : d.roots) {
    for (const PythonFile& f : r.files) file_of[index.find(f.module)] = f.path;
  }
  FileGraph want;
  EdgeMetadata want_edges;
  for (const SourceRoot& r : d.roots) {
    for (const PythonFile& f : r.files) want.add_node(f.path);
  }
  for (const ResolvedDep& dep : res.deps) {
    want.add_edge(file_of[dep.from], file_of[dep.to]);
    want_edges.append(file_of[dep.from], file_of[dep.to], dep.line);
  }

  for (int workers : {1, 3, 8}) {
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, workers);
    GraphBuildResult r = build_file_dependency_graph(d, index, res);
    EXPECT_EQ(r.graph, want) << workers;
    ASSERT_EQ(r.edges.size(), want_edges.size()) << workers;
    for (FileGraph::Node n : want) {
      for (std::string_view to : n.neighbours) {
        EXPECT_EQ(lines_of(r.edges, n.path, to), lines_of(want_edges, n.path, to))
            << n.path << " " << to;
      }
    }
  }
}

TEST(GraphPaths, KeysOnly) {
  FileGraph g = make_graph({{"pkg.py", {"pkg/a.py"}}, {"b.py", {}}});
  EXPECT_EQ(graph_paths(g), (OrderedPaths{"b.py", "pkg.py"}));
}

TEST(InducedSubgraph, KeepsOnlyEdgesInsideTheSet) {
  FileGraph g = make_graph({{"a.py", {"b.py", "c.py"}}, {"b.py", {"a.py"}}, {"c.py", {"a.py"}}});
  FileGraph sub = induced_subgraph_on(g, OrderedPaths{"a.py", "b.py", "ghost.py"});
  EXPECT_EQ(sub, make_graph({{"a.py", {"b.py"}}, {"b.py", {"a.py"}}, {"ghost.py", {}}}));
  EXPECT_FALSE(sub.contains("c.py"));
}

}  // namespace
}  // namespace gyx
