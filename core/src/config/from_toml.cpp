/*
 * Turns the text of "gyx.toml" into a validated Config in fixed stages, each stopping at its first
 * failure. It strips one byte-order mark and rejects a second, rejects nesting deeper than
 * kMaxTomlDepth before the reader sees the text, reads the TOML, decodes the table tree with
 * Decoder, then runs validate. Decoder keeps the key path of the value being decoded in path_. It
 * writes any decoding failure, with that path and the node's byte range, into one TomlError.
 * byte_range turns reader regions in lines and character columns back into byte offsets. When the
 * reader rejects an oversized integer, name_oversized_integer reads a patched copy to learn which
 * key held it.
 */
#include <algorithm>
#include <functional>
#include <utility>

#include <fmt/format.h>

#include "config/config.h"
#include "config/dump.h"
#include "config/nesting.h"
#include "config/toml_library.h"
#include "config/toml_reader.h"
#include "util/text_position.h"

namespace gyx {

namespace {

// The bytes of a reader region (1-based lines, 1-based columns counted in
// characters) within `text`, clamped to the text.
std::pair<size_t, size_t> byte_range(std::string_view text, const toml::source_region& region) {
  size_t begin = text_offset(text, region.begin.line, region.begin.column);
  // A region without an end gives an empty range at its start.
  size_t end = region.end ? text_offset(text, region.end.line, region.end.column) : begin;
  // An end before the start collapses to an empty range rather than an inverted one.
  return {begin, end < begin ? begin : end};
}

// A short description of a value's kind (and of small values themselves)
// for decoding messages.
std::string describe(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::string:
      // Quoted by quote_text, so control characters in the value show escaped, as in the dump.
      return "string " + quote_text(node.as_string()->get());
    case toml::node_type::integer:
      // The value itself is shown, e.g. "integer -1".
      return fmt::format("integer {}", node.as_integer()->get());
    case toml::node_type::floating_point:
      return "a floating-point number";
    case toml::node_type::boolean:
      return node.as_boolean()->get() ? "boolean true" : "boolean false";
    case toml::node_type::array:
      return "an array";
    case toml::node_type::table:
      return "a table";
    case toml::node_type::date:
      return "a date";
    case toml::node_type::time:
      return "a time";
    case toml::node_type::date_time:
      return "a date-time";
    default:
      return "an unknown value";
  }
}

// Decodes a parsed document into a Config by the schema of "gyx.toml".
// Every reader returns false after filling `error_` with the key path of
// the value it was decoding; a key that is absent keeps its default.
class Decoder {
 public:
  Decoder(std::string_view text, TomlError* error) : text_(text), error_(error) {}

  bool config(const toml::table& root, Config* out) {
    // source-roots is the only required top-level key. A null node leaves the error without a
    // span, and the message reads "missing key `source-roots`".
    if (!root.get("source-roots")) return missing(nullptr, "source-roots");
    // The && chain stops at the first failing field, so the error holds only that one; fields are
    // tried in declaration order.
    return field(root, "source-roots", texts(&out->source_roots)) &&
           field(root, "parse",
                 table([&](const toml::table& t) { return parse(t, &out->parse); })) &&
           field(root, "resolve",
                 table([&](const toml::table& t) { return resolve(t, &out->resolve); })) &&
           field(root, "cycles",
                 table([&](const toml::table& t) { return cycles(t, &out->cycles); })) &&
           field(root, "exclude", texts(&out->exclude));
  }

 private:
  bool parse(const toml::table& t, ParseConfig* out) {
    return field(t, "local-imports", boolean(&out->local_imports)) &&
           field(t, "string-imports", boolean(&out->string_imports)) &&
           field(t, "string-imports-min-dots", size(&out->string_imports_min_dots)) &&
           field(t, "string-imports-mode", mode(&out->string_imports_mode));
  }

  bool resolve(const toml::table& t, ResolveConfig* out) {
    return field(t, "include-ancestor-init", boolean(&out->include_ancestor_init)) &&
           field(t, "include-self-ancestor-init", boolean(&out->include_self_ancestor_init));
  }

  bool cycles(const toml::table& t, CyclesConfig* out) {
    return field(t, "min-scc-size", size(&out->min_scc_size)) &&
           field(t, "max-scc-size", optional_size(&out->max_scc_size)) &&
           field(t, "max-cycles", optional_size(&out->max_cycles)) &&
           field(t, "ignore", ignore_entries(&out->ignore)) &&
           field(t, "cyclic-files", texts(&out->cyclic_files)) &&
           field(t, "ignore-derived-ancestor-init", boolean(&out->ignore_derived_ancestor_init)) &&
           field(t, "ignore-dirs", texts(&out->ignore_dirs));
  }

  // Runs `decode` on the value under `key` when the key is present, with the
  // key on the path meanwhile.
  template <typename Decode>
  bool field(const toml::table& t, const char* key, Decode decode) {
    const toml::node* node = t.get(key);
    if (!node) return true;
    path_.push_back(key);
    // On failure the key stays pushed. This is harmless because fail has already copied the path
    // and decoding stops.
    if (!decode(*node)) return false;
    path_.pop_back();
    return true;
  }

