/*
 * Narrows each cycle to the files that still form a cycle when only direct imports among that
 * cycle's own files count. A cycle with no such files is kept whole, and the results are merged
 * into one path-ordered list.
 */
#include "cycles/baseline_direct_fallback.h"

#include "graph/build.h"

namespace gyx {

PathList collect_cyclic_files_with_direct_fallback(const CycleList& cycles,
                                                   const FileGraph& direct_graph) {
  OrderedPaths result;
  for (const PathList& cycle : cycles) {
    OrderedPaths members(cycle.begin(), cycle.end());
    // Only the direct edges among this cycle's own files count.
    FileGraph sub = induced_subgraph_on(direct_graph, members);
    CycleList direct = cycles_of(sub);
    if (direct.empty()) {
      result.insert(members.begin(), members.end());
      continue;
    }
    for (PathList& c : direct) {
      // The files are moved out of `direct`, which is local to this iteration.
      for (std::string& file : c) result.insert(std::move(file));
    }
  }
  return PathList(result.begin(), result.end());
}

}  // namespace gyx
