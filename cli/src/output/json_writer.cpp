#include "output/json_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace gyx {
namespace {

// Text is handed to the sink once this much has gathered, between items.
constexpr size_t kFlushBytes = 64 * 1024;

}  // namespace

// The library's serializer, which holds the escaping and the replacement of
// bad UTF-8 of the strings that need either. It is the one that `json::dump`
// uses, but it writes straight into the buffer, where `dump` would return a
// new string for every value.
struct JsonWriter::Escaper {
  explicit Escaper(std::string& out)
      : serializer(nlohmann::detail::output_adapter<char>(out), ' ',
                   nlohmann::json::error_handler_t::replace) {}

  nlohmann::detail::serializer<nlohmann::json> serializer;
  nlohmann::json string = "";  // holds each string while it is written; its capacity is reused
};

JsonWriter::JsonWriter(Sink sink, size_t depth)
    : sink_(std::move(sink)),
      escaper_(std::make_unique<Escaper>(buffer_)),
      has_items_(depth, true) {}

JsonWriter::~JsonWriter() = default;

void JsonWriter::flush() {
  if (buffer_.empty()) return;
  sink_(buffer_);
  buffer_.clear();
}

void JsonWriter::element_text(std::string_view text) {
  next_item();
  flush();
  sink_(text);  // often large: handed on as it is
}

void JsonWriter::write_record(const JsonRecordLayout& layout, const void* record,
                              std::span<const StreamedList> streamed) {
  open('{');
  for (const JsonField& field : layout.fields) {
    const StreamedList* list = nullptr;
    for (const StreamedList& s : streamed) {
      if (s.key == field.name) list = &s;
    }
    if (list) {
      if (list->empty && !field.required) continue;
      key(field.name);
      open('[');
      list->produce(*this);
      close(']');
    } else {
      write_field(field, field.in(record));
    }
  }
  close('}');
}

void JsonWriter::write_field(const JsonField& field, const void* value) {
  switch (field.kind) {
    case JsonKind::U32:
      key(field.name);
      write_number(*static_cast<const uint32_t*>(value));
      return;
    case JsonKind::U64:
      key(field.name);
      write_number(*static_cast<const uint64_t*>(value));
      return;
    case JsonKind::String:
      key(field.name);
      write_string(*static_cast<const std::string*>(value));
      return;
    case JsonKind::Record:
      key(field.name);
      write_record(*field.record, value, {});
      return;
    case JsonKind::Lines: {
      const auto& lines = *static_cast<const std::vector<uint32_t>*>(value);
      if (lines.empty() && !field.required) return;
      key(field.name);
      open('[');
      for (uint32_t line : lines) {
        next_item();
        write_number(line);
      }
      close(']');
      return;
    }
    case JsonKind::Strings: {
      const auto& texts = *static_cast<const std::vector<std::string>*>(value);
      if (texts.empty() && !field.required) return;
      key(field.name);
      open('[');
      for (const std::string& text : texts) {
        next_item();
        write_string(text);
      }
      close(']');
      return;
    }
    case JsonKind::Records: {
      size_t count = field.record->size(value);
      if (count == 0 && !field.required) return;
      key(field.name);
      open('[');
      for (size_t i = 0; i < count; ++i) {
        next_item();
        write_record(*field.record, field.record->at(value, i), {});
      }
      close(']');
      return;
    }
  }
}

void JsonWriter::write_string(const std::string& s) {
  // Paths and names are nearly always printable ASCII without quotes or
  // backslashes, which the serializer would copy unchanged byte by byte.
  bool plain = std::all_of(s.begin(), s.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u < 0x80 && c != '"' && c != '\\';
  });
  if (plain) {
    buffer_.push_back('"');
    buffer_.append(s);
    buffer_.push_back('"');
    return;
  }
  escaper_->string.get_ref<std::string&>() = s;
  escaper_->serializer.dump(escaper_->string, false, false, 0);
}

void JsonWriter::write_number(uint64_t n) {
  char digits[20];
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
  if (had_items) newline();
  buffer_.push_back(bracket);
}

void JsonWriter::key(std::string_view name) {
  next_item();
  // Keys come from the layout tables: plain ASCII names that need no escape.
  buffer_.push_back('"');
  buffer_.append(name);
  buffer_.append("\": ");
}

void JsonWriter::next_item() {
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
  JsonWriter writer([&](std::string_view piece) { text.append(piece); });
  writer.value(report);
  writer.flush();
  return text;
}

}  // namespace gyx
