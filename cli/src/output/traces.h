// Trace building: how the reported cycles touch the files the user names
// with `--trace`. Feeds the human report's "cycle impact" section and the
// `traced` / `unknown_paths` lists of the JSON report.
//
// The work has two steps so that reports can stream: `plan` resolves the
// trace values to files (cheap, and it gathers the warnings), then the impacts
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
#include "graph/impact.h"
#include "graph/interned.h"
#include "graph/scc.h"
#include "output/cycle_order.h"
#include "output/json_report.h"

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
  // For `console::warning`, in the order they arose: per unknown path, any
  // source-root hint, then "trace path '{}' matched no first-party files".
  std::vector<std::string> warnings;
};

class TraceBuilder {
 public:
  // Prepares the lookups for `ordered`, the final cycles of the run in report
  // order (`order_cycles`: a cycle's number is its position plus one), which
  // is read only here. `sccs` is the SCC list of `graph` (the graph after
  // exclusions), `edges` its import lines and `source_roots` the roots the
  // trace values are resolved against; these must outlive the builder.
  TraceBuilder(std::span<const OrderedCycle> ordered, const SccList& sccs, const FileGraph& graph,
               const EdgeMetadata& edges, const std::vector<std::string>& source_roots);

  // Resolves each distinct trace value (byte-equal repeats are skipped;
  // differently written values naming one path are both traced) against the
  // graph's files, with the warnings of the values that matched nothing.
  // Prints nothing; fails nothing.
  TracePlan plan(const std::vector<std::string>& traces) const;

  // The reported cycles that `file` belongs to ("member") or reaches through
  // imports ("reachable", with the shortest chain and the import lines of
  // each hop), ordered by SCC index. A file that is no node has none. Safe to
  // call from several threads at once. For tests; the reports use
  // `for_each_trace_file`, which never holds all of a file's impacts.
  JsonTraceFile trace_file(std::string_view file) const;

  // Whether `trace_file(file)` has at least one impact; much cheaper.
  bool impacted(std::string_view file) const;

  // Whether some file of some trace of `plan` is `impacted`: what --strict
  // fails a traced run on.
  bool any_impacted(const TracePlan& plan) const;

  // How the text of one traced file is made in pieces, so that a file that
  // thousands of cycles touch never has all its impacts in memory at once:
  // `head`, then `impacts` for each run of its impacts in order, then `tail`.
  struct TextPieces {
    std::function<std::string(std::string_view path, size_t impact_count)> head;
    // `first`: the run begins with the file's first impact.
    std::function<std::string(std::span<const JsonImpactEntry> impacts, bool first)> impacts;
    std::function<std::string(std::string_view path, size_t impact_count)> tail;
  };

  // Hands `emit`, one call at a time and in the order of `files`, the text
  // that `render` makes of each file's `trace_file`, in pieces;
  // `starts_file` is set on the first piece of each file. The impacts are
  // found on the worker pool a group of files at a time, then their text is
  // made there (`render_in_order`) while `emit` runs for earlier pieces. A
  // piece covers a bounded run of impacts, so memory follows neither the
  // size of one file's text nor the number of threads times it.
  void for_each_trace_file(
      std::span<const std::string> files, const TextPieces& render,
      const std::function<void(const std::string& text, bool starts_file)>& emit) const;

 private:
  // One impact of a file before its paths are named.
  struct FoundImpact {
    uint64_t cycle_index;
    ReachableChain found;
  };
  std::vector<FoundImpact> found_impacts(std::string_view file) const;
  JsonImpactEntry impact_entry(const FoundImpact& impact) const;

  const FileGraph& graph_;
  const EdgeMetadata& edges_;
  const std::vector<std::string>& source_roots_;
  InternedGraph interned_;
  std::vector<uint32_t> node_to_scc_;
  std::vector<uint64_t> scc_to_cycle_index_;  // 0: not a reported cycle
  std::vector<bool> scc_flags_;               // one per SCC: a reported cycle
  std::vector<bool> reaching_;                // one per node: lies in or reaches a flagged SCC
};

// A traced file's record as `json_text` writes it `depth` levels deep (see
// `JsonWriter::element_text`), made a run of impacts at a time.
TraceBuilder::TextPieces json_trace_pieces(size_t depth);

}  // namespace gyx
