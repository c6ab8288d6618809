#include "output/json_reader.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "output/json_layout.h"
#include "util/text_position.h"
#include "util/utf8.h"

namespace gyx {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Text as a JSON string literal, for messages: escaped and valid UTF-8, so
// no control character or bad byte of a hostile report reaches the terminal.
std::string json_quoted(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// ---------------------------------------------------------------------------
// Reading the text. The parser reads it once, front to back, through this
// iterator, which records how far it has got (so that every message can say
// where reading stopped) and hides numbers too large for a double: the
// parser refuses those outright, but a key the reader does not know must be
// skipped whatever its value holds. Such a number is shown to the parser as
// a zero of the same length, so positions stay true, and the reader is told
// its real text.

// One number token of the text.
struct Span {
  const char* begin = nullptr;
  const char* end = nullptr;
};

// What has been read so far; shared by the parser's copies of the iterator.
struct ReadState {
  const char* end = nullptr;       // end of the text
  const char* furthest = nullptr;  // one past the last byte read
  bool in_string = false;          // inside a string literal
  bool escaped = false;            // after a backslash inside one
  const char* examined = nullptr;  // end of the last number token looked at
  Span hidden[2];                  // the last two numbers too large for a double, newest first

  // Looks at the number token starting at `p` (outside strings) and hides it
  // when it is one the parser cannot hold.
  void examine_number(const char* p) {
    const char* q = p;
    if (q < end && *q == '-') ++q;
    const char* digits = q;
    while (q < end && is_digit(*q)) ++q;
    bool valid = q > digits && !(*digits == '0' && q - digits > 1);
    if (valid && q < end && *q == '.') {
      const char* fraction = ++q;
      while (q < end && is_digit(*q)) ++q;
      valid = q > fraction;
    }
    bool exponent_part = valid && q < end && (*q == 'e' || *q == 'E');
    if (exponent_part) {
      ++q;
      if (q < end && (*q == '+' || *q == '-')) ++q;
      const char* exponent = q;
      while (q < end && is_digit(*q)) ++q;
      valid = q > exponent;
    }
    examined = q > p ? q : p + 1;
    // Without an exponent only hundreds of digits go beyond a double.
    if (!valid || (!exponent_part && q - p < 300)) return;
    // The parser's own test: what strtod makes of the token is not finite.
    if (std::isfinite(std::strtod(std::string(p, q).c_str(), nullptr))) return;
    hidden[1] = hidden[0];
    hidden[0] = Span{p, q};
  }

  // The real text of a hidden number that ends at `token_end`, if any.
  std::optional<std::string> hidden_text(const char* token_end) const {
    for (const Span& s : hidden) {
      if (s.end == token_end && s.begin) return std::string(s.begin, s.end);
    }
    return std::nullopt;
  }
};

// With `kHides` false the iterator only counts. That reading is faster and
// serves nearly every text; the few with a number too large for a double
// are read again with `kHides` true.
template <bool kHides>
class ReadingIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  ReadingIterator() = default;
  ReadingIterator(const char* p, ReadState* state) : p_(p), state_(state) {}

  char operator*() const {
    char c = *p_;
    if constexpr (kHides) {
      if (!state_->in_string && p_ >= state_->examined && (c == '-' || is_digit(c)))
        state_->examine_number(p_);
      const Span& h = state_->hidden[0];
      if (p_ >= h.begin && p_ < h.end)
        return p_ == h.begin + 1 ? 'e' : '0';  // "0e000", a float like the original
    }
    return c;
  }
  ReadingIterator& operator++() {
    if constexpr (kHides) {
      char c = *p_;
      ReadState& s = *state_;
      if (s.escaped) {
        s.escaped = false;
      } else if (s.in_string && c == '\\') {
        s.escaped = true;
      } else if (c == '"') {
        s.in_string = !s.in_string;
      }
    }
    ++p_;
    state_->furthest = p_;
    return *this;
  }
  ReadingIterator operator++(int) {
    ReadingIterator old = *this;
    ++*this;
    return old;
  }
  bool operator==(const ReadingIterator& other) const { return p_ == other.p_; }

 private:
  const char* p_ = nullptr;
  ReadState* state_ = nullptr;
};

// "{message} at line {L} column {C}" for a stop after `consumed` bytes.
// The place is that of the last byte read, column 0 when none was.
std::string at_position(std::string_view message, std::string_view text, size_t consumed) {
  if (consumed == 0) return fmt::format("{} at line 1 column 0", message);
  TextPosition at = text_position(text, consumed - 1, ColumnUnit::Byte);
  return fmt::format("{} at line {} column {}", message, at.line, at.column);
}

// ---------------------------------------------------------------------------
// The event handler. One frame per open JSON container; a value is checked
// against what the innermost frame expects and stored in place, following
// the record layouts.

using Json = nlohmann::json;

class ReportReader {
 public:
  ReportReader(JsonReport* report, std::string_view text, const ReadState* state)
      : report_(report), text_(text), state_(state) {}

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
  bool number_float(Json::number_float_t, const std::string& token) {
    Expect e = expected();
    if (e.skip) return true;
    std::string raw = state_->hidden_text(text_.data() + number_end()).value_or(token);
    // An integer too large for 64 bits also arrives here, written as one.
    bool whole = raw.find_first_of(".eE") == std::string::npos;
    if (whole && is_integer(e.kind)) {
      return fail(fmt::format("invalid value: integer `{}`, expected {}", raw, expected_text(e)),
                  true);
    }
    return fail(
        fmt::format("invalid type: floating point `{}`, expected {}", raw, expected_text(e)), true);
  }
  bool string(std::string& value) {
    Expect e = expected();
    if (e.skip) return true;
    if (e.kind == JsonKind::String) {
      if (e.item) {
        static_cast<std::vector<std::string>*>(e.target)->push_back(std::move(value));
      } else {
        *static_cast<std::string*>(e.target) = std::move(value);
      }
      return true;
    }
    return fail_type("string " + json_quoted(value));
  }
  bool binary(Json::binary_t&) { return fail_type("binary data"); }

