// Putting back withheld ancestor-package edges that close a cycle.
#pragma once

#include <string_view>
#include <vector>

#include "discovery/discovery.h"
#include "graph/file_graph.h"
#include "resolver/index.h"
#include "resolver/records.h"

namespace gyx {

// Module id -> the path of the file that defines it (a view into the
// discovery result); empty for the empty name and for ids no file defines.
using ModulePaths = std::vector<std::string_view>;

// The module map of `discovery` with the ids of `index` (the index of
// `discovery`): every file with a non-empty module name, a later file (roots
// in order, files in stored order) replacing an earlier one of the same name
// - the choice graph building makes.
ModulePaths module_paths_of(const DiscoveryResult& discovery, const ModuleIndex& index);

// Tries every suppressed edge whose two modules map to two different files
// together on a copy of `graph`, and adds to `graph` (appending its line to
// `edges`, even when the edge or line is there already) each one whose two
// files end up in one SCC. Without such candidates nothing changes.
void restore_self_ancestor_init_edges(FileGraph& graph, EdgeMetadata& edges,
                                      const ModulePaths& module_paths,
                                      const std::vector<SuppressedAncestorEdge>& suppressed);

}  // namespace gyx
