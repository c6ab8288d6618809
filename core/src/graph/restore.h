// Putting back withheld ancestor-package edges that close a cycle.
#pragma once

#include <vector>

#include "graph/build.h"
#include "graph/file_graph.h"
#include "resolver/records.h"

namespace gyx {

// Tries every suppressed edge whose two modules map to two different files
// (by `module_paths`, the map `graph` was built with) together on a copy of
// `graph`, and adds to `graph` (appending its line to `edges`, even when the
// edge or line is there already) each one whose two files end up in one SCC.
// Without such candidates nothing changes.
void restore_self_ancestor_init_edges(FileGraph& graph, EdgeMetadata& edges,
                                      const ModulePaths& module_paths,
                                      const std::vector<SuppressedAncestorEdge>& suppressed);

}  // namespace gyx
