#include "main/json_output.h"

#include <algorithm>

#include "util/utf8.h"
#include "output/cycle_order.h"

namespace gyx {

JsonReport build_json_report(const CycleList& final_cycles, size_t dir_ignored, size_t list_ignored,
                             TraceOutcome traces, std::vector<std::string> excluded_labels,
                             std::vector<std::string> cyclic_files,
                             const std::vector<std::string>& source_roots, const EdgeMetadata& edges) {
  JsonReport report;
  report.summary.cycles_reported = final_cycles.size();
  report.summary.cycles_suppressed = dir_ignored + list_ignored;
  std::vector<OrderedCycle> ordered = order_cycles(final_cycles, source_roots);
  report.cycles.reserve(ordered.size());
  for (size_t i = 0; i < ordered.size(); ++i) {
    std::span<const std::string> members = ordered[i].files;
    JsonCycle cycle;
    cycle.index = i + 1;
    cycle.packages = ordered[i].packages;
    cycle.size = members.size();
    for (const std::string& file : members) {
      cycle.files.push_back(JsonCycleFile{display_text(file), collect_import_lines(file, members, edges),
                                          cycle_file_edges(file, members, edges)});
    }
    report.cycles.push_back(std::move(cycle));
  }
  report.traced = std::move(traces.traced);
  report.unknown_paths = std::move(traces.unknown_paths);
  report.excluded = std::move(excluded_labels);
  report.cyclic_files = std::move(cyclic_files);
  return report;
}

std::vector<std::string> cyclic_file_texts(const PathList& cyclic_file_set) {
  std::vector<std::string> texts;
  texts.reserve(cyclic_file_set.size());
  for (const std::string& path : cyclic_file_set) {
    std::string text = display_text(path);
    std::replace(text.begin(), text.end(), '\\', '/');
    texts.push_back(std::move(text));
  }
  return texts;
}

}  // namespace gyx
