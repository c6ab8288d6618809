// Trace building: how the reported cycles touch the files the user names
// with `--trace`. Feeds the human report's "cycle impact" section and the
// `traced` / `unknown_paths` lists of the JSON report.
#pragma once

#include "util/console.h"
#include <string>
#include <vector>

#include "graph/file_graph.h"
#include "graph/scc.h"
#include "output/json_report.h"

namespace gyx {

struct TraceOutcome {
  // One trace per distinct value that matched, in command-line order.
  std::vector<JsonTrace> traced;
  // The distinct values that matched nothing, as written, in command-line order.
  std::vector<std::string> unknown_paths;

  bool operator==(const TraceOutcome&) const = default;
};

// Resolves each distinct trace value (byte-equal repeats are skipped;
// differently written values naming one path are both traced) against the
// graph's files and lists, for every matched file, the reported cycles it
// belongs to ("member") or reaches through imports ("reachable", with the
// shortest chain and the import lines of each hop), ordered by SCC index.
// Cycle numbers are positions in `order_cycles(cycles, source_roots)`.
//
// `cycles` is the final cycle list of the run, `sccs` the SCC list of
// `graph` (the graph after exclusions), `edges` its import lines. Impacts are
// computed on the worker pool, one task per matched file, and collected in
// match order. Writes "warning: trace path '{}' matched no first-party
// files" per unmatched value (after any source-root hint) to `warnings` on
// the calling thread. Fails nothing.
TraceOutcome build_traces(const std::vector<std::string>& traces, const CycleList& cycles,
                          const SccList& sccs, const FileGraph& graph, const EdgeMetadata& edges,
                          const std::vector<std::string>& source_roots,
                          std::ostream& warnings = console::err_stream());

}  // namespace gyx
