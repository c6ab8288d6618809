#include "output/json_reader.h"

#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "output/json_string.h"

namespace gyx {
namespace {

// ---------------------------------------------------------------------------
// Record layout tables: for every record the keys in declaration order, the
// kind of value each holds and where it lives, so that one event-driven
// reader fills all nine records.

enum class Kind : uint8_t {
  U32,         // a field of 32 bits
  U64,         // a field of 64 bits
  String,      // a string field
  Record,      // a nested record
  Lines,       // list of 32-bit integers
  Strings,     // list of strings
  Records,     // list of records
  LineItem,    // an element of a Lines list
  StringItem,  // an element of a Strings list
  RecordItem,  // an element of a Records list
};

struct RecordDesc;

struct FieldDesc {
  std::string_view name;
  Kind kind;
  bool required;                 // false: an absent key reads as an empty list
  const RecordDesc* record;      // for Record and Records
  void* (*slot)(void* record);  // address of the field inside a record
};

struct RecordDesc {
  std::string_view text;  // how type errors name the record
  const FieldDesc* fields;
  size_t count;
  void* (*append)(void* vector);  // appends a default record to a vector of them
};

template <class R, auto Member>
void* slot(void* record) {
  return &(static_cast<R*>(record)->*Member);
}

template <class R>
void* append(void* vector) {
  return &static_cast<std::vector<R>*>(vector)->emplace_back();
}

template <class R, size_t N>
constexpr RecordDesc describe(std::string_view text, const FieldDesc (&fields)[N]) {
  return RecordDesc{text, fields, N, &append<R>};
}

constexpr FieldDesc kHopFields[] = {
    {"from", Kind::String, true, nullptr, &slot<JsonBranchHop, &JsonBranchHop::from>},
    {"to", Kind::String, true, nullptr, &slot<JsonBranchHop, &JsonBranchHop::to>},
    {"lines", Kind::Lines, true, nullptr, &slot<JsonBranchHop, &JsonBranchHop::lines>},
};
constexpr RecordDesc kHop = describe<JsonBranchHop>("struct JsonBranchHop", kHopFields);

constexpr FieldDesc kImpactFields[] = {
    {"cycle_index", Kind::U64, true, nullptr, &slot<JsonImpactEntry, &JsonImpactEntry::cycle_index>},
    {"relationship", Kind::String, true, nullptr,
     &slot<JsonImpactEntry, &JsonImpactEntry::relationship>},
    {"entry", Kind::String, true, nullptr, &slot<JsonImpactEntry, &JsonImpactEntry::entry>},
    {"from_lines", Kind::Lines, false, nullptr, &slot<JsonImpactEntry, &JsonImpactEntry::from_lines>},
    {"path", Kind::Records, false, &kHop, &slot<JsonImpactEntry, &JsonImpactEntry::path>},
};
constexpr RecordDesc kImpact = describe<JsonImpactEntry>("struct JsonImpactEntry", kImpactFields);

constexpr FieldDesc kTraceFileFields[] = {
    {"path", Kind::String, true, nullptr, &slot<JsonTraceFile, &JsonTraceFile::path>},
    {"impacts", Kind::Records, false, &kImpact, &slot<JsonTraceFile, &JsonTraceFile::impacts>},
};
constexpr RecordDesc kTraceFile = describe<JsonTraceFile>("struct JsonTraceFile", kTraceFileFields);

constexpr FieldDesc kTraceFields[] = {
    {"path", Kind::String, true, nullptr, &slot<JsonTrace, &JsonTrace::path>},
    {"kind", Kind::String, true, nullptr, &slot<JsonTrace, &JsonTrace::kind>},
    {"files", Kind::Records, true, &kTraceFile, &slot<JsonTrace, &JsonTrace::files>},
};
constexpr RecordDesc kTrace = describe<JsonTrace>("struct JsonTrace", kTraceFields);

constexpr FieldDesc kEdgeFields[] = {
    {"to", Kind::String, true, nullptr, &slot<JsonEdge, &JsonEdge::to>},
    {"lines", Kind::Lines, true, nullptr, &slot<JsonEdge, &JsonEdge::lines>},
};
constexpr RecordDesc kEdge = describe<JsonEdge>("struct JsonEdge", kEdgeFields);

constexpr FieldDesc kCycleFileFields[] = {
    {"path", Kind::String, true, nullptr, &slot<JsonCycleFile, &JsonCycleFile::path>},
    {"import_lines", Kind::Lines, true, nullptr, &slot<JsonCycleFile, &JsonCycleFile::import_lines>},
    {"edges", Kind::Records, true, &kEdge, &slot<JsonCycleFile, &JsonCycleFile::edges>},
};
constexpr RecordDesc kCycleFile = describe<JsonCycleFile>("struct JsonCycleFile", kCycleFileFields);

constexpr FieldDesc kCycleFields[] = {
    {"index", Kind::U64, true, nullptr, &slot<JsonCycle, &JsonCycle::index>},
    {"packages", Kind::Strings, true, nullptr, &slot<JsonCycle, &JsonCycle::packages>},
    {"size", Kind::U64, true, nullptr, &slot<JsonCycle, &JsonCycle::size>},
    {"files", Kind::Records, true, &kCycleFile, &slot<JsonCycle, &JsonCycle::files>},
};
constexpr RecordDesc kCycle = describe<JsonCycle>("struct JsonCycle", kCycleFields);

constexpr FieldDesc kSummaryFields[] = {
    {"cycles_reported", Kind::U64, true, nullptr, &slot<JsonSummary, &JsonSummary::cycles_reported>},
    {"cycles_suppressed", Kind::U64, true, nullptr,
     &slot<JsonSummary, &JsonSummary::cycles_suppressed>},
};
constexpr RecordDesc kSummary = describe<JsonSummary>("struct JsonSummary", kSummaryFields);

constexpr FieldDesc kReportFields[] = {
    {"version", Kind::U32, true, nullptr, &slot<JsonReport, &JsonReport::version>},
    {"summary", Kind::Record, true, &kSummary, &slot<JsonReport, &JsonReport::summary>},
    {"cycles", Kind::Records, true, &kCycle, &slot<JsonReport, &JsonReport::cycles>},
    {"traced", Kind::Records, false, &kTrace, &slot<JsonReport, &JsonReport::traced>},
    {"unknown_paths", Kind::Strings, false, nullptr, &slot<JsonReport, &JsonReport::unknown_paths>},
    {"excluded", Kind::Strings, false, nullptr, &slot<JsonReport, &JsonReport::excluded>},
    {"cyclic_files", Kind::Strings, false, nullptr, &slot<JsonReport, &JsonReport::cyclic_files>},
};
constexpr RecordDesc kReport = describe<JsonReport>("struct JsonReport", kReportFields);

// ---------------------------------------------------------------------------
// Position tracking: the parser reads the text through this iterator, which
// records how far it has got, so that every message can say where reading
// stopped.

class CountingIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator() = default;
  CountingIterator(const char* p, const char** furthest) : p_(p), furthest_(furthest) {}

