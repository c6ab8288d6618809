// The cycle stage: SCCs and cycles of the graph after exclusions, the size
// and ignore-dirs filters, the cyclic-files set (from a direct-import graph
// when the configuration asks for that baseline), the ignore entries with
// their warnings, the optional same-package filter; then the spinner is
// cleared.
#pragma once

#include <string>
#include <vector>

#include "config/config.h"
#include "graph/scc.h"
#include "main/cli.h"
#include "main/pipeline.h"
#include "main/startup.h"

namespace gyx {

struct CycleStage {
  SccList sccs;            // every SCC of the analysis graph, singletons included; for traces only
  CycleList dir_ignored;   // removed by ignore-dirs
  CycleList list_ignored;  // removed by the ignore entries
  CycleList final_cycles;  // what checks, dumps and reports see
  // Taken before the ignore entries and --package; only made when a dump,
  // check or listing of it was asked for, else empty.
  PathList cyclic_file_set;
};

// Runs the stage. Writes its warnings to standard error, clears the spinner.
CycleStage run_cycle_stage(const Cli& cli, const Startup& run, const Pipeline& pipeline);

// The warnings for the ignore entries that match no cycle of
// `list_ignored`, one per entry in configuration order, for
// `console::warning` (without the prefix, with the final newline). A warning
// may end with a hint line, naming the first source root under which the
// entry's files, prefixed with that root, would match a cycle of
// `list_ignored` or `remaining`.
std::vector<std::string> unmatched_ignore_warnings(const std::vector<IgnoredCycle>& ignore,
                                                   const std::vector<std::string>& source_roots,
                                                   const CycleList& list_ignored,
                                                   const CycleList& remaining);

}  // namespace gyx
