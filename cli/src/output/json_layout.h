// The layout of the report's records, declared once: for every record its
// keys in written order, the kind of value each key holds and where that
// value lives in the record. The writer walks it to write a record and the
// reader to fill one, so the two cannot disagree about a key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "output/json_report.h"

namespace gyx {

enum class JsonKind : uint8_t {
  U32,      // an unsigned 32-bit integer
  U64,      // an unsigned 64-bit integer
  String,   // a string
  Record,   // a nested record
  Lines,    // a list of unsigned 32-bit integers
  Strings,  // a list of strings
  Records,  // a list of records
};

struct JsonRecordLayout;

struct JsonField {
  std::string_view name;  // the JSON key
  JsonKind kind;
  // false for the lists that are written only when not empty and read as
  // empty lists when absent; every other key is always written and required.
  bool required;
  const JsonRecordLayout* record;  // Record and Records: the nested record's layout
  void* (*slot)(void* record);     // the field's address inside a record

  // The field inside `owner`, a record of the layout that holds this field.
  void* in(void* owner) const { return slot(owner); }
  const void* in(const void* owner) const { return slot(const_cast<void*>(owner)); }
};

struct JsonRecordLayout {
  std::string_view text;  // how messages name the record: "struct JsonCycle"
  std::span<const JsonField> fields;
  // On a std::vector of the record: appends a default record, returns it.
  void* (*append)(void* records);
  // On a std::vector of the record: its size and its i-th element.
  size_t (*size)(const void* records);
  const void* (*at)(const void* records, size_t i);
};

// The layout of record type R; defined for the nine report records.
template <class R>
const JsonRecordLayout& json_layout();
template <>
const JsonRecordLayout& json_layout<JsonBranchHop>();
template <>
const JsonRecordLayout& json_layout<JsonImpactEntry>();
template <>
const JsonRecordLayout& json_layout<JsonTraceFile>();
template <>
const JsonRecordLayout& json_layout<JsonTrace>();
template <>
const JsonRecordLayout& json_layout<JsonEdge>();
template <>
const JsonRecordLayout& json_layout<JsonCycleFile>();
template <>
const JsonRecordLayout& json_layout<JsonCycle>();
template <>
const JsonRecordLayout& json_layout<JsonSummary>();
template <>
const JsonRecordLayout& json_layout<JsonReport>();

}  // namespace gyx
