#include "output/json_writer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output/json_string.h"

namespace gyx {
namespace {

// Emits the pretty layout. Each container remembers whether it has written
// an item yet, which decides the "," before the next one and whether the
// closing bracket goes on a line of its own ("[]" for an empty list).
class PrettyWriter {
 public:
  explicit PrettyWriter(std::string& out) : out_(out) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }

  // Starts an object member: separator, line break, indentation and the key.
  void key(std::string_view name) {
    item();
    append_json_string(out_, name);
    out_.append(": ");
  }
  // Starts an array element.
  void element() { item(); }

  void string(std::string_view s) { append_json_string(out_, s); }
  void number(uint64_t n) { out_.append(std::to_string(n)); }

 private:
  void open(char bracket) {
    out_.push_back(bracket);
    has_items_.push_back(false);
  }
  void close(char bracket) {
    bool had_items = has_items_.back();
    has_items_.pop_back();
    if (had_items) newline();
    out_.push_back(bracket);
  }
  void item() {
    if (has_items_.back()) out_.push_back(',');
    has_items_.back() = true;
    newline();
  }
  void newline() {
    out_.push_back('\n');
    out_.append(2 * has_items_.size(), ' ');
  }

  std::string& out_;
  std::vector<bool> has_items_;  // one per open container
};

void write_lines(PrettyWriter& w, const std::vector<uint32_t>& lines) {
  w.begin_array();
  for (uint32_t line : lines) {
    w.element();
    w.number(line);
  }
  w.end_array();
}

void write_strings(PrettyWriter& w, const std::vector<std::string>& texts) {
  w.begin_array();
  for (const std::string& text : texts) {
    w.element();
    w.string(text);
  }
  w.end_array();
}

template <class Record, class WriteOne>
void write_records(PrettyWriter& w, const std::vector<Record>& records, WriteOne write_one) {
  w.begin_array();
  for (const Record& record : records) {
    w.element();
    write_one(w, record);
  }
  w.end_array();
}

void write_hop(PrettyWriter& w, const JsonBranchHop& hop) {
  w.begin_object();
  w.key("from");
  w.string(hop.from);
  w.key("to");
  w.string(hop.to);
  w.key("lines");
  write_lines(w, hop.lines);
  w.end_object();
}

void write_impact(PrettyWriter& w, const JsonImpactEntry& impact) {
  w.begin_object();
  w.key("cycle_index");
  w.number(impact.cycle_index);
  w.key("relationship");
  w.string(impact.relationship);
  w.key("entry");
  w.string(impact.entry);
  if (!impact.from_lines.empty()) {
    w.key("from_lines");
    write_lines(w, impact.from_lines);
  }
  if (!impact.path.empty()) {
    w.key("path");
    write_records(w, impact.path, write_hop);
  }
  w.end_object();
}

void write_trace_file(PrettyWriter& w, const JsonTraceFile& file) {
  w.begin_object();
  w.key("path");
  w.string(file.path);
  if (!file.impacts.empty()) {
    w.key("impacts");
    write_records(w, file.impacts, write_impact);
  }
  w.end_object();
}

void write_trace(PrettyWriter& w, const JsonTrace& trace) {
  w.begin_object();
  w.key("path");
  w.string(trace.path);
  w.key("kind");
  w.string(trace.kind);
  w.key("files");
  write_records(w, trace.files, write_trace_file);
  w.end_object();
}

void write_edge(PrettyWriter& w, const JsonEdge& edge) {
  w.begin_object();
  w.key("to");
  w.string(edge.to);
  w.key("lines");
  write_lines(w, edge.lines);
  w.end_object();
}

void write_cycle_file(PrettyWriter& w, const JsonCycleFile& file) {
  w.begin_object();
  w.key("path");
  w.string(file.path);
  w.key("import_lines");
  write_lines(w, file.import_lines);
  w.key("edges");
  write_records(w, file.edges, write_edge);
  w.end_object();
}

void write_cycle(PrettyWriter& w, const JsonCycle& cycle) {
  w.begin_object();
  w.key("index");
  w.number(cycle.index);
  w.key("packages");
  write_strings(w, cycle.packages);
  w.key("size");
  w.number(cycle.size);
  w.key("files");
  write_records(w, cycle.files, write_cycle_file);
  w.end_object();
}

}  // namespace

std::string write_json_report(const JsonReport& report) {
  std::string out;
  out.reserve(128);
  PrettyWriter w(out);
  w.begin_object();
  w.key("version");
  w.number(report.version);
  w.key("summary");
  w.begin_object();
  w.key("cycles_reported");
  w.number(report.summary.cycles_reported);
  w.key("cycles_suppressed");
  w.number(report.summary.cycles_suppressed);
  w.end_object();
  w.key("cycles");
  write_records(w, report.cycles, write_cycle);
  if (!report.traced.empty()) {
    w.key("traced");
    write_records(w, report.traced, write_trace);
  }
  if (!report.unknown_paths.empty()) {
    w.key("unknown_paths");
    write_strings(w, report.unknown_paths);
  }
  if (!report.excluded.empty()) {
    w.key("excluded");
    write_strings(w, report.excluded);
  }
  if (!report.cyclic_files.empty()) {
    w.key("cyclic_files");
    write_strings(w, report.cyclic_files);
  }
  w.end_object();
  return out;
}

}  // namespace gyx
