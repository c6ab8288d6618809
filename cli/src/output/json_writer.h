// Writes report records as text in the report's pretty layout: one key or
// element per line, two blanks of indentation per level, "[]" for an empty
// list, keys in the order of the record's layout (json_layout.h), the lists
// that are optional left out when empty. Strings are written as
// append_json_string (json_string.h) writes them: JSON escapes for '"', '\'
// and control characters, every other character as its UTF-8 bytes, and a
// byte sequence that is not valid UTF-8 as U+FFFD, so the document always
// reads back.
//
// The writer streams: text goes to its sink in pieces as records are written,
// and a list can be filled while its record is being written, so a report is
// never held whole in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output/json_layout.h"
#include "output/json_report.h"

namespace gyx {

class JsonWriter {
 public:
  // Receives the text in order, in pieces of a few tens of kilobytes.
  using Sink = std::function<void(std::string_view)>;

  // A list key of a record whose elements are produced while the record is
  // written, instead of being taken from the record.
  struct StreamedList {
    std::string_view key;  // the list's key in the record's layout
    bool empty;  // whether `produce` writes no element (an empty optional list is left out)
    std::function<void(JsonWriter&)> produce;  // writes the elements with `element`
  };

  // `depth` is the nesting depth of the place the text goes to: 0 for a
  // whole document, more for a record written apart (see `json_text`).
  explicit JsonWriter(Sink sink, size_t depth = 0);
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  // Writes `record` as the value at the current place: the whole document,
  // or (through `element`) one element of a streamed list. The keys named
  // in `streamed` are written from their producers; the record's own values
  // for them are not read.
  template <JsonRecordType R>
  void value(const R& record, std::span<const StreamedList> streamed = {}) {
    write_record(record, streamed);
  }

  // Writes `record` as the next element of the streamed list being produced.
  template <JsonRecordType R>
  void element(const R& record, std::span<const StreamedList> streamed = {}) {
    next_item();
    value(record, streamed);
  }

  // Writes `text`, a record written apart at this writer's `depth()` by
  // `json_text`, as the next element of the streamed list being produced.
  void element_text(std::string_view text);

  // How deeply the current place is nested: inside a streamed list of a
  // whole document, the depth its elements are written at.
  size_t depth() const { return has_items_.size(); }

  // Hands all text written so far to the sink. Call once the document is
  // complete; the writer adds no newline after it.
  void flush();

 private:
  // Defined for the nine report records only (in json_writer.cpp).
  template <JsonRecordType R>
  void write_record(const R& record, std::span<const StreamedList> streamed);
  template <auto Member>
  void write_field(const JsonField<Member>& field, const typename JsonField<Member>::Value& value);
  template <JsonRecordType R>
  void write_value(const R& record);
  template <class T>
  void write_value(const std::vector<T>& list);
  void write_value(const std::string& s);
  void write_value(uint64_t n);
  void open(char bracket);
  void close(char bracket);
  void key(std::string_view name);
  void next_item();
  void newline();

  Sink sink_;
  std::string buffer_;           // text not yet handed to the sink
  std::vector<bool> has_items_;  // one per open container: whether it holds an item yet
};

// The whole text of `report`, from "{" to the closing "}" with no newline
// after it. Cannot fail.
std::string write_json_report(const JsonReport& report);

// The text of `record` as an element written `depth` levels deep (see
// `JsonWriter::element_text`). Lets worker threads write list elements that
// one thread then puts in place.
template <JsonRecordType R>
std::string json_text(const R& record, size_t depth) {
  std::string text;
  JsonWriter writer([&](std::string_view piece) { text.append(piece); }, depth);
  writer.value(record);
  writer.flush();
  return text;
}

}  // namespace gyx
