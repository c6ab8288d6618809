#include "output/json_reader.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "output/json_layout.h"
#include "output/json_string.h"
#include "output/json_tokenizer.h"
#include "util/text_position.h"
#include "util/utf8.h"

namespace gyx {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// "{message} at line {L} column {C}" for a stop after `consumed` bytes: the
// place of the last byte read, column 0 when none was.
std::string at_position(std::string_view message, std::string_view text, size_t consumed) {
  if (consumed == 0) return fmt::format("{} at line 1 column 0", message);
  TextPosition at = text_position(text, consumed - 1, ColumnUnit::Byte);
  return fmt::format("{} at line {} column {}", message, at.line, at.column);
}

// ---------------------------------------------------------------------------
// Where a value goes: a member of a record, or the next element of a list
// (`Element`), or nowhere (`Skipped`, inside a key the reader does not
// know). One alternative per type a member of a report record may have, so
// a layout with a member of another type does not compile.

struct Skipped {};

template <class T>
struct Element {
  std::vector<T>* list;
};

template <class... Records>
struct Places {
  using Value = std::variant<Skipped, uint32_t*, uint64_t*, std::string*, std::vector<uint32_t>*,
                             std::vector<std::string>*, Element<uint32_t>, Element<std::string>,
                             Records*..., std::vector<Records>*..., Element<Records>...>;
  using Record = std::variant<Records*...>;
  using List =
      std::variant<std::vector<uint32_t>*, std::vector<std::string>*, std::vector<Records>*...>;
};
using ReportPlaces = Places<JsonReport, JsonSummary, JsonCycle, JsonCycleFile, JsonEdge, JsonTrace,
                            JsonTraceFile, JsonImpactEntry, JsonBranchHop>;
using Place = ReportPlaces::Value;

template <class>
inline constexpr bool kIsInteger = false;
template <>
inline constexpr bool kIsInteger<uint32_t*> = true;
template <>
inline constexpr bool kIsInteger<uint64_t*> = true;
template <>
inline constexpr bool kIsInteger<Element<uint32_t>> = true;

template <class>
inline constexpr bool kIsRecordElement = false;
template <JsonRecordType R>
inline constexpr bool kIsRecordElement<Element<R>> = true;

// How messages name what a place takes.
struct ExpectedText {
  std::string operator()(Skipped) const { return {}; }
  std::string operator()(uint32_t*) const { return "u32"; }
  std::string operator()(Element<uint32_t>) const { return "u32"; }
  std::string operator()(uint64_t*) const { return "u64"; }
  std::string operator()(std::string*) const { return "a string"; }
  std::string operator()(Element<std::string>) const { return "a string"; }
  template <class T>
  std::string operator()(std::vector<T>*) const {
    return "a sequence";
  }
  template <JsonRecordType R>
  std::string operator()(R*) const {
    return std::string(JsonRecord<R>::text);
  }
  template <JsonRecordType R>
  std::string operator()(Element<R>) const {
    return std::string(JsonRecord<R>::text);
  }
};

// The place of the `index`-th field of `record`.
template <JsonRecordType R>
Place member_place(R& record, int index) {
  Place place = Skipped{};
  int i = 0;
  for_each_json_field<R>([&](const auto& field) {
    if (i++ == index) place = &(record.*field.member);
  });
  return place;
}

// ---------------------------------------------------------------------------
// The reader's half: one frame per open JSON container; a value is checked
// against what the innermost frame expects and stored in place, following
// the record layouts. Every call returns false to stop the reading, with
// the message in `error()`.

class ReportReader {
 public:
  ReportReader(JsonReport* report, std::string_view text, const JsonTokenizer* tokens)
      : report_(report), text_(text), tokens_(tokens) {}

  const std::string& error() const { return error_; }

