// The JSON report (version 2) of a run: built from the run's values and
// written to standard output as one pretty document and a newline.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "graph/file_graph.h"
#include "graph/scc.h"
#include "output/json_report.h"
#include "output/traces.h"

namespace gyx {

// Fills the report: the summary counts (suppressed = ignore-dirs plus
// ignore-entry removals), one JsonCycle per final cycle in report order with
// its files' import lines and edges, the traces (empty lists without
// --trace), the excluded labels and the cyclic-files texts (empty unless
// --show-cyclic-files).
JsonReport build_json_report(const CycleList& final_cycles, size_t dir_ignored, size_t list_ignored,
                             TraceOutcome traces, std::vector<std::string> excluded_labels,
                             std::vector<std::string> cyclic_files,
                             const std::vector<std::string>& source_roots, const EdgeMetadata& edges);

// The cyclic-files set as report texts: display text with every '\' as '/'.
std::vector<std::string> cyclic_file_texts(const PathList& cyclic_file_set);

}  // namespace gyx
