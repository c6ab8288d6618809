#include <toml++/toml.h>

#include <fmt/format.h>

#include <utility>

#include "config/config.h"
#include "config/dump.h"
#include "config/nesting.h"
#include "util/unicode.h"

static_assert(TOML_EXCEPTIONS, "the TOML reader reports syntax errors by exception");

namespace gyx {

namespace {

// The byte offset of a reader position (1-based line, 1-based column
// counted in characters) within `text`, clamped to the text.
size_t byte_offset(std::string_view text, const toml::source_position& at) {
  size_t pos = 0;
  for (toml::source_index line = 1; line < at.line; ++line) {
    size_t newline = text.find('\n', pos);
    if (newline == std::string_view::npos) return text.size();
    pos = newline + 1;
  }
  for (toml::source_index column = 1; column < at.column; ++column) {
    if (pos >= text.size() || text[pos] == '\n') break;
    unicode::next_code_point(text, &pos);
  }
  return pos;
}

std::pair<size_t, size_t> byte_range(std::string_view text, const toml::source_region& region) {
  size_t begin = byte_offset(text, region.begin);
  size_t end = region.end ? byte_offset(text, region.end) : begin;
  return {begin, end < begin ? begin : end};
}

// A short description of a value's kind (and of small values themselves)
// for decoding messages.
std::string describe(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::string:
      return "string " + quote_text(node.as_string()->get());
    case toml::node_type::integer:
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
// the value it was decoding.
class Decoder {
 public:
  Decoder(std::string_view text, TomlError* error) : text_(text), error_(error) {}

  bool config(const toml::table& root, Config* out) {
    const toml::node* roots = root.get("source-roots");
    if (!roots) {
      path_.push_back("source-roots");
      return fail(nullptr, fmt::format("missing key `{}`", joined()));
    }
    return texts(root, "source-roots", &out->source_roots) &&
           with_table(root, "parse", [&](const toml::table& t) { return parse(t, &out->parse); }) &&
           with_table(root, "resolve", [&](const toml::table& t) { return resolve(t, &out->resolve); }) &&
           with_table(root, "cycles", [&](const toml::table& t) { return cycles(t, &out->cycles); }) &&
           texts(root, "exclude", &out->exclude);
  }

 private:
  bool parse(const toml::table& t, ParseConfig* out) {
    return boolean(t, "local-imports", &out->local_imports) &&
           boolean(t, "string-imports", &out->string_imports) &&
           size(t, "string-imports-min-dots", &out->string_imports_min_dots) &&
           mode(t, "string-imports-mode", &out->string_imports_mode);
  }

  bool resolve(const toml::table& t, ResolveConfig* out) {
    return boolean(t, "include-ancestor-init", &out->include_ancestor_init) &&
           boolean(t, "include-self-ancestor-init", &out->include_self_ancestor_init);
  }

  bool cycles(const toml::table& t, CyclesConfig* out) {
    return size(t, "min-scc-size", &out->min_scc_size) &&
           optional_size(t, "max-scc-size", &out->max_scc_size) &&
           optional_size(t, "max-cycles", &out->max_cycles) && ignore(t, &out->ignore) &&
           texts(t, "cyclic-files", &out->cyclic_files) &&
           boolean(t, "ignore-derived-ancestor-init", &out->ignore_derived_ancestor_init) &&
           texts(t, "ignore-dirs", &out->ignore_dirs);
  }

  bool ignore(const toml::table& t, std::vector<IgnoredCycle>* out) {
    const toml::node* node = enter(t, "ignore");
    if (!node) return true;
    const toml::array* entries = node->as_array();
    if (!entries) return wrong_type(*node, "an array of tables");
    for (const toml::node& element : *entries) {
      const toml::table* entry = element.as_table();
      if (!entry) return wrong_element(element, "a table");
      IgnoredCycle cycle;
      if (!entry->get("files")) {
        path_.push_back("files");
        return fail(entry, fmt::format("missing key `{}`", joined()));
      }
      if (!texts(*entry, "files", &cycle.files)) return false;
      if (const toml::node* reason = enter(*entry, "reason")) {
        const toml::value<std::string>* text = reason->as_string();
        if (!text) return wrong_type(*reason, "a string");
        cycle.reason = text->get();
        leave();
      }
      out->push_back(std::move(cycle));
    }
    leave();
    return true;
  }

  // Runs `decode` on the table under `key`, when present.
  template <typename F>
  bool with_table(const toml::table& parent, const char* key, F decode) {
    const toml::node* node = enter(parent, key);
    if (!node) return true;
    const toml::table* table = node->as_table();
    if (!table) return wrong_type(*node, "a table");
    if (!decode(*table)) return false;
    leave();
    return true;
  }

  bool boolean(const toml::table& t, const char* key, bool* out) {
    const toml::node* node = enter(t, key);
    if (!node) return true;
    const toml::value<bool>* value = node->as_boolean();
    if (!value) return wrong_type(*node, "a boolean");
    *out = value->get();
    leave();
    return true;
  }

  bool size(const toml::table& t, const char* key, size_t* out) {
    const toml::node* node = enter(t, key);
    if (!node) return true;
    const toml::value<int64_t>* value = node->as_integer();
    if (!value) return wrong_type(*node, "an integer of 0 or more");
    if (value->get() < 0) {
      return fail(node, fmt::format("invalid value for `{}`: expected an integer of 0 or more, found {}",
                                    joined(), value->get()));
    }
    *out = static_cast<size_t>(value->get());
    leave();
    return true;
  }

  bool optional_size(const toml::table& t, const char* key, std::optional<size_t>* out) {
    if (!t.get(key)) return true;
    size_t value = 0;
    if (!size(t, key, &value)) return false;
    *out = value;
    return true;
  }

  bool mode(const toml::table& t, const char* key, StringImportsMode* out) {
    const toml::node* node = enter(t, key);
    if (!node) return true;
    const toml::value<std::string>* value = node->as_string();
    if (!value) return wrong_type(*node, R"(one of the strings "call-sites" and "all")");
    if (value->get() == "call-sites") {
      *out = StringImportsMode::CallSites;
    } else if (value->get() == "all") {
      *out = StringImportsMode::All;
    } else {
      return fail(node, fmt::format(R"(invalid value for `{}`: found {}, expected "call-sites" or "all")",
                                    joined(), quote_text(value->get())));
    }
    leave();
    return true;
  }

  bool texts(const toml::table& t, const char* key, std::vector<std::string>* out) {
    const toml::node* node = enter(t, key);
    if (!node) return true;
    const toml::array* array = node->as_array();
    if (!array) return wrong_type(*node, "an array of strings");
    std::vector<std::string> list;
    list.reserve(array->size());
    for (const toml::node& element : *array) {
      const toml::value<std::string>* text = element.as_string();
      if (!text) return wrong_element(element, "a string");
      list.push_back(text->get());
    }
    *out = std::move(list);
    leave();
    return true;
  }

  // Steps into `key` of `t`: returns its node with the key pushed on the
  // path, or nullptr (path unchanged) when the key is absent.
  const toml::node* enter(const toml::table& t, const char* key) {
    const toml::node* node = t.get(key);
    if (node) path_.push_back(key);
    return node;
  }

  void leave() { path_.pop_back(); }

  bool wrong_type(const toml::node& node, const char* expected) {
    return fail(&node, fmt::format("invalid type for `{}`: expected {}, found {}", joined(), expected,
                                   describe(node)));
  }

  bool wrong_element(const toml::node& node, const char* expected) {
    return fail(&node, fmt::format("invalid type for an element of `{}`: expected {}, found {}", joined(),
                                   expected, describe(node)));
  }

  bool fail(const toml::node* at, std::string message) {
    error_->message = std::move(message);
    error_->span.reset();
    if (at && at->source().begin) error_->span = byte_range(text_, at->source());
    error_->keys = path_;
    return false;
  }

  std::string joined() const { return fmt::format("{}", fmt::join(path_, ".")); }

  std::string_view text_;
  TomlError* error_;
  std::vector<std::string> path_;
};

}  // namespace

bool Config::from_toml(std::string_view text, Config* config, ConfigError* error) {
  static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());