  bool null() { return fail_type("null"); }
  bool boolean(bool value) { return fail_type(fmt::format("boolean `{}`", value)); }
  bool number_integer(int64_t value) {
    // "-0" is the one such number that is not negative.
    if (value >= 0) return number_unsigned(static_cast<uint64_t>(value));
    return number(fmt::format("integer `{}`", value), std::nullopt);
  }
  bool number_unsigned(uint64_t value) { return number(fmt::format("integer `{}`", value), value); }
  // Any other number, as written: with a fraction or an exponent, or whole
  // but too large for 64 bits.
  bool number_float(std::string_view text) {
    Place place = expected();
    if (std::holds_alternative<Skipped>(place)) return true;
    bool whole = text.find_first_of(".eE") == std::string_view::npos;
    bool integer = std::visit([](auto p) { return kIsInteger<decltype(p)>; }, place);
    if (whole && integer) {
      return fail(
          fmt::format("invalid value: integer `{}`, expected {}", text, expected_text(place)),
          true);
    }
    return fail(
        fmt::format("invalid type: floating point `{}`, expected {}", text, expected_text(place)),
        true);
  }
  bool string(std::string& value) {
    Place place = expected();
    if (std::holds_alternative<Skipped>(place)) return true;
    if (std::string** member = std::get_if<std::string*>(&place)) {
      **member = std::move(value);
      return true;
    }
    if (Element<std::string>* element = std::get_if<Element<std::string>>(&place)) {
      element->list->push_back(std::move(value));
      return true;
    }
    return fail_type("string " + json_string(value));
  }

  bool start_object() { return open(true); }
  bool key(std::string& name) {
    Frame& f = frames_.back();
    if (f.type != Frame::Record) return true;
    f.key = std::visit([&](auto* record) { return field_index(*record, name); }, f.record);
    if (f.key >= 0) {
      uint32_t bit = 1u << f.key;
      if (f.seen & bit) return fail(fmt::format("duplicate field `{}`", name), false);
      f.seen |= bit;
      return true;
    }
    // A key the record does not know is skipped, but only once.
    if (!f.unknown_keys) f.unknown_keys = std::make_unique<std::unordered_set<std::string>>();
    if (!f.unknown_keys->insert(name).second) {
      std::string shown = json_string(name);
      return fail(
          fmt::format("duplicate field `{}`", std::string_view(shown).substr(1, shown.size() - 2)),
          false);
    }
    return true;
  }
  bool end_object() {
    const Frame& f = frames_.back();
    if (f.type == Frame::Record) {
      std::string_view missing =
          std::visit([&](auto* record) { return first_missing(*record, f.seen); }, f.record);
      if (!missing.empty()) return fail(fmt::format("missing field `{}`", missing), false);
    }
    return leave();
  }
  bool start_array() { return open(false); }
  bool end_array() { return leave(); }

  // Records the first failure with the place where reading stopped: the
  // last byte read, or with `after_number` the last digit of the number just
  // read (a number is only known to end once the byte after it is read).
  bool fail(const std::string& message, bool after_number) {
    size_t consumed = tokens_->bytes_read();
    if (after_number && consumed > 0 && !is_digit(text_[consumed - 1])) --consumed;
    error_ = at_position(message, text_, consumed);
    return false;
  }

 private:
  struct Frame {
    enum Type : uint8_t { Record, List, Skip } type;
    ReportPlaces::Record record{};  // Record: the record
    ReportPlaces::List list{};      // List: the list
    uint32_t seen = 0;              // Record: one bit per known key met
    int key = -1;                   // Record: the current key's field, -1 when unknown
    // Record: the unknown keys met, made at the first one.
    std::unique_ptr<std::unordered_set<std::string>> unknown_keys;
  };

  template <JsonRecordType R>
  static int field_index(const R&, const std::string& name) {
    static_assert(kJsonFieldCount<R> <= 32, "one bit per field in Frame::seen");
    int index = -1, i = 0;
    for_each_json_field<R>([&](const auto& field) {
      if (index < 0 && field.name == name) index = i;
      ++i;
    });
    return index;
  }

  // The first required key, in written order, whose bit is not in `seen`;
  // empty when none.
  template <JsonRecordType R>
  static std::string_view first_missing(const R&, uint32_t seen) {
    std::string_view missing;
    int i = 0;
    for_each_json_field<R>([&](const auto& field) {
      if (missing.empty() && field.required && !(seen & (1u << i))) missing = field.name;
      ++i;
    });
    return missing;
  }