  reference operator*() const { return *p_; }
  CountingIterator& operator++() {
    ++p_;
    *furthest_ = p_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator old = *this;
    ++*this;
    return old;
  }
  bool operator==(const CountingIterator& other) const { return p_ == other.p_; }

 private:
  const char* p_ = nullptr;
  const char** furthest_ = nullptr;
};

// ---------------------------------------------------------------------------
// The event handler. One frame per open JSON container; a value is checked
// against what the innermost frame expects and stored in place.

using Json = nlohmann::json;

class ReportReader {
 public:
  ReportReader(JsonReport* report, std::string_view text, const char* const* furthest)
      : report_(report), text_(text), furthest_(furthest) {}

  const std::string& error() const { return error_; }

  // nlohmann's SAX interface. Returning false stops the parse.
  bool null() { return fail_type("null"); }
  bool boolean(bool value) { return fail_type(fmt::format("boolean `{}`", value)); }
  bool number_integer(Json::number_integer_t value) {
    // Only negative values arrive here ("-0" is the exception).
    if (value >= 0) return number_unsigned(static_cast<uint64_t>(value));
    return number(fmt::format("integer `{}`", value), std::nullopt);
  }
  bool number_unsigned(Json::number_unsigned_t value) {
    return number(fmt::format("integer `{}`", value), value);
  }
  bool number_float(Json::number_float_t, const std::string& raw) {
    // An integer too large for 64 bits also arrives here, written as one.
    bool whole = raw.find_first_of(".eE") == std::string::npos;
    Expect e = expected();
    if (e.skip) return true;
    if (whole && is_integer(e.kind)) {
      return fail(fmt::format("invalid value: integer `{}`, expected {}", raw, expected_text(e)), true);
    }
    return fail(fmt::format("invalid type: floating point `{}`, expected {}", raw, expected_text(e)),
                true);
  }
  bool string(std::string& value) {
    Expect e = expected();
    if (e.skip) return true;
    if (e.kind == Kind::String) {
      *static_cast<std::string*>(e.target) = std::move(value);
      return true;
    }
    if (e.kind == Kind::StringItem) {
      static_cast<std::vector<std::string>*>(e.target)->push_back(std::move(value));
      return true;
    }
    std::string found = "string ";
    append_json_string(found, value);
    return fail_type(found);
  }
  bool binary(Json::binary_t&) { return fail_type("binary data"); }