  // The value decoders: each returns a function that decodes one node.
  using Reader = std::function<bool(const toml::node&)>;

  template <typename Decode>
  Reader table(Decode decode) {
    // The Reader captures this, so it must not outlive the Decoder.
    return [this, decode](const toml::node& node) {
      const toml::table* t = node.as_table();
      return t ? decode(*t) : wrong_type(node, "a table");
    };
  }

  Reader boolean(bool* out) {
    return [this, out](const toml::node& node) {
      const toml::value<bool>* value = node.as_boolean();
      if (!value) return wrong_type(node, "a boolean");
      *out = value->get();
      return true;
    };
  }

  Reader size(size_t* out) {
    return [this, out](const toml::node& node) {
      const toml::value<int64_t>* value = node.as_integer();
      if (!value) return wrong_type(node, "an integer of 0 or more");
      // Negative values are rejected before the cast, so the conversion to size_t keeps the value.
      // For example, min-scc-size = -1 fails with "...`cycles.min-scc-size`: expected an integer
      // of 0 or more, found -1".
      if (value->get() < 0) {
        return fail(
            &node, fmt::format("invalid value for `{}`: expected an integer of 0 or more, found {}",
                               joined(), value->get()));
      }
      *out = static_cast<size_t>(value->get());
      return true;
    };
  }

  Reader optional_size(std::optional<size_t>* out) {
    return [this, out](const toml::node& node) {
      size_t value = 0;
      // Reuses size for the same checks and wording; out is written only on success.
      if (!size(&value)(node)) return false;
      *out = value;
      return true;
    };
  }

  Reader mode(StringImportsMode* out) {
    return [this, out](const toml::node& node) {
      const toml::value<std::string>* value = node.as_string();
      if (!value) return wrong_type(node, R"(one of the strings "call-sites" and "all")");
      // Matched exactly and case-sensitively, so "All" fails.
      if (value->get() == "call-sites") {
        *out = StringImportsMode::CallSites;
      } else if (value->get() == "all") {
        *out = StringImportsMode::All;
      } else {
        return fail(
            &node,
            fmt::format(R"(invalid value for `{}`: found {}, expected "call-sites" or "all")",
                        joined(), quote_text(value->get())));
      }
      return true;
    };
  }

  Reader text(std::optional<std::string>* out) {
    return [this, out](const toml::node& node) {
      const toml::value<std::string>* value = node.as_string();
      if (!value) return wrong_type(node, "a string");
      *out = value->get();
      return true;
    };
  }

  Reader texts(std::vector<std::string>* out) {
    return [this, out](const toml::node& node) {
      const toml::array* array = node.as_array();
      if (!array) return wrong_type(node, "an array of strings");
      // Filled locally and moved in only after every element is a string.
      std::vector<std::string> list;
      list.reserve(array->size());
      for (const toml::node& element : *array) {
        const toml::value<std::string>* value = element.as_string();
        // The path names the array key only, without the element's index.
        if (!value) return wrong_element(element, "a string");
        list.push_back(value->get());
      }
      *out = std::move(list);
      return true;
    };
  }

  Reader ignore_entries(std::vector<IgnoredCycle>* out) {
    return [this, out](const toml::node& node) {
      const toml::array* array = node.as_array();
      if (!array) return wrong_type(node, "an array of tables");
      std::vector<IgnoredCycle> entries;
      entries.reserve(array->size());
      for (const toml::node& element : *array) {
        const toml::table* entry = element.as_table();
        if (!entry) return wrong_element(element, "a table");
        // files is required in each entry. The missing-key span is the entry table's, and the path
        // becomes "cycles.ignore.files".
        if (!entry->get("files")) return missing(entry, "files");
        IgnoredCycle cycle;
        if (!field(*entry, "files", texts(&cycle.files)) ||
            !field(*entry, "reason", text(&cycle.reason))) {
          return false;
        }
        entries.push_back(std::move(cycle));
      }
      *out = std::move(entries);
      return true;
    };
  }

  bool missing(const toml::node* at, const char* key) {
    // Pushes the missing key so the message names its full path.
    path_.push_back(key);
    return fail(at, fmt::format("missing key `{}`", joined()));
  }

  bool wrong_type(const toml::node& node, const char* expected) {
    return fail(&node, fmt::format("invalid type for `{}`: expected {}, found {}", joined(),
                                   expected, describe(node)));
  }

  bool wrong_element(const toml::node& node, const char* expected) {
    return fail(&node, fmt::format("invalid type for an element of `{}`: expected {}, found {}",
                                   joined(), expected, describe(node)));
  }

  bool fail(const toml::node* at, std::string message) {
    error_->message = std::move(message);
    error_->span.reset();
    // A span only when the node has a known start; byte_range clamps it to the text.
    if (at && at->source().begin) error_->span = byte_range(text_, at->source());
    error_->keys = path_;
    return false;
  }

  // ["cycles", "max-scc-size"] becomes "cycles.max-scc-size".
  std::string joined() const { return fmt::format("{}", fmt::join(path_, ".")); }