  // Where the next value goes.
  Place expected() const {
    if (frames_.empty()) return report_;
    const Frame& f = frames_.back();
    switch (f.type) {
      case Frame::Skip:
        return Skipped{};
      case Frame::List:
        return std::visit(
            [](auto* list) -> Place {
              return Element<typename std::remove_pointer_t<decltype(list)>::value_type>{list};
            },
            f.list);
      case Frame::Record:
        break;
    }
    if (f.key < 0) return Skipped{};
    return std::visit([&](auto* record) { return member_place(*record, f.key); }, f.record);
  }

  static std::string expected_text(const Place& place) { return std::visit(ExpectedText{}, place); }

  // Stores an integer, or fails. `value` is empty for a negative number.
  bool number(const std::string& found, std::optional<uint64_t> value) {
    Place place = expected();
    if (std::holds_alternative<Skipped>(place)) return true;
    uint64_t max = std::numeric_limits<uint32_t>::max();
    if (std::holds_alternative<uint64_t*>(place)) {
      max = std::numeric_limits<uint64_t>::max();
    } else if (!std::visit([](auto p) { return kIsInteger<decltype(p)>; }, place)) {
      return fail_type(found);
    }
    if (!value || *value > max) {
      return fail(fmt::format("invalid value: {}, expected {}", found, expected_text(place)), true);
    }
    if (uint32_t** member = std::get_if<uint32_t*>(&place)) {
      **member = static_cast<uint32_t>(*value);
    } else if (uint64_t** member64 = std::get_if<uint64_t*>(&place)) {
      **member64 = *value;
    } else {
      std::get<Element<uint32_t>>(place).list->push_back(static_cast<uint32_t>(*value));
    }
    return true;
  }

  // Opens a frame for the object (or array) that starts here, or fails
  // when the place takes none.
  bool open(bool object) {
    if (!enter()) return false;
    std::optional<Frame> frame = std::visit(
        [&](auto p) -> std::optional<Frame> {
          using P = decltype(p);
          if constexpr (std::is_same_v<P, Skipped>) {
            return Frame{Frame::Skip};
          } else if constexpr (std::is_pointer_v<P> && JsonRecordType<std::remove_pointer_t<P>>) {
            if (object) return Frame{Frame::Record, p};
          } else if constexpr (kIsRecordElement<P>) {
            if (object) return Frame{Frame::Record, &p.list->emplace_back()};
          } else if constexpr (std::is_pointer_v<P> && kIsJsonList<std::remove_pointer_t<P>>) {
            if (!object) {
              Frame list{Frame::List};
              list.list = p;
              return list;
            }
          }
          return std::nullopt;
        },
        expected());
    if (!frame) return fail_type(object ? "map" : "sequence");
    frames_.push_back(std::move(*frame));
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
    Place place = expected();
    if (std::holds_alternative<Skipped>(place)) return true;
    bool after_number = found.starts_with("integer") || found.starts_with("floating");
    return fail(fmt::format("invalid type: {}, expected {}", found, expected_text(place)),
                after_number);
  }

  JsonReport* report_;
  std::string_view text_;
  const JsonTokenizer* tokens_;
  std::vector<Frame> frames_;
  size_t depth_ = 0;
  std::string error_;
};

// ---------------------------------------------------------------------------
// The grammar's half: reads the tokens of one JSON value, hands each value,
// key and bracket to the reader, and words syntax errors as the library gyx
// used to read reports with did ("syntax error while parsing object key -
// unexpected ','; expected string literal").

class ReportParser {
 public:
  ReportParser(std::string_view text, JsonReport* report)
      : text_(text), tokens_(text), reader_(report, text, &tokens_) {}

  // Reads the whole text. False with the message in `error()`.
  bool run() {
    if (!value()) return false;
    if (next() != JsonToken::EndOfInput) return syntax_error("value", "end of input");
    return true;
  }

  const std::string& error() const { return error_.empty() ? reader_.error() : error_; }
  size_t bytes_read() const { return tokens_.bytes_read(); }

 private:
  JsonToken next() { return token_ = tokens_.next(); }