  bool start_object(size_t) {
    if (!enter()) return false;
    Expect e = expected();
    if (e.skip) {
      frames_.push_back(Frame{Frame::Skip});
      return true;
    }
    if (e.kind == Kind::Record || e.kind == Kind::RecordItem) {
      void* target = e.kind == Kind::Record ? e.target : e.record->append(e.target);
      frames_.push_back(Frame{Frame::Record, e.record, Kind::Record, target});
      return true;
    }
    return fail_type("map");
  }
  bool key(std::string& name) {
    Frame& f = frames_.back();
    if (f.type != Frame::Record) return true;
    f.key = -1;
    for (size_t i = 0; i < f.record->count; ++i) {
      if (f.record->fields[i].name != name) continue;
      uint32_t bit = 1u << i;
      if (f.seen & bit) return fail(fmt::format("duplicate field `{}`", name), false);
      f.seen |= bit;
      f.key = static_cast<int>(i);
      break;
    }
    return true;
  }
  bool end_object() {
    Frame& f = frames_.back();
    if (f.type == Frame::Record) {
      for (size_t i = 0; i < f.record->count; ++i) {
        const FieldDesc& field = f.record->fields[i];
        if (field.required && !(f.seen & (1u << i))) {
          return fail(fmt::format("missing field `{}`", field.name), false);
        }
      }
    }
    return leave();
  }
  bool start_array(size_t) {
    if (!enter()) return false;
    Expect e = expected();
    if (e.skip) {
      frames_.push_back(Frame{Frame::Skip});
      return true;
    }
    Kind item;
    switch (e.kind) {
      case Kind::Lines: item = Kind::LineItem; break;
      case Kind::Strings: item = Kind::StringItem; break;
      case Kind::Records: item = Kind::RecordItem; break;
      default: return fail_type("sequence");
    }
    frames_.push_back(Frame{Frame::List, e.record, item, e.target});
    return true;
  }
  bool end_array() { return leave(); }

  bool parse_error(size_t, const std::string&, const nlohmann::detail::exception& ex) {
    // Keep the library's description, drop its own id and position prefix:
    // "[json.exception.parse_error.101] parse error at line 1, column 2: ...".
    std::string_view what = ex.what();
    size_t column = what.find("column ");
    size_t colon = column == std::string_view::npos ? column : what.find(": ", column);
    if (colon != std::string_view::npos) what.remove_prefix(colon + 2);
    return fail(utf8_lossy(what), false);
  }

 private:
  struct Frame {
    enum Type : uint8_t { Record, List, Skip } type;
    const RecordDesc* record = nullptr;  // Record: the record; List: its element record
    Kind item = Kind::Record;            // List: the kind of its elements
    void* target = nullptr;              // Record: the record; List: the vector
    uint32_t seen = 0;                   // Record: one bit per key met
    int key = -1;                        // Record: the current key, -1 when unknown
  };

  // What the next value must be, and where it goes.
  struct Expect {
    bool skip = false;
    Kind kind = Kind::Record;
    const RecordDesc* record = nullptr;
    void* target = nullptr;
  };

