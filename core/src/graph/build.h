// Building the file dependency graph from the discovered files and the
// module-level dependencies, and restricting a graph to a set of files.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "discovery/discovery.h"
#include "graph/file_graph.h"
#include "resolver/index.h"
#include "resolver/records.h"
#include "util/path.h"

namespace gyx {

// An ordered set of paths in path order; membership by path equality.
using OrderedPaths = std::set<std::string, path::Less>;

// Module id -> the path of the file that defines it; empty for the empty name
// and for ids no file defines. Where several files define one module, the
// last in walk order wins.
using ModulePaths = std::vector<std::string_view>;

struct GraphBuildResult {
  FileGraph graph;
  // The module map the edges were made with. Its paths are views into the
  // graph's pool (valid as long as the graph, moves included) and spelled as
  // the graph's keys are.
  ModulePaths module_paths;
  // One entry per module name that two or more distinct files define: the
  // name and all its files in path order. The entries come in no fixed order.
  std::vector<std::pair<std::string, std::vector<std::string>>> ambiguous;
  EdgeMetadata edges;
};

// Maps every non-empty module name to the last file that defines it (roots in
// order, files in their stored order; `index` must be the index of
// `discovery`, which names the modules of `resolved`, whose deps are sorted
// by importer as merge_slots leaves them), makes every discovered file a node
// (root-level __init__.py files included) and adds one edge per dependency
// whose two modules both map to a file, recording its line (in dependency
// order) in `edges`. A file importing its own module gets a self-loop. Cannot
// fail; the caller owns the result.
GraphBuildResult build_file_dependency_graph(const DiscoveryResult& discovery,
                                             const ModuleIndex& index,
                                             const ResolveResult& resolved);

// Every key of `graph`.
OrderedPaths graph_paths(const FileGraph& graph);

// A new graph whose keys are exactly the paths of `paths` (absent ones get an
// empty set) and whose neighbour sets keep only members of `paths`.
FileGraph induced_subgraph_on(const FileGraph& graph, const OrderedPaths& paths);

}  // namespace gyx
