// The JSON report (format version 2): the machine-readable findings of one
// run. Fields are declared in the order their keys are written; the JSON key
// of a field is its name. Texts are UTF-8, line numbers are 1-based.
//
// `JsonWriter` (json_writer.h) writes the records as text, streaming the
// long lists as they are produced, and `read_json_report` (json_reader.h)
// reads a saved copy back; both follow the layouts of json_layout.h. The
// trace records are also the in-memory form of the traces that the human
// report prints.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gyx {

// The only format version the writer produces.
inline constexpr uint32_t kJsonReportVersion = 2;

// One import step of a chain: `from` imports `to` on `lines` (sorted, unique;
// empty when no line is known).
struct JsonBranchHop {
  std::string from;
  std::string to;
  std::vector<uint32_t> lines;

  bool operator==(const JsonBranchHop&) const = default;
};

// How one reported cycle touches a traced file.
struct JsonImpactEntry {
  uint64_t cycle_index = 0;          // the cycle's `index`
  std::string relationship;          // "member" or "reachable"
  std::string entry;                 // where the chain enters the cycle
  std::vector<uint32_t> from_lines;  // lines of the first hop; written when not empty
  std::vector<JsonBranchHop> path;   // hops from the traced file to `entry`; written when not empty

  bool operator==(const JsonImpactEntry&) const = default;
};

// One matched file of a trace with the cycles that touch it.
struct JsonTraceFile {
  std::string path;
  std::vector<JsonImpactEntry> impacts;  // written when not empty

  bool operator==(const JsonTraceFile&) const = default;
};

// One distinct `--trace` value that matched first-party files.
struct JsonTrace {
  std::string path;                  // normalised value; ends with "/" for a directory match
  std::string kind;                  // "file" or "directory"
  std::vector<JsonTraceFile> files;  // in path order

  bool operator==(const JsonTrace&) const = default;
};

// The lines on which a cycle file imports one other member.
struct JsonEdge {
  std::string to;
  std::vector<uint32_t> lines;  // sorted, unique

  bool operator==(const JsonEdge&) const = default;
};

// One member file of a cycle.
struct JsonCycleFile {
  std::string path;
  std::vector<uint32_t> import_lines;  // union of the edges' lines, sorted, unique
  std::vector<JsonEdge> edges;         // one per other member imported, member order

  bool operator==(const JsonCycleFile&) const = default;
};

// One reported cycle.
struct JsonCycle {
  uint64_t index = 0;                 // 1-based position in `JsonReport::cycles`
  std::vector<std::string> packages;  // sorted by bytes, unique; empty at root level
  uint64_t size = 0;                  // number of `files`
  std::vector<JsonCycleFile> files;   // member order

  bool operator==(const JsonCycle&) const = default;
};

struct JsonSummary {
  uint64_t cycles_reported = 0;
  uint64_t cycles_suppressed = 0;

  bool operator==(const JsonSummary&) const = default;
};

// The top-level object. The four lists after `cycles` are written only when
// not empty and read as empty lists when absent.
struct JsonReport {
  uint32_t version = kJsonReportVersion;
  JsonSummary summary;
  std::vector<JsonCycle> cycles;
  std::vector<JsonTrace> traced;
  std::vector<std::string> unknown_paths;
  std::vector<std::string> excluded;
  std::vector<std::string> cyclic_files;

  bool operator==(const JsonReport&) const = default;
};

}  // namespace gyx