  Expect expected() const {
    if (frames_.empty()) return Expect{false, Kind::Record, &kReport, report_};
    const Frame& f = frames_.back();
    switch (f.type) {
      case Frame::Skip:
        return Expect{true};
      case Frame::List:
        return Expect{false, f.item, f.record, f.target};
      case Frame::Record:
        break;
    }
    if (f.key < 0) return Expect{true};
    const FieldDesc& field = f.record->fields[f.key];
    return Expect{false, field.kind, field.record, field.slot(f.target)};
  }

  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  static bool is_integer(Kind kind) {
    return kind == Kind::U32 || kind == Kind::U64 || kind == Kind::LineItem;
  }

  static std::string expected_text(const Expect& e) {
    switch (e.kind) {
      case Kind::U32:
      case Kind::LineItem: return "u32";
      case Kind::U64: return "u64";
      case Kind::String:
      case Kind::StringItem: return "a string";
      case Kind::Lines:
      case Kind::Strings:
      case Kind::Records: return "a sequence";
      case Kind::Record:
      case Kind::RecordItem: break;
    }
    return std::string(e.record->text);
  }

  // Stores an integer, or fails. `value` is empty for a negative number.
  bool number(const std::string& found, std::optional<uint64_t> value) {
    Expect e = expected();
    if (e.skip) return true;
    if (!is_integer(e.kind)) return fail_type(found);
    uint64_t max = e.kind == Kind::U64 ? std::numeric_limits<uint64_t>::max()
                                       : std::numeric_limits<uint32_t>::max();
    if (!value || *value > max) {
      return fail(fmt::format("invalid value: {}, expected {}", found, expected_text(e)), true);
    }
    switch (e.kind) {
      case Kind::U32: *static_cast<uint32_t*>(e.target) = static_cast<uint32_t>(*value); break;
      case Kind::U64: *static_cast<uint64_t*>(e.target) = *value; break;
      default:
        static_cast<std::vector<uint32_t>*>(e.target)->push_back(static_cast<uint32_t>(*value));
    }
    return true;
  }

  bool enter() {
    if (++depth_ > kJsonMaxDepth) {
      return fail(fmt::format("nesting deeper than {} levels", kJsonMaxDepth), false);
    }
    return true;
  }
  bool leave() {
    --depth_;
    frames_.pop_back();
    return true;
  }

  // Fails with a wrong-type message for the value just met, unless the
  // value is being skipped.
  bool fail_type(const std::string& found) {
    Expect e = expected();
    if (e.skip) return true;
    bool after_number = found.starts_with("integer") || found.starts_with("floating");
    return fail(fmt::format("invalid type: {}, expected {}", found, expected_text(e)), after_number);
  }

  // Records the first failure with the place where reading stopped. A
  // number is only known to end when the byte after it has been read (unless
  // the text ends), so the place is moved back onto its last digit.
  bool fail(const std::string& message, bool after_number) {
    size_t consumed = static_cast<size_t>(*furthest_ - text_.data());
    if (after_number && consumed > 0 && !is_digit(text_[consumed - 1])) --consumed;
    size_t line = 1, line_start = 0;
    for (size_t i = 0; i + 1 < consumed; ++i) {
      if (text_[i] == '\n') {
        ++line;
        line_start = i + 1;
      }
    }
    size_t column = consumed == 0 ? 0 : consumed - line_start;
    error_ = fmt::format("{} at line {} column {}", message, line, column);
    return false;
  }

  JsonReport* report_;
  std::string_view text_;
  const char* const* furthest_;
  std::vector<Frame> frames_;
  size_t depth_ = 0;
  std::string error_;
};

}  // namespace

std::optional<JsonReport> read_json_report(std::string_view text, std::string* error) {
  // The parser would skip a byte-order mark; the format has none and allows
  // only white space around the value.
  if (text.starts_with("\xEF\xBB\xBF")) {
    *error = "expected value, found a byte-order mark at line 1 column 1";
    return std::nullopt;
  }
  JsonReport report;
  const char* furthest = text.data();
  ReportReader reader(&report, text, &furthest);
  CountingIterator first(text.data(), &furthest), last(text.data() + text.size(), &furthest);
  bool ok = Json::sax_parse(first, last, &reader, nlohmann::json::input_format_t::json, true);
  if (!ok) {
    *error = reader.error().empty() ? std::string("invalid JSON report") : reader.error();
    return std::nullopt;
  }
  return report;
}

}  // namespace gyx
