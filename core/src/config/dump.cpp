#include "config/dump.h"

#include <fmt/format.h>

#include "util/unicode.h"
#include "util/utf8.h"

namespace gyx {

namespace {

// Writes the nested, indented record form. Every line of a field is opened
// by `field`, which indents it one level below the record being written.
class Dumper {
 public:
  // Moves the text out, so the Dumper is spent once this returns.
  std::string take() { return std::move(out_); }

  void config(const Config& c) {
    open("Config");
    field("source_roots");
    texts(c.source_roots);
    field("parse");
    open("ParseConfig");
    field("local_imports");
    boolean(c.parse.local_imports);
    field("string_imports");
    boolean(c.parse.string_imports);
    field("string_imports_min_dots");
    number(c.parse.string_imports_min_dots);
    field("string_imports_mode");
    // Only All is named; every other value prints as CallSites.
    out_ += c.parse.string_imports_mode == StringImportsMode::All ? "All" : "CallSites";
    close();
    field("resolve");
    open("ResolveConfig");
    field("include_ancestor_init");
    boolean(c.resolve.include_ancestor_init);
    field("include_self_ancestor_init");
    boolean(c.resolve.include_self_ancestor_init);
    close();
    field("cycles");
    cycles(c.cycles);
    field("exclude");
    texts(c.exclude);
    // This close is at depth 0, so the final "}" starts its own unindented line and nothing
    // follows it.
    close();
  }

 private:
  void cycles(const CyclesConfig& c) {
    open("CyclesConfig");
    field("min_scc_size");
    number(c.min_scc_size);
    field("max_scc_size");
    optional_number(c.max_scc_size);
    field("max_cycles");
    optional_number(c.max_cycles);
    field("ignore");
    if (c.ignore.empty()) {
      out_ += "[]";
    } else {
      // Each entry is a nested record on its own line, one level deeper, followed by "," so the
      // list keeps a trailing comma like texts.
      out_ += '[';
      ++depth_;
      for (const IgnoredCycle& entry : c.ignore) {
        line();
        ignored_cycle(entry);
        out_ += ',';
      }
      --depth_;
      line();
      out_ += ']';
    }
    field("cyclic_files");
    texts(c.cyclic_files);
    field("ignore_derived_ancestor_init");
    boolean(c.ignore_derived_ancestor_init);
    field("ignore_dirs");
    texts(c.ignore_dirs);
    close();
  }

  void ignored_cycle(const IgnoredCycle& entry) {
    open("IgnoredCycle");
    field("files");
    texts(entry.files);
    field("reason");
    if (!entry.reason) {
      out_ += "None";
    } else {
      // Like optional_number: the quoted reason sits on its own line one level deeper, and ")"
      // returns to the field's indent.
      out_ += "Some(";
      ++depth_;
      line();
      out_ += quote_text(*entry.reason);
      out_ += ',';
      --depth_;
      line();
      out_ += ')';
    }
    close();
  }

  // Starts a record on the current line; its fields go one level deeper.
  void open(const char* type) {
    out_ += type;
    out_ += " {";
    ++depth_;
    // first_field_ is one flag shared by every nesting level. This works because each record
    // writes at least one field, so after a nested close the flag is false and the outer record's
    // next field correctly adds its ",".
    first_field_ = true;
  }

  // Ends the last field of the record and writes its closing line.
  void close() {
    // Every field line, the last included, ends with a comma: "include_self_ancestor_init: false,"
    // is followed by "    }," in the built-in dump.
    out_ += ',';
    --depth_;
    line();
    out_ += '}';
  }

  // Ends the previous field (if any) and starts the line of the next.
  void field(const char* name) {
    // The comma ends the previous field's value, which may be a whole nested record, giving "},"
    // or "],".
    if (!first_field_) out_ += ',';
    first_field_ = false;
    line();
    out_ += name;
    out_ += ": ";
  }

  void line() {
    out_ += '\n';
    // Depth 2 gives 8 blanks, as for the fields inside ParseConfig.
    out_.append(4 * depth_, ' ');
  }

  void texts(const std::vector<std::string>& list) {
    if (list.empty()) {
      out_ += "[]";
      return;
    }
    out_ += '[';
    ++depth_;
    for (const std::string& text : list) {
      line();
      out_ += quote_text(text);
      out_ += ',';
    }
    --depth_;
    line();
    out_ += ']';
  }

  void boolean(bool value) { out_ += value ? "true" : "false"; }

  // Plain decimal without separators, e.g. 10 or 0.
  void number(size_t value) { fmt::format_to(std::back_inserter(out_), "{}", value); }

  void optional_number(const std::optional<size_t>& value) {
    if (!value) {
      // Absent prints as None; present, even 0, as Some( with the number on the next line.
      out_ += "None";
      return;
    }
    out_ += "Some(";
    ++depth_;
    line();
    number(*value);
    out_ += ',';
    --depth_;
    line();
    out_ += ')';
  }

  std::string out_;
  size_t depth_ = 0;
  bool first_field_ = true;
};

}  // namespace

// A fresh Dumper per call, since it holds the depth and first-field state.
std::string dump_config(const Config& config) {
  Dumper dumper;
  dumper.config(config);
  return dumper.take();
}

std::string quote_text(std::string_view text) {
  std::string out;
  // Reserves room for the text plus the two quotes; escapes may still grow it.
  out.reserve(text.size() + 2);
  out += '"';
  size_t pos = 0;
  while (pos < text.size()) {
    size_t start = pos;
    // Advances pos past one code point; an ill-formed byte comes back as kInvalidCodePoint.
    char32_t c = next_code_point(text, &pos);
    switch (c) {
      case U'"':
        out += "\\\"";
        // continue skips the general handling below, so these characters never reach the printable
        // test.
        continue;
      case U'\\':
        out += "\\\\";
        continue;
      case U'\t':
        out += "\\t";
        continue;
      case U'\r':
        out += "\\r";
        continue;
      case U'\n':
        out += "\\n";
        continue;
      case U'\0':
        out += "\\0";
        continue;
      default:
        break;
    }
    if (c == kInvalidCodePoint) {
      out += "\\u{fffd}";
    } else if (!unicode::is_printable(c) || unicode::is_grapheme_extend(c)) {
      fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}", static_cast<uint32_t>(c));
    } else {
      // Copies the original bytes of the code point rather than re-encoding it, e.g. the two bytes
      // of a precomposed é.
      out.append(text, start, pos - start);
    }
  }
  out += '"';
  return out;
}

}  // namespace gyx