  std::string_view text_;
  TomlError* error_;
  std::vector<std::string> path_;
};

// The reader rejects an integer beyond 64 bits with a syntax error that
// does not say whose value it is. To name the key, a copy of the text with
// the literal quoted is read again and the literal looked up in it. Returns
// false, leaving `*error` alone, when that does not work out (the copy may
// hold another syntax error further on).
bool name_oversized_integer(std::string_view text, TomlError* error) {
  // Recognised only by the reader's wording and only when a position is known.
  if (!error->span || error->message.find("is not representable in 64 bits") == std::string::npos)
    return false;
  // The reader reports the position just past the literal.
  size_t end = std::min(error->span->first, text.size());
  size_t start = end;
  auto literal_char = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           c == '+' || c == '-';
  };
  while (start > 0 && literal_char(text[start - 1])) --start;
  // Nothing literal-like before the position: the key cannot be found.
  if (start == end) return false;
  std::string_view literal = text.substr(start, end - start);

  std::string copy;
  copy.reserve(text.size() + 2);
  // Quoting turns the literal into a string the reader accepts. Because the copy equals the
  // original up to start, the string's opening quote has the same line and column as the literal
  // had.
  copy.append(text.substr(0, start))
      .append(1, '"')
      .append(literal)
      .append(1, '"')
      .append(text.substr(end));
  Result<toml::table, TomlSyntaxError> read = read_toml(copy);
  // Another syntax error elsewhere in the copy leaves the reader's message as it was.
  if (!read.ok()) return false;
  const toml::table& root = read.value();

  // Counted in characters, as the reader counts columns, so it can be compared with node
  // positions.
  TextPosition at = text_position(text, start, ColumnUnit::Character);
  toml::source_position want{static_cast<toml::source_index>(at.line),
                             static_cast<toml::source_index>(at.column)};

  // Depth-first, without recursion; nesting is already bounded.
  std::vector<std::pair<const toml::node*, std::vector<std::string>>> stack = {{&root, {}}};
  while (!stack.empty()) {
    auto [node, path] = std::move(stack.back());
    stack.pop_back();
    if (const toml::table* table = node->as_table()) {
      // Table keys extend the path.
      for (const auto& [key, value] : *table) {
        std::vector<std::string> inner = path;
        inner.emplace_back(key.str());
        stack.emplace_back(&value, std::move(inner));
      }
    } else if (const toml::array* array = node->as_array()) {
      // Array elements share their parent's path, so the message names the array's key.
      for (const toml::node& element : *array) stack.emplace_back(&element, path);
    } else if (node->is_string() && node->source().begin == want) {
      error->message = fmt::format("invalid value for `{}`: integer {} does not fit in 64 bits",
                                   fmt::join(path, "."), literal);
      // The span covers the literal in the original text, not in the copy.
      error->span = std::make_pair(start, end);
      error->keys = std::move(path);
      return true;
    }
  }
  // No node matched: the error keeps the reader's wording.
  return false;
}

}  // namespace

Result<Config, ConfigError> Config::from_toml(std::string_view text) {
  static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // Only one mark is stripped here.
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    text.remove_prefix(kByteOrderMark.size());

  auto parse_failure = [&](TomlError toml) {
    // input is the text after the mark, the same text every span is measured against, so to_string
    // quotes the right line.
    toml.input = std::string(text);
    return failure(ConfigError{ConfigError::Kind::Parse, std::move(toml), {}});
  };

  // The reader would skip a second mark too; after the first it is a
  // character that no TOML document may start with.
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    // The second mark is at offset 0 of the stripped text and spans its three bytes.
    return parse_failure(TomlError{"unexpected byte-order mark (U+FEFF)",
                                   std::make_pair(size_t{0}, kByteOrderMark.size()),
                                   {},
                                   {}});
  }
  if (std::optional<size_t> at = find_excess_nesting(text, kMaxTomlDepth)) {
    return parse_failure(TomlError{
        fmt::format("tables and arrays are nested more than {} levels deep", kMaxTomlDepth),
        std::make_pair(*at, *at + 1 <= text.size() ? *at + 1 : *at),
        {},
        {}});
  }

  Result<toml::table, TomlSyntaxError> read = read_toml(text);
  if (!read.ok()) {
    TomlError syntax{read.error().description, byte_range(text, read.error().source), {}, {}};
    // Either renames the key or leaves the reader's message; both cases are reported the same way.
    name_oversized_integer(text, &syntax);
    return parse_failure(std::move(syntax));
  }
  const toml::table& root = read.value();

  Config decoded;
  TomlError decode_error;
  // Decoding failures are reported as Parse errors too, with the key path and span.
  if (!Decoder(text, &decode_error).config(root, &decoded))
    return parse_failure(std::move(decode_error));

  if (Status<std::string> valid = decoded.validate(); !valid.ok()) {
    // A validation failure carries only its message, with no position.
    return failure(ConfigError{ConfigError::Kind::Validation, TomlError{}, valid.error()});
  }
  return decoded;
}

}  // namespace gyx
