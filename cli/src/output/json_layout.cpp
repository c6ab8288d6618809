/*
 * Describes each report record as constant tables that code can walk without knowing the record's
 * type. Each JsonField pairs a JSON key with its value kind, a required flag, the layout of nested
 * records (null for the other kinds) and a function that finds the member inside a record passed
 * as void*. Each JsonRecordLayout adds how messages name the record and three functions for a
 * std::vector of that record: append, size and element access. The json_layout<T> specializations
 * hand out these tables, which live for the whole program.
 */
#include "output/json_layout.h"

#include <vector>

namespace gyx {
namespace {

// Member is fixed at compile time, so each field gets its own plain function. A table entry can
// therefore hold a function pointer instead of a pointer-to-member, which would be tied to one
// record type.
template <class R, auto Member>
void* slot(void* record) {
  return &(static_cast<R*>(record)->*Member);
}

// Default-constructs one more element at the end of the std::vector<R> and returns it, so a caller
// can fill it through R's slot functions. The address stays valid only until the vector grows
// again.
template <class R>
void* append(void* records) {
  return &static_cast<std::vector<R>*>(records)->emplace_back();
}

template <class R>
size_t size(const void* records) {
  return static_cast<const std::vector<R>*>(records)->size();
}

// No bounds check is made: i must be below size<R>(records).
template <class R>
const void* at(const void* records, size_t i) {
  return &(*static_cast<const std::vector<R>*>(records))[i];
}

// Nothing checks that the fields' slots were made for R, so a table that takes slots of another
// record still compiles.
template <class R, size_t N>
constexpr JsonRecordLayout describe(std::string_view text, const JsonField (&fields)[N]) {
  return JsonRecordLayout{text, fields, &append<R>, &size<R>, &at<R>};
}

using K = JsonKind;
// These names make the third entry of each field readable: a required key against an optional one.
constexpr bool kRequired = true;
constexpr bool kOptional = false;

constexpr JsonField kHopFields[] = {
    {"from", K::String, kRequired, nullptr, &slot<JsonBranchHop, &JsonBranchHop::from>},
    {"to", K::String, kRequired, nullptr, &slot<JsonBranchHop, &JsonBranchHop::to>},
    {"lines", K::Lines, kRequired, nullptr, &slot<JsonBranchHop, &JsonBranchHop::lines>},
};
// A layout must be defined before any field that points at it, so the tables run from the
// innermost record (the hop) out to the report.
constexpr JsonRecordLayout kHop = describe<JsonBranchHop>("struct JsonBranchHop", kHopFields);

// Only the two trailing lists are optional; the other three keys are required.
constexpr JsonField kImpactFields[] = {
    {"cycle_index", K::U64, kRequired, nullptr,
     &slot<JsonImpactEntry, &JsonImpactEntry::cycle_index>},
    {"relationship", K::String, kRequired, nullptr,
     &slot<JsonImpactEntry, &JsonImpactEntry::relationship>},
    {"entry", K::String, kRequired, nullptr, &slot<JsonImpactEntry, &JsonImpactEntry::entry>},
    {"from_lines", K::Lines, kOptional, nullptr,
     &slot<JsonImpactEntry, &JsonImpactEntry::from_lines>},
    {"path", K::Records, kOptional, &kHop, &slot<JsonImpactEntry, &JsonImpactEntry::path>},
};
constexpr JsonRecordLayout kImpact =
    describe<JsonImpactEntry>("struct JsonImpactEntry", kImpactFields);

constexpr JsonField kTraceFileFields[] = {
    {"path", K::String, kRequired, nullptr, &slot<JsonTraceFile, &JsonTraceFile::path>},
    {"impacts", K::Records, kOptional, &kImpact, &slot<JsonTraceFile, &JsonTraceFile::impacts>},
};
constexpr JsonRecordLayout kTraceFile =
    describe<JsonTraceFile>("struct JsonTraceFile", kTraceFileFields);

constexpr JsonField kTraceFields[] = {
    {"path", K::String, kRequired, nullptr, &slot<JsonTrace, &JsonTrace::path>},
    {"kind", K::String, kRequired, nullptr, &slot<JsonTrace, &JsonTrace::kind>},
    {"files", K::Records, kRequired, &kTraceFile, &slot<JsonTrace, &JsonTrace::files>},
};
constexpr JsonRecordLayout kTrace = describe<JsonTrace>("struct JsonTrace", kTraceFields);

constexpr JsonField kEdgeFields[] = {
    {"to", K::String, kRequired, nullptr, &slot<JsonEdge, &JsonEdge::to>},
    {"lines", K::Lines, kRequired, nullptr, &slot<JsonEdge, &JsonEdge::lines>},
};
constexpr JsonRecordLayout kEdge = describe<JsonEdge>("struct JsonEdge", kEdgeFields);

constexpr JsonField kCycleFileFields[] = {
    {"path", K::String, kRequired, nullptr, &slot<JsonCycleFile, &JsonCycleFile::path>},
    {"import_lines", K::Lines, kRequired, nullptr,
     &slot<JsonCycleFile, &JsonCycleFile::import_lines>},
    {"edges", K::Records, kRequired, &kEdge, &slot<JsonCycleFile, &JsonCycleFile::edges>},
};
constexpr JsonRecordLayout kCycleFile =
    describe<JsonCycleFile>("struct JsonCycleFile", kCycleFileFields);

constexpr JsonField kCycleFields[] = {
    {"index", K::U64, kRequired, nullptr, &slot<JsonCycle, &JsonCycle::index>},
    {"packages", K::Strings, kRequired, nullptr, &slot<JsonCycle, &JsonCycle::packages>},
    {"size", K::U64, kRequired, nullptr, &slot<JsonCycle, &JsonCycle::size>},
    {"files", K::Records, kRequired, &kCycleFile, &slot<JsonCycle, &JsonCycle::files>},
};
constexpr JsonRecordLayout kCycle = describe<JsonCycle>("struct JsonCycle", kCycleFields);

constexpr JsonField kSummaryFields[] = {
    {"cycles_reported", K::U64, kRequired, nullptr,
     &slot<JsonSummary, &JsonSummary::cycles_reported>},
    {"cycles_suppressed", K::U64, kRequired, nullptr,
     &slot<JsonSummary, &JsonSummary::cycles_suppressed>},
};
constexpr JsonRecordLayout kSummary = describe<JsonSummary>("struct JsonSummary", kSummaryFields);

// The first three keys are required. The four trailing lists, which may be empty, are optional.
constexpr JsonField kReportFields[] = {
    {"version", K::U32, kRequired, nullptr, &slot<JsonReport, &JsonReport::version>},
    {"summary", K::Record, kRequired, &kSummary, &slot<JsonReport, &JsonReport::summary>},
    {"cycles", K::Records, kRequired, &kCycle, &slot<JsonReport, &JsonReport::cycles>},
    {"traced", K::Records, kOptional, &kTrace, &slot<JsonReport, &JsonReport::traced>},
    {"unknown_paths", K::Strings, kOptional, nullptr,
     &slot<JsonReport, &JsonReport::unknown_paths>},
    {"excluded", K::Strings, kOptional, nullptr, &slot<JsonReport, &JsonReport::excluded>},
    {"cyclic_files", K::Strings, kOptional, nullptr, &slot<JsonReport, &JsonReport::cyclic_files>},
};
constexpr JsonRecordLayout kReport = describe<JsonReport>("struct JsonReport", kReportFields);

}  // namespace

// Each specialization returns a reference to a namespace-scope constant, so callers may keep the
// reference for the whole run.
template <>
const JsonRecordLayout& json_layout<JsonBranchHop>() {
  return kHop;
}
template <>
const JsonRecordLayout& json_layout<JsonImpactEntry>() {
  return kImpact;
}
template <>
const JsonRecordLayout& json_layout<JsonTraceFile>() {
  return kTraceFile;
}
template <>
const JsonRecordLayout& json_layout<JsonTrace>() {
  return kTrace;
}
template <>
const JsonRecordLayout& json_layout<JsonEdge>() {
  return kEdge;
}
template <>
const JsonRecordLayout& json_layout<JsonCycleFile>() {
  return kCycleFile;
}
template <>
const JsonRecordLayout& json_layout<JsonCycle>() {
  return kCycle;
}
template <>
const JsonRecordLayout& json_layout<JsonSummary>() {
  return kSummary;
}
template <>
const JsonRecordLayout& json_layout<JsonReport>() {
  return kReport;
}

}  // namespace gyx