  auto parse_failure = [&](TomlError toml) {
    toml.input = std::string(text);
    error->kind = ConfigError::Kind::Parse;
    error->parse = std::move(toml);
    error->validation.clear();
    return false;
  };

  // The reader would skip a second mark too; after the first it is a
  // character that no TOML document may start with.
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    return parse_failure(TomlError{"unexpected byte-order mark (U+FEFF)",
                                   std::make_pair(size_t{0}, kByteOrderMark.size()), {}, {}});
  }
  if (std::optional<size_t> at = find_excess_nesting(text, kMaxTomlDepth)) {
    return parse_failure(TomlError{
        fmt::format("tables and arrays are nested more than {} levels deep", kMaxTomlDepth),
        std::make_pair(*at, *at + 1 <= text.size() ? *at + 1 : *at), {}, {}});
  }

  toml::table root;
  try {
    root = toml::parse(text);
  } catch (const toml::parse_error& e) {
    return parse_failure(TomlError{std::string(e.description()), byte_range(text, e.source()), {}, {}});
  }

  Config decoded;
  TomlError decode_error;
  if (!Decoder(text, &decode_error).config(root, &decoded)) return parse_failure(std::move(decode_error));

  if (std::optional<std::string> message = decoded.validate()) {
    error->kind = ConfigError::Kind::Validation;
    error->parse = TomlError{};
    error->validation = std::move(*message);
    return false;
  }
  *config = std::move(decoded);
  return true;
}

}  // namespace gyx
