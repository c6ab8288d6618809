// The JSON report (version 2) of a run, written as one pretty document and a
// newline while its records are produced.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "graph/file_graph.h"
#include "output/cycle_order.h"
#include "output/json_writer.h"
#include "output/traces.h"

namespace gyx {

// The values of the run that fill the report; every reference must outlive
// the call.
struct JsonReportInput {
  std::span<const OrderedCycle> ordered;  // the final cycles in report order
  size_t dir_ignored = 0;                 // number of cycles removed by ignore-dirs
  size_t list_ignored = 0;                // number of cycles removed by ignore entries
  const EdgeMetadata& edges;
  const std::vector<std::string>& excluded_labels;
  const std::vector<std::string>& cyclic_files;  // empty unless --show-cyclic-files
  // With --trace: the planned traces and the builder of their impacts.
  const TracePlan* trace_plan = nullptr;
  const TraceBuilder* traces = nullptr;
};

// Writes the report and a newline to `sink`: the summary counts (suppressed
// = ignore-dirs plus ignore-entry removals), one JsonCycle per final cycle in
// report order with its files' import lines and edges, the traces, the
// unknown trace values, the excluded labels and the cyclic-files texts. Each
// cycle and each traced file is produced, written and dropped in turn.
void write_json_output(const JsonReportInput& input, const JsonWriter::Sink& sink);

}  // namespace gyx
