// Trace building: how the reported cycles touch the files the user names
// with `--trace`. Feeds the human report's "cycle impact" section and the
// `traced` / `unknown_paths` lists of the JSON report.
//
// The work has two steps so that reports can stream: `plan` resolves the
// trace values to files (cheap, and it writes the warnings), then the impacts
// of the matched files are computed and rendered as text a batch at a time
// while the caller writes the previous batch out. A trace of a whole tree can produce far
// more text than the tree itself; no step holds more than two batches.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graph/file_graph.h"
#include "graph/interned.h"
#include "graph/scc.h"
#include "output/json_report.h"
#include "util/console.h"

namespace gyx {

// One distinct trace value that matched first-party files: its `JsonTrace`
// without the files' impacts.
struct PlannedTrace {
  std::string path;                // normalised value, ending with "/" for a directory match
  std::string kind;                // "file" or "directory"
  std::vector<std::string> files;  // the matched files, as stored, in path order
};

struct TracePlan {
  // One trace per distinct value that matched, in command-line order.
  std::vector<PlannedTrace> traced;
  // The distinct values that matched nothing, as written, in command-line order.
  std::vector<std::string> unknown_paths;
};

class TraceBuilder {
 public:
  // Prepares the lookups for `cycles`, the final cycle list of the run;
  // `sccs` is the SCC list of `graph` (the graph after exclusions) and
  // `edges` its import lines. Cycle numbers are positions in
  // `order_cycles(cycles, source_roots)`. Every argument must outlive the
  // builder.
  TraceBuilder(const CycleList& cycles, const SccList& sccs, const FileGraph& graph, const EdgeMetadata& edges,
               const std::vector<std::string>& source_roots);

  // Resolves each distinct trace value (byte-equal repeats are skipped;
  // differently written values naming one path are both traced) against the
  // graph's files. Writes "warning: trace path '{}' matched no first-party
  // files" per unmatched value (after any source-root hint) to `warnings`.
  // Fails nothing.
  TracePlan plan(const std::vector<std::string>& traces, std::ostream& warnings = console::err_stream()) const;

  // The reported cycles that `file` belongs to ("member") or reaches through
  // imports ("reachable", with the shortest chain and the import lines of
  // each hop), ordered by SCC index. A file that is no node has none. Safe to
  // call from several threads at once.
  JsonTraceFile trace_file(std::string_view file) const;

  // Whether `trace_file(file)` has at least one impact; much cheaper.
  bool impacted(std::string_view file) const;

  // Hands `emit`, on the calling thread and in the order of `files`, the
  // text that `render` makes of each file's `trace_file`. The impacts and
  // their rendering run on the worker pool a batch of files at a time, the
  // next batch while `emit` runs for the current one; the records are
  // dropped as soon as they are rendered.
  void for_each_trace_file(std::span<const std::string> files,
                           const std::function<std::string(const JsonTraceFile&)>& render,
                           const std::function<void(const std::string&)>& emit) const;

 private:
  const FileGraph& graph_;
  const EdgeMetadata& edges_;
  const std::vector<std::string>& source_roots_;
  InternedGraph interned_;
  std::vector<uint32_t> node_to_scc_;
  std::vector<uint64_t> scc_to_cycle_index_;  // 0: not a reported cycle
  std::vector<bool> scc_flags_;               // one per SCC: a reported cycle
  std::vector<bool> reaching_;                // one per node: lies in or reaches a flagged SCC
  std::vector<bool> impacting_;               // one per node: lies in or reaches a numbered flagged SCC
};

}  // namespace gyx
