#include "main/json_output.h"

#include "output/cycle_order.h"
#include "util/utf8.h"

namespace gyx {

void write_json_output(const JsonReportInput& in, const JsonWriter::Sink& sink) {
  // The report's own fields; its lists are streamed, or copied from the input
  // (they are short).
  JsonReport head;
  head.summary.cycles_reported = in.ordered.size();
  head.summary.cycles_suppressed = in.dir_ignored + in.list_ignored;
  if (in.trace_plan) head.unknown_paths = in.trace_plan->unknown_paths;
  head.excluded = in.excluded_labels;
  head.cyclic_files = in.cyclic_files;

  auto write_cycles = [&](JsonWriter& w) {
    // The cycles' records are written apart on the worker threads, at the
    // depth they take in the document.
    const size_t depth = w.depth();
    auto render = [&](size_t i, CycleEdges& cycle_edges) {
      std::span<const std::string> members = in.ordered[i].files;
      cycle_edges.set_cycle(members);
      JsonCycle cycle{i + 1, in.ordered[i].packages, members.size(), {}};
      cycle.files.reserve(members.size());
      for (size_t k = 0; k < members.size(); ++k) {
        cycle.files.push_back(JsonCycleFile{display_text(members[k]),
                                            cycle_edges.member_import_lines(k),
                                            cycle_edges.member_file_edges(k)});
      }
      return json_text(cycle, depth);
    };
    render_cycles_in_order(in.ordered, in.edges, render,
                           [&](const std::string& text) { w.element_text(text); });
  };

  auto write_traces = [&](JsonWriter& w) {
    for (const PlannedTrace& planned : in.trace_plan->traced) {
      auto write_files = [&](JsonWriter& fw) {
        // The files' records are written apart on the worker threads, at
        // the depth they take in the document.
        const size_t depth = fw.depth();
        in.traces->for_each_trace_file(planned.files, json_trace_pieces(depth),
                                       [&](const std::string& text, bool starts) {
                                         // The writer has handed on all it holds when a file's
                                         // first piece came, so the rest of the file goes straight
                                         // to the sink.
                                         if (starts) {
                                           fw.element_text(text);
                                         } else {
                                           sink(text);
                                         }
                                       });
      };
      const JsonWriter::StreamedList files[] = {{"files", planned.files.empty(), write_files}};
      w.element(JsonTrace{planned.path, planned.kind, {}}, files);
    }
  };

  bool traced = in.trace_plan && !in.trace_plan->traced.empty();
  const JsonWriter::StreamedList lists[] = {{"cycles", in.ordered.empty(), write_cycles},
                                            {"traced", !traced, write_traces}};
  JsonWriter writer(sink);
  writer.value(head, lists);
  writer.flush();
  sink("\n");
}

}  // namespace gyx