  // One value, its first token not yet read.
  bool value() {
    next();
    // Open arrays (true) and objects (false).
    std::vector<bool> open;
    for (;;) {
      bool done = false;  // a whole value was read
      switch (token_) {
        case JsonToken::BeginObject:
          if (!reader_.start_object()) return false;
          if (next() == JsonToken::EndObject) {
            if (!reader_.end_object()) return false;
            done = true;
            break;
          }
          if (!member()) return false;
          open.push_back(false);
          continue;
        case JsonToken::BeginArray:
          if (!reader_.start_array()) return false;
          if (next() == JsonToken::EndArray) {
            if (!reader_.end_array()) return false;
            done = true;
            break;
          }
          open.push_back(true);
          continue;
        default:
          if (!scalar()) return false;
          done = true;
          break;
      }
      // After a value: the next one of its container, or the container's
      // end, which completes a value in turn.
      while (done) {
        if (open.empty()) return true;
        if (open.back()) {
          if (next() == JsonToken::ValueSeparator) {
            next();
            done = false;
          } else if (token_ == JsonToken::EndArray) {
            if (!reader_.end_array()) return false;
            open.pop_back();
          } else {
            return syntax_error("array", "']'");
          }
        } else {
          if (next() == JsonToken::ValueSeparator) {
            next();
            if (!member()) return false;
            done = false;
          } else if (token_ == JsonToken::EndObject) {
            if (!reader_.end_object()) return false;
            open.pop_back();
          } else {
            return syntax_error("object", "'}'");
          }
        }
      }
    }
  }

  // Hands the current token to the reader as a value that is no array or
  // object, or fails when it is none.
  bool scalar() {
    switch (token_) {
      case JsonToken::True:
      case JsonToken::False:
        return reader_.boolean(token_ == JsonToken::True);
      case JsonToken::Null:
        return reader_.null();
      case JsonToken::String:
        return reader_.string(tokens_.string());
      case JsonToken::Unsigned:
        return reader_.number_unsigned(tokens_.unsigned_value());
      case JsonToken::Integer:
        return reader_.number_integer(tokens_.integer_value());
      case JsonToken::Float:
        return reader_.number_float(tokens_.number_text());
      case JsonToken::Invalid:
        return syntax_error("value", nullptr);
      default:
        return syntax_error("value", "'[', '{', or a literal");
    }
  }

  // A key, its ':' and the first token of its value; the key is the
  // current token.
  bool member() {
    if (token_ != JsonToken::String) return syntax_error("object key", "string literal");
    if (!reader_.key(tokens_.string())) return false;
    if (next() != JsonToken::NameSeparator) return syntax_error("object separator", "':'");
    next();
    return true;
  }

  // Fails at the current token, which does not fit `context`; `expected`
  // names what would have (nothing after a bad token).
  bool syntax_error(const char* context, const char* expected) {
    std::string message = fmt::format("syntax error while parsing {} - ", context);
    if (token_ == JsonToken::Invalid) {
      message += fmt::format("{}; last read: '{}'", tokens_.error(), tokens_.last_read());
    } else {
      message += fmt::format("unexpected {}", JsonTokenizer::name(token_));
    }
    if (expected) message += fmt::format("; expected {}", expected);
    // What was read is quoted: bad bytes must not reach the terminal.
    error_ = at_position(display_text(message), text_, tokens_.bytes_read());
    return false;
  }

  std::string_view text_;
  JsonTokenizer tokens_;
  ReportReader reader_;
  JsonToken token_ = JsonToken::EndOfInput;
  std::string error_;
};

}  // namespace

Result<JsonReport, std::string> read_json_report(std::string_view text) {
  // The format has no byte-order mark and allows only white space around
  // the value.
  if (text.starts_with("\xEF\xBB\xBF")) {
    return failure("expected value, found a byte-order mark at line 1 column 1");
  }
  JsonReport report;
  ReportParser parser(text, &report);
  if (!parser.run()) return failure(parser.error());
  // A NUL byte ends the value like the end of the text, but it is one more
  // byte after the value, and anything after the value is an error.
  size_t consumed = parser.bytes_read();
  if (consumed < text.size() || (consumed > 0 && text[consumed - 1] == '\0')) {
    return failure(at_position("expected end of input, found a NUL byte", text, consumed));
  }
  return report;
}

}  // namespace gyx