  bool start_object(size_t) {
    if (!enter()) return false;
    Expect e = expected();
    if (e.skip) {
      frames_.push_back(Frame{Frame::Skip});
      return true;
    }
    if (e.kind == JsonKind::Record) {
      void* target = e.item ? e.record->append(e.target) : e.target;
      frames_.push_back(Frame{Frame::Record, e.record, JsonKind::Record, target});
      return true;
    }
    return fail_type("map");
  }
  bool key(std::string& name) {
    Frame& f = frames_.back();
    if (f.type != Frame::Record) return true;
    f.key = -1;
    for (size_t i = 0; i < f.record->fields.size(); ++i) {
      if (f.record->fields[i].name != name) continue;
      uint32_t bit = 1u << i;
      if (f.seen & bit) return fail(fmt::format("duplicate field `{}`", name), false);
      f.seen |= bit;
      f.key = static_cast<int>(i);
      return true;
    }
    // A key the record does not know is skipped, but only once.
    if (!f.unknown_keys) f.unknown_keys = std::make_unique<std::unordered_set<std::string>>();
    if (!f.unknown_keys->insert(name).second) {
      std::string shown = json_quoted(name);
      return fail(
          fmt::format("duplicate field `{}`", std::string_view(shown).substr(1, shown.size() - 2)),
          false);
    }
    return true;
  }
  bool end_object() {
    Frame& f = frames_.back();
    if (f.type == Frame::Record) {
      for (size_t i = 0; i < f.record->fields.size(); ++i) {
        const JsonField& field = f.record->fields[i];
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
    JsonKind item;
    switch (e.item ? JsonKind::U32 : e.kind) {
      case JsonKind::Lines:
        item = JsonKind::U32;
        break;
      case JsonKind::Strings:
        item = JsonKind::String;
        break;
      case JsonKind::Records:
        item = JsonKind::Record;
        break;
      default:
        return fail_type("sequence");
    }
    frames_.push_back(Frame{Frame::List, e.record, item, e.target});
    return true;
  }
  bool end_array() { return leave(); }

  // Whether reading stopped at a number too large for a double.
  bool stopped_at_huge_number() const { return huge_number_; }

  bool parse_error(size_t, const std::string&, const nlohmann::detail::exception& ex) {
    if (ex.id == 406) {  // out_of_range: a number too large for a double
      huge_number_ = true;
      return fail("number too large", false);
    }
    // Keep the library's description, drop its own id and position prefix:
    // "[json.exception.parse_error.101] parse error at line 1, column 2: ...".
    std::string_view what = ex.what();
    size_t column = what.find("column ");
    size_t colon = column == std::string_view::npos ? column : what.find(": ", column);
    if (colon == std::string_view::npos) return fail("invalid JSON", false);
    what.remove_prefix(colon + 2);
    return fail(display_text(what), false);
  }

 private:
  struct Frame {
    enum Type : uint8_t { Record, List, Skip } type;
    const JsonRecordLayout* record = nullptr;  // Record: the record; List: its element record
    JsonKind item = JsonKind::Record;          // List: the kind of its elements
    void* target = nullptr;                    // Record: the record; List: the vector
    uint32_t seen = 0;                         // Record: one bit per known key met
    int key = -1;                              // Record: the current key, -1 when unknown
    // Record: the unknown keys met, made at the first one.
    std::unique_ptr<std::unordered_set<std::string>> unknown_keys;
  };

  // What the next value must be, and where it goes: a field of `kind`, or
  // with `item` an element of a list of such values.
  struct Expect {
    bool skip = false;
    JsonKind kind = JsonKind::Record;
    bool item = false;
    const JsonRecordLayout* record = nullptr;
    void* target = nullptr;
  };

  Expect expected() const {
    if (frames_.empty())
      return Expect{false, JsonKind::Record, false, &json_layout<JsonReport>(), report_};
    const Frame& f = frames_.back();
    switch (f.type) {
      case Frame::Skip:
        return Expect{true};
      case Frame::List:
        return Expect{false, f.item, true, f.record, f.target};
      case Frame::Record:
        break;
    }
    if (f.key < 0) return Expect{true};
    const JsonField& field = f.record->fields[f.key];
    return Expect{false, field.kind, false, field.record, field.in(f.target)};
  }

  static bool is_integer(JsonKind kind) { return kind == JsonKind::U32 || kind == JsonKind::U64; }

  static std::string expected_text(const Expect& e) {
    switch (e.kind) {
      case JsonKind::U32:
        return "u32";
      case JsonKind::U64:
        return "u64";
      case JsonKind::String:
        return "a string";
      case JsonKind::Lines:
      case JsonKind::Strings:
      case JsonKind::Records:
        return "a sequence";
      case JsonKind::Record:
        break;
    }
    return std::string(e.record->text);
  }

  // Stores an integer, or fails. `value` is empty for a negative number.
  bool number(const std::string& found, std::optional<uint64_t> value) {
    Expect e = expected();
    if (e.skip) return true;
    if (!is_integer(e.kind)) return fail_type(found);
    uint64_t max = e.kind == JsonKind::U64 ? std::numeric_limits<uint64_t>::max()
                                           : std::numeric_limits<uint32_t>::max();
    if (!value || *value > max) {
      return fail(fmt::format("invalid value: {}, expected {}", found, expected_text(e)), true);
    }
    if (e.item) {
      static_cast<std::vector<uint32_t>*>(e.target)->push_back(static_cast<uint32_t>(*value));
    } else if (e.kind == JsonKind::U32) {
      *static_cast<uint32_t*>(e.target) = static_cast<uint32_t>(*value);
    } else {
      *static_cast<uint64_t*>(e.target) = *value;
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
    return fail(fmt::format("invalid type: {}, expected {}", found, expected_text(e)),
                after_number);
  }

  // Bytes read up to the end of the number just met. A number is only known
  // to end when the byte after it has been read (unless the text ends), so
  // the place is moved back onto its last digit.
  size_t number_end() const {
    size_t consumed = static_cast<size_t>(state_->furthest - text_.data());
    if (consumed > 0 && !is_digit(text_[consumed - 1])) --consumed;
    return consumed;
  }

  // Records the first failure with the place where reading stopped.
  bool fail(const std::string& message, bool after_number) {
    size_t consumed =
        after_number ? number_end() : static_cast<size_t>(state_->furthest - text_.data());
    error_ = at_position(message, text_, consumed);
    return false;
  }

  JsonReport* report_;
  std::string_view text_;
  const ReadState* state_;
  std::vector<Frame> frames_;
  size_t depth_ = 0;
  std::string error_;
  bool huge_number_ = false;
};

}  // namespace

Result<JsonReport, std::string> read_json_report(std::string_view text) {
  // The parser would skip a byte-order mark; the format has none and allows
  // only white space around the value.
  if (text.starts_with("\xEF\xBB\xBF")) {
    return failure("expected value, found a byte-order mark at line 1 column 1");
  }
  JsonReport report;
  ReadState state;
  std::optional<ReportReader> reader;
  auto parse = [&]<bool kHides>() {
    report = JsonReport{};
    state = ReadState{};
    state.end = text.data() + text.size();
    state.furthest = text.data();
    state.examined = text.data();
    reader.emplace(&report, text, &state);
    ReadingIterator<kHides> first(text.data(), &state), last(state.end, &state);
    return Json::sax_parse(first, last, &*reader, nlohmann::json::input_format_t::json, true);
  };
  bool ok = parse.operator()<false>();
  if (!ok && reader->stopped_at_huge_number()) ok = parse.operator()<true>();
  if (!ok) {
    return failure(reader->error().empty() ? std::string("invalid JSON report") : reader->error());
  }
  // The parser takes a NUL byte for the end of the text; here it is one more
  // byte after the value, and anything after the value is an error.
  size_t consumed = static_cast<size_t>(state.furthest - text.data());
  if (consumed < text.size() || (consumed > 0 && text[consumed - 1] == '\0')) {
    return failure(at_position("expected end of input, found a NUL byte", text, consumed));
  }
  return report;
}

}  // namespace gyx
