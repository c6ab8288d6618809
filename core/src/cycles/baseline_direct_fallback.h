// The cyclic-files set measured against direct imports only.
#pragma once

#include "graph/file_graph.h"
#include "graph/scc.h"

namespace gyx {

// For each cycle on its own: the files that lie on a cycle of `direct_graph`
// restricted to the cycle's files (a direct self-import counts), or all of
// its files when none does. Returns their union in path order. `direct_graph`
// is built without ancestor edges; files it lacks count as having no edges.
PathList collect_cyclic_files_with_direct_fallback(const CycleList& cycles,
                                                   const FileGraph& direct_graph);

}  // namespace gyx
