// The human-readable report: the final cycles grouped by package, each file
// with the lines where it imports the other members of its cycle, and with
// --trace the impact of the cycles on the traced paths. It is meant for a
// terminal: paths and package names are shown with their control
// characters escaped (message_text), so that hostile file names cannot
// drive it; other text is shown as stored.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "graph/file_graph.h"
#include "output/cycle_order.h"
#include "output/traces.h"

namespace gyx {

// The inputs of the report; every reference must outlive the call.
struct HumanReportInput {
  std::span<const OrderedCycle> ordered;  // the final cycles in report order
  size_t dir_ignored = 0;                 // number of cycles removed by ignore-dirs
  size_t list_ignored = 0;                // number of cycles removed by ignore entries
  bool package = false;                   // --package was given
  const EdgeMetadata& edges;
};

// Writes the cycle listing to `sink` in pieces as it is produced: header,
// suppression notes, group headers and cycles.
void write_human_cycle_listing(const HumanReportInput& input,
                               const std::function<void(std::string_view)>& sink);

// Writes the "--- cycle impact ---" section of the planned traces to
// standard output, each traced file's impacts computed as they are printed.
void print_trace_section(const TraceBuilder& builder, const TracePlan& plan);

}  // namespace gyx
