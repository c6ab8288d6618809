/*
 * Writes report records in the pretty layout into a buffer that is handed to the sink in pieces.
 * `has_items_` holds one flag per open container, and its size sets the indentation: `open` pushes
 * a flag, `close` pops one, and `next_item` writes the comma and the line break before each key or
 * element. `write_record` walks a record's layout fields and writes each from the record, or from
 * its producer when `streamed` names the key; the producer calls back into `element` or
 * `element_text`.
 */
#include "output/json_writer.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output/json_string.h"

namespace gyx {
namespace {

// Text is handed to the sink once this much has gathered, between items.
constexpr size_t kFlushBytes = 64 * 1024;

}  // namespace

// The `depth` flags make `newline` indent as if that many containers were open, so text from
// json_text lines up when element_text places it that deep.
JsonWriter::JsonWriter(Sink sink, size_t depth) : sink_(std::move(sink)), has_items_(depth, true) {}

void JsonWriter::flush() {
  if (buffer_.empty()) return;
  sink_(buffer_);
  buffer_.clear();
}

void JsonWriter::element_text(std::string_view text) {
  next_item();
  // The comma and line break are in the buffer, so the buffer must reach the sink before the
  // element text does.
  flush();
  sink_(text);  // often large: handed on as it is
}

template <JsonRecordType R>
void JsonWriter::write_record(const R& record, std::span<const StreamedList> streamed) {
  open('{');
  for_each_json_field<R>([&](const auto& field) {
    const StreamedList* list = nullptr;
    for (const StreamedList& s : streamed) {
      // If a key is named twice in `streamed`, the later entry wins.
      if (s.key == field.name) list = &s;
    }
    if (!list) {
      write_field(field, record.*field.member);
    } else if (!list->empty || field.required) {
      key(field.name);
      open('[');
      list->produce(*this);
      close(']');
    }
  });
  close('}');
}

// The nine records, the only ones with a layout.
template void JsonWriter::write_record(const JsonBranchHop&, std::span<const StreamedList>);
template void JsonWriter::write_record(const JsonImpactEntry&, std::span<const StreamedList>);
template void JsonWriter::write_record(const JsonTraceFile&, std::span<const StreamedList>);
template void JsonWriter::write_record(const JsonTrace&, std::span<const StreamedList>);
template void JsonWriter::write_record(const JsonEdge&, std::span<const StreamedList>);
template void JsonWriter::write_record(const JsonCycleFile&, std::span<const StreamedList>);
template void JsonWriter::write_record(const JsonCycle&, std::span<const StreamedList>);
template void JsonWriter::write_record(const JsonSummary&, std::span<const StreamedList>);
template void JsonWriter::write_record(const JsonReport&, std::span<const StreamedList>);

template <auto Member>
void JsonWriter::write_field(const JsonField<Member>& field,
                             const typename JsonField<Member>::Value& value) {
  if constexpr (kIsJsonList<typename JsonField<Member>::Value>) {
    // Only lists can be left out; records, strings and numbers are always written.
    if (value.empty() && !field.required) return;
  }
  key(field.name);
  write_value(value);
}

template <JsonRecordType R>
void JsonWriter::write_value(const R& record) {
  write_record(record, {});
}

template <class T>
void JsonWriter::write_value(const std::vector<T>& list) {
  open('[');
  for (const T& item : list) {
    // The list starts each item here, since write_value never starts one itself.
    next_item();
    write_value(item);
  }
  close(']');
}

void JsonWriter::write_value(const std::string& s) {
  append_json_string(s, &buffer_);
}

void JsonWriter::write_value(uint64_t n) {
  char digits[20];
  // Twenty digits hold the widest uint64_t, 18446744073709551615, so to_chars has room, and its
  // end pointer bounds the append.
  buffer_.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

void JsonWriter::open(char bracket) {
  buffer_.push_back(bracket);
  has_items_.push_back(false);
}

// An empty container closes on its own line: "[]".
void JsonWriter::close(char bracket) {
  bool had_items = has_items_.back();
  has_items_.pop_back();
  // After an item the closing bracket goes on a new line, indented one level less because the pop
  // comes first. With no item it directly follows the opening bracket.
  if (had_items) newline();
  buffer_.push_back(bracket);
}

void JsonWriter::key(std::string_view name) {
  next_item();
  // Keys come from the layouts: plain ASCII names that need no escape.
  buffer_.push_back('"');
  buffer_.append(name);
  buffer_.append("\": ");
}

void JsonWriter::next_item() {
  // Flushing only at the start of an item keeps a piece from ending inside a key, string or
  // number.
  if (buffer_.size() >= kFlushBytes) flush();
  if (has_items_.back()) buffer_.push_back(',');
  has_items_.back() = true;
  newline();
}

void JsonWriter::newline() {
  buffer_.push_back('\n');
  buffer_.append(2 * has_items_.size(), ' ');
}

std::string write_json_report(const JsonReport& report) {
  std::string text;
  // The sink gathers every piece, and the last flush hands on what remains below 64 KiB.
  JsonWriter writer([&](std::string_view piece) { text.append(piece); });
  writer.value(report);
  writer.flush();
  return text;
}

}  // namespace gyx
