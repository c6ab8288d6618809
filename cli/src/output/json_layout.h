// The layout of the report's records, declared once: for every record its
// keys in written order, each bound to the member that holds its value. The
// kind of value a key holds is the member's type, so the writer, which
// walks the layout to write a record, and the reader, which walks it to
// fill one, cannot disagree with the records or with each other: a layout
// that names a member of another record or of a type no key may hold does
// not compile.
//
// A member may be a uint32_t or uint64_t (an unsigned integer of that
// width), a std::string, a record, or a std::vector of uint32_t,
// std::string or records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "output/json_report.h"

namespace gyx {

// The layout of record R: `text`, how messages name it ("struct
// JsonCycle"), and `fields`, a tuple of JsonField in written order.
// Defined below for the nine report records.
template <class R>
struct JsonRecord;

template <class T>
concept JsonRecordType = requires {
  JsonRecord<T>::fields;
};

template <class T>
inline constexpr bool kIsJsonList = false;
template <class T>
inline constexpr bool kIsJsonList<std::vector<T>> = true;

template <class T>
concept JsonScalar =
    std::is_same_v<T, uint32_t> || std::is_same_v<T, uint64_t> || std::is_same_v<T, std::string>;

template <class T>
concept JsonListElement =
    std::is_same_v<T, uint32_t> || std::is_same_v<T, std::string> || JsonRecordType<T>;

template <class T>
concept JsonValue = JsonScalar<T> || JsonRecordType<T> ||
    (kIsJsonList<T>&& JsonListElement<typename T::value_type>);

template <class MemberPointer>
struct JsonMember;
template <class R, class T>
struct JsonMember<T R::*> {
  using Record = R;
  using Value = T;
};

// One key of a record, bound to the record's member `Member`.
template <auto Member>
struct JsonField {
  using Record = typename JsonMember<decltype(Member)>::Record;
  using Value = typename JsonMember<decltype(Member)>::Value;
  static constexpr Value Record::*member = Member;

  std::string_view name;  // the JSON key
  // False for the lists that are written only when not empty and read as
  // empty lists when absent; every other key is always written and required.
  bool required = true;
};

// A key that is always written and required.
template <auto Member>
constexpr JsonField<Member> field(std::string_view name) {
  static_assert(JsonValue<typename JsonField<Member>::Value>, "no JSON kind for this member");
  return {name, true};
}

// A list written only when not empty, read as empty when absent.
template <auto Member>
constexpr JsonField<Member> list_if_not_empty(std::string_view name) {
  static_assert(kIsJsonList<typename JsonField<Member>::Value>, "only a list may be left out");
  static_assert(JsonValue<typename JsonField<Member>::Value>, "no JSON kind for this member");
  return {name, false};
}

// Calls `f` on each field of record R, in written order.
template <JsonRecordType R, class F>
constexpr void for_each_json_field(F&& f) {
  std::apply(
      [&](const auto&... fields) {
        static_assert((std::is_same_v<typename std::decay_t<decltype(fields)>::Record, R> && ...),
                      "a field of another record");
        (f(fields), ...);
      },
      JsonRecord<R>::fields);
}

// The number of fields of record R.
template <JsonRecordType R>
inline constexpr size_t kJsonFieldCount = std::tuple_size_v<decltype(JsonRecord<R>::fields)>;

template <>
struct JsonRecord<JsonBranchHop> {
  static constexpr std::string_view text = "struct JsonBranchHop";
  static constexpr std::tuple fields{
      field<&JsonBranchHop::from>("from"),
      field<&JsonBranchHop::to>("to"),
      field<&JsonBranchHop::lines>("lines"),
  };
};

template <>
struct JsonRecord<JsonImpactEntry> {
  static constexpr std::string_view text = "struct JsonImpactEntry";
  static constexpr std::tuple fields{
      field<&JsonImpactEntry::cycle_index>("cycle_index"),
      field<&JsonImpactEntry::relationship>("relationship"),
      field<&JsonImpactEntry::entry>("entry"),
      list_if_not_empty<&JsonImpactEntry::from_lines>("from_lines"),
      list_if_not_empty<&JsonImpactEntry::path>("path"),
  };
};

template <>
struct JsonRecord<JsonTraceFile> {
  static constexpr std::string_view text = "struct JsonTraceFile";
  static constexpr std::tuple fields{
      field<&JsonTraceFile::path>("path"),
      list_if_not_empty<&JsonTraceFile::impacts>("impacts"),
  };
};

template <>
struct JsonRecord<JsonTrace> {
  static constexpr std::string_view text = "struct JsonTrace";
  static constexpr std::tuple fields{
      field<&JsonTrace::path>("path"),
      field<&JsonTrace::kind>("kind"),
      field<&JsonTrace::files>("files"),
  };
};

template <>
struct JsonRecord<JsonEdge> {
  static constexpr std::string_view text = "struct JsonEdge";
  static constexpr std::tuple fields{
      field<&JsonEdge::to>("to"),
      field<&JsonEdge::lines>("lines"),
  };
};

template <>
struct JsonRecord<JsonCycleFile> {
  static constexpr std::string_view text = "struct JsonCycleFile";
  static constexpr std::tuple fields{
      field<&JsonCycleFile::path>("path"),
      field<&JsonCycleFile::import_lines>("import_lines"),
      field<&JsonCycleFile::edges>("edges"),
  };
};

template <>
struct JsonRecord<JsonCycle> {
  static constexpr std::string_view text = "struct JsonCycle";
  static constexpr std::tuple fields{
      field<&JsonCycle::index>("index"),
      field<&JsonCycle::packages>("packages"),
      field<&JsonCycle::size>("size"),
      field<&JsonCycle::files>("files"),
  };
};

template <>
struct JsonRecord<JsonSummary> {
  static constexpr std::string_view text = "struct JsonSummary";
  static constexpr std::tuple fields{
      field<&JsonSummary::cycles_reported>("cycles_reported"),
      field<&JsonSummary::cycles_suppressed>("cycles_suppressed"),
  };
};

template <>
struct JsonRecord<JsonReport> {
  static constexpr std::string_view text = "struct JsonReport";
  static constexpr std::tuple fields{
      field<&JsonReport::version>("version"),
      field<&JsonReport::summary>("summary"),
      field<&JsonReport::cycles>("cycles"),
      list_if_not_empty<&JsonReport::traced>("traced"),
      list_if_not_empty<&JsonReport::unknown_paths>("unknown_paths"),
      list_if_not_empty<&JsonReport::excluded>("excluded"),
      list_if_not_empty<&JsonReport::cyclic_files>("cyclic_files"),
  };
};

}  // namespace gyx
