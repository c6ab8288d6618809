/*
 * Rebuilds a TomlDocument's nodes, sections and key-value records from its text. Before that,
 * parse has bounded the nesting depth and had the TOML reader accept the text. Parser::run reads
 * line by line with one cursor p_ and sends each line to end_line, header or key_value. These call
 * key, walk and the recursive value, array, inline_table, scalar and string, which append nodes by
 * index and record byte offsets. The first failure's description is kept and reported with the
 * cursor's line and column. build runs a fresh Parser after every edit, so all indices are
 * recomputed from scratch.
 */
#include <fmt/format.h>

#include "config/nesting.h"
#include "config/toml_reader.h"
#include "config_edit/toml_document.h"
#include "util/message_text.h"
#include "util/text_position.h"
#include "util/utf8.h"

namespace gyx {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// "line L, column C" of a byte offset, columns counted in characters.
std::string position_text(std::string_view text, size_t offset) {
  // Columns count characters rather than bytes, so a multi-byte character before the offset adds
  // one to the column.
  TextPosition at = text_position(text, offset, ColumnUnit::Character);
  return fmt::format("line {}, column {}", at.line, at.column);
}

}  // namespace

// Reads the text of a document into its tree. The text has already passed
// the TOML reader, so this reader only needs to find the structure; it
// still refuses anything it does not understand instead of guessing.
class TomlDocument::Parser {
 public:
  // t_ views the document's text, which must stay unchanged while the parser runs.
  explicit Parser(TomlDocument& doc) : doc_(doc), t_(doc.text_) {}

  Status<std::string> run() {
    // The tables are reset to a bare root node and an empty section 0, so a rebuild after an edit
    // starts clean.
    doc_.nodes_.assign(1, TomlNode{});
    doc_.sections_.assign(1, Section{});
    doc_.key_values_.clear();
    // A leading byte-order mark is skipped but stays in the text. Edits use content_begin_ so that
    // nothing is inserted before it.
    doc_.content_begin_ =
        t_.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
    p_ = doc_.content_begin_;
    // With no key-value lines, the root's body ends at the content start, so root keys are
    // inserted after the mark.
    doc_.sections_[0].body_end = p_;
    size_t section = 0;
    // Key-value lines go into the table and section of the last header seen, which is the root and
    // section 0 before any header.
    size_t table = 0;
    while (p_ < t_.size()) {
      size_t line_begin = p_;
      skip_blanks();
      if (p_ >= t_.size()) break;
      char c = t_[p_];
      bool ok = true;
      // A comment line or a blank line.
      if (c == '#' || c == '\n' || c == '\r') {
        ok = end_line();
      } else if (c == '[') {
        ok = header(line_begin, &section, &table);
      } else {
        ok = key_value(line_begin, section, table);
      }
      if (!ok)
        return failure(position_text(t_, p_) + ": " + (what_.empty() ? "unexpected text" : what_));
    }
    return {};
  }

 private:
  bool fail(const char* what) {
    // Only the first description is kept. Outer calls that fail on the way out cannot overwrite
    // the more specific one.
    if (what_.empty()) what_ = what;
    return false;
  }
  bool at(char c) const { return p_ < t_.size() && t_[p_] == c; }
  // compare shortens the compared part at the end of the text, so a match never reaches past the
  // end.
  bool starts(std::string_view s) const { return t_.compare(p_, s.size(), s) == 0; }
  void skip_blanks() {
    while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\t')) ++p_;
  }
  void skip_comment() {
    // The cursor stops on the "\n". If a "\r" comes just before it, the cursor steps back so that
    // line_break sees "\r\n". At the end of the text, a final '\r' stays in the comment.
    if (at('#')) {
      while (p_ < t_.size() && t_[p_] != '\n') ++p_;
      // A comment ends before a "\r\n" line break.
      if (p_ > 0 && t_[p_ - 1] == '\r' && p_ < t_.size()) --p_;
    }
  }
  bool line_break() {
    // "\r\n" is tried before "\n". A lone "\r" is not a line break.
    if (starts("\r\n")) {
      p_ += 2;
    } else if (at('\n')) {
      ++p_;
    } else {
      return false;
    }
    return true;
  }
  // Blanks, an optional comment, then a line break or the end of the text.
  bool end_line() {
    skip_blanks();
    skip_comment();
    // The end of the text also ends a line, so a last line needs no line break.
    return p_ >= t_.size() || line_break() || fail("expected the end of the line");
  }
  // Blanks, comments and line breaks inside an array or inline table; the
  // comments' ranges are recorded when `comments` is given.
  void skip_space(std::vector<std::pair<size_t, size_t>>* comments) {
    for (;;) {
      skip_blanks();
      if (at('#')) {
        size_t begin = p_;
        skip_comment();
        if (comments) comments->emplace_back(begin, p_);
      } else if (!line_break()) {
        return;
      }
    }
  }

  // Returns the new node's index. push_back may reallocate nodes_, so references into it must be
  // fetched again after each call.
  size_t new_node(TomlNode::Kind kind, TomlKeyPath path) {
    TomlNode node;
    node.kind = kind;
    node.path = std::move(path);
    doc_.nodes_.push_back(std::move(node));
    return doc_.nodes_.size() - 1;
  }
  size_t child(size_t table, const std::string& key) const {
    for (const auto& [name, index] : doc_.nodes_[table].children) {
      if (name == key) return index;
    }
    return TomlNode::npos;
  }
  void add_child(size_t table, const std::string& key, size_t node) {
    doc_.nodes_[table].children.emplace_back(key, node);
  }

  // Steps from the table `from` through all but the last of `keys` and
  // returns the table reached. Missing tables are made as `kind`; those made
  // by dotted keys remember the `section` that holds them. Headers step into
  // the last entry of an array of tables (`into_arrays`). Returns npos when
  // a key holds a value.
  size_t walk(size_t from, const TomlKeyPath& keys, TomlNode::Kind kind, size_t section,
              bool into_arrays) {
    size_t current = from;
    TomlKeyPath path = doc_.nodes_[from].path;
    // The last key is left to the caller, which adds the value or table under the table reached.
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
      path.push_back(keys[i]);
      size_t next = child(current, keys[i]);
      if (next == TomlNode::npos) {
        // A header like [a.b.c] that comes first makes a and a.b implicit tables: their
        // dotted_section is npos because headers pass npos.
        next = new_node(kind, path);
        doc_.nodes_[next].dotted_section = section;
        add_child(current, keys[i], next);
      } else if (into_arrays && doc_.nodes_[next].kind == TomlNode::Kind::ArrayOfTables &&
                 !doc_.nodes_[next].items.empty()) {
        // [x.y] after [[x]] goes into the most recent x entry.
        next = doc_.nodes_[next].items.back();
      } else if (doc_.nodes_[next].kind != kind) {
        // The kinds differ, for example "a = 1" followed by "a.b = 2", or a dotted key stepping
        // into an array of tables.
        fail("a key crosses a value");
        return TomlNode::npos;
      }
      current = next;
    }
    return current;
  }

  bool header(size_t line_begin, size_t* section, size_t* table) {
    bool array = starts("[[");
    p_ += array ? 2 : 1;
    skip_blanks();
    TomlKeyPath path;
    size_t key_end = 0;
    // key leaves the cursor after the blanks that follow the key, so "[ a ]" is accepted.
    if (!key(&path, &key_end)) return false;
    if (!starts(array ? "]]" : "]")) return fail("expected the end of a table header");
    p_ += array ? 2 : 1;
    if (!end_line()) return false;

    size_t section_index = doc_.sections_.size();
    // Headers always walk from the root, whatever section came before.
    size_t current = walk(0, path, TomlNode::Kind::Table, TomlNode::npos, true);
    if (current == TomlNode::npos) return false;
    size_t existing = child(current, path.back());
    size_t filled;
    if (array) {
      if (existing == TomlNode::npos) {
        // The first [[x]] creates the array node. Every [[x]] then adds a fresh table with the
        // same path as one of its items.
        existing = new_node(TomlNode::Kind::ArrayOfTables, path);
        add_child(current, path.back(), existing);
      } else if (doc_.nodes_[existing].kind != TomlNode::Kind::ArrayOfTables) {
        return fail("an array of tables redefines a key");
      }
      filled = new_node(TomlNode::Kind::Table, path);
      doc_.nodes_[existing].items.push_back(filled);
    } else if (existing == TomlNode::npos) {
      filled = new_node(TomlNode::Kind::Table, path);
      add_child(current, path.back(), filled);
    } else if (doc_.nodes_[existing].kind == TomlNode::Kind::Table &&
               doc_.nodes_[existing].header_section == TomlNode::npos) {
      // A table made implicitly by an earlier header, or made by dotted keys, has no header yet
      // and takes this one.
      filled = existing;
    } else {
      return fail("a table is defined twice");
    }
    doc_.nodes_[filled].header_section = section_index;
    // body_end starts after the header's line break. key_value moves it forward as lines are
    // added.
    doc_.sections_.push_back(Section{path, filled, line_begin, p_});
    *section = section_index;
    *table = filled;
    return true;
  }

  bool key_value(size_t line_begin, size_t section, size_t table) {
    TomlKeyPath keys;
    size_t key_end = 0;
    if (!key(&keys, &key_end)) return false;
    skip_blanks();
    if (!at('=')) return fail("expected '=' after a key");
    ++p_;
    skip_blanks();
    // Dotted keys walk from the current table, and tables they create remember this section.
    size_t current = walk(table, keys, TomlNode::Kind::Table, section, false);
    if (current == TomlNode::npos) return false;
    if (child(current, keys.back()) != TomlNode::npos) return fail("a key is defined twice");
    TomlKeyPath path = doc_.nodes_[table].path;
    // The value's path is the table's path followed by every key of the line.
    path.insert(path.end(), keys.begin(), keys.end());
    size_t node = value(path, 0);
    if (node == TomlNode::npos) return false;
    // value_end comes before trailing blanks and any comment; line_tail reads from there.
    size_t value_end = p_;
    if (!end_line()) return false;
    doc_.nodes_[node].key_value = doc_.key_values_.size();
    doc_.key_values_.push_back(KeyValue{section, line_begin, value_end, p_});
    // body_end moves to the end of each key-value line, so comments after the last one stay
    // outside the body.
    doc_.sections_[section].body_end = p_;
    add_child(current, keys.back(), node);
    return true;
  }

  // A dotted key: simple keys separated by '.', blanks allowed around the
  // dots. Leaves `p_` after the blanks that follow it.
  bool key(TomlKeyPath* parts, size_t* end) {
    for (;;) {
      std::string part;
      if (at('"') || at('\'')) {
        if (starts("\"\"\"") || starts("'''")) return fail("a key cannot be a multi-line string");
        if (!string(&part)) return false;
      } else {
        size_t begin = p_;
        while (p_ < t_.size() && is_bare_key_char(t_[p_])) ++p_;
        if (p_ == begin) return fail("expected a key");
        // The part is the bare key's text as written; quoted parts come back decoded from string.
        part.assign(t_, begin, p_ - begin);
      }
      parts->push_back(std::move(part));
      *end = p_;
      skip_blanks();
      if (!at('.')) return true;
      ++p_;
      skip_blanks();
    }
  }

  size_t value(const TomlKeyPath& path, size_t depth) {
    // The nesting guard has bounded the depth before the TOML reader ran.
    if (depth > 2 * kMaxTomlDepth) {
      fail("values are nested too deeply");
      return TomlNode::npos;
    }
    // begin and end are set after the inner parse, so a container's range spans from its opening
    // bracket to its closing one.
    size_t begin = p_;
    size_t node;
    if (at('"') || at('\'')) {
      std::string decoded;
      if (!string(&decoded)) return TomlNode::npos;
      node = new_node(TomlNode::Kind::String, path);
      doc_.nodes_[node].string = std::move(decoded);
    } else if (at('[')) {
      node = array(path, depth);
    } else if (at('{')) {
      node = inline_table(path, depth);
    } else {
      node = scalar(path);
    }
    if (node == TomlNode::npos) return node;
    doc_.nodes_[node].begin = begin;
    doc_.nodes_[node].end = p_;
    return node;
  }

  size_t array(const TomlKeyPath& path, size_t depth) {
    ++p_;
    std::vector<size_t> items;
    std::vector<std::pair<size_t, size_t>> comments;
    for (;;) {
      skip_space(&comments);
      if (at(']')) break;
      size_t item = value(path, depth + 1);
      if (item == TomlNode::npos) return item;
      items.push_back(item);
      skip_space(&comments);
      // After a comma the loop skips space and may meet "]", so [1, 2,] is accepted. A leading
      // comma reaches scalar with nothing before a stop character and fails.
      if (at(',')) {
        ++p_;
      } else if (!at(']')) {
        fail("expected ',' or ']' in an array");
        return TomlNode::npos;
      }
    }
    ++p_;
    // The array node is created after its elements, so its index is greater than theirs.
    size_t node = new_node(TomlNode::Kind::Array, path);
    doc_.nodes_[node].items = std::move(items);
    doc_.nodes_[node].comments = std::move(comments);
    return node;
  }

  size_t inline_table(const TomlKeyPath& path, size_t depth) {
    ++p_;
    // The node is created before its members so that walk can hang dotted sub-tables under it.
    size_t node = new_node(TomlNode::Kind::InlineTable, path);
    skip_space(nullptr);
    if (at('}')) {
      ++p_;
      return node;
    }
    for (;;) {
      size_t key_begin = p_;
      TomlKeyPath keys;
      size_t key_end = 0;
      if (!key(&keys, &key_end)) return TomlNode::npos;
      if (!at('=')) {
        fail("expected '=' after a key");
        return TomlNode::npos;
      }
      ++p_;
      skip_blanks();
      // Dotted keys inside braces make nested InlineTable nodes: { a.b = 1 } makes a, holding b.
      size_t current = walk(node, keys, TomlNode::Kind::InlineTable, TomlNode::npos, false);
      if (current == TomlNode::npos) return current;
      TomlKeyPath member_path = path;
      member_path.insert(member_path.end(), keys.begin(), keys.end());
      size_t value_begin = p_;
      size_t member = value(member_path, depth + 1);
      if (member == TomlNode::npos) return member;
      add_child(current, keys.back(), member);
      // Recorded for member_lines: the member's key text range and its value text range.
      doc_.nodes_[node].members.push_back({{key_begin, key_end}, {value_begin, p_}});
      skip_space(nullptr);
      if (at(',')) {
        ++p_;
        skip_space(nullptr);
      } else if (at('}')) {
        ++p_;
        return node;
      } else {
        fail("expected ',' or '}' in an inline table");
        return TomlNode::npos;
      }
    }
  }

  // Numbers, booleans, dates and times: kept as their text. A date and a
  // time may be separated by one blank.
  size_t scalar(const TomlKeyPath& path) {
    size_t begin = p_;
    auto stop = [&](char c) {
      return c == ',' || c == ']' || c == '}' || c == '#' || c == ' ' || c == '\t' || c == '\n' ||
             c == '\r' || c == '[' || c == '{' || c == '"' || c == '\'' || c == '=';
    };
    while (p_ < t_.size() && !stop(t_[p_])) ++p_;
    bool date = p_ - begin == 10 && t_[begin + 4] == '-' && t_[begin + 7] == '-';
    // A ten-character token with '-' at offsets 4 and 7, followed by one blank and a digit,
    // continues through the time, as in "1979-05-27 07:32:00".
    if (date && p_ + 1 < t_.size() && t_[p_] == ' ' && t_[p_ + 1] >= '0' && t_[p_ + 1] <= '9') {
      ++p_;
      while (p_ < t_.size() && !stop(t_[p_])) ++p_;
    }
    // An empty token, for example "=" at the end of a line, is not a value.
    if (p_ == begin) {
      fail("expected a value");
      return TomlNode::npos;
    }
    return new_node(TomlNode::Kind::OtherValue, path);
  }

  // Any of the four string forms, decoded into `*out`.
  bool string(std::string* out) {
    char quote = t_[p_];
    bool basic = quote == '"';
    bool multi_line = starts(basic ? "\"\"\"" : "'''");
    p_ += multi_line ? 3 : 1;
    // Only one line break is dropped there; any further line breaks are content.
    if (multi_line) line_break();  // a line break right after the opening quotes is not content
    for (;;) {
      if (p_ >= t_.size()) return fail("unterminated string");
      char c = t_[p_];
      if (c == quote) {
        if (!multi_line) {
          ++p_;
          return true;
        }
        size_t run = 0;
        while (p_ + run < t_.size() && t_[p_ + run] == quote) ++run;
        if (run >= 3) {
          // Up to two quotes right before the closing three belong to the content.
          out->append(std::min<size_t>(run - 3, 2), quote);
          p_ += std::min<size_t>(run, 5);
          return true;
        }
        // One or two quotes do not close a multi-line string and are content.
        out->append(run, quote);
        p_ += run;
      } else if (c == '\\' && basic) {
        if (!escape(multi_line, out)) return false;
      } else if ((c == '\n' || c == '\r') && !multi_line) {
        return fail("unterminated string");
      } else if (c == '\r' && starts("\r\n")) {
        // A lone '\r' inside a multi-line string falls to the last branch and is copied as is.
        out->push_back(
            '\n');  // line breaks inside a string read as "\n", as the TOML reader has them
        p_ += 2;
      } else {
        out->push_back(c);
        ++p_;
      }
    }
  }

  bool escape(bool multi_line, std::string* out) {
    ++p_;
    if (p_ >= t_.size()) return fail("unterminated string");
    char c = t_[p_];
    if (multi_line && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
      // A line-ending backslash drops the line break and the blanks that follow.
      while (p_ < t_.size() &&
             (t_[p_] == ' ' || t_[p_] == '\t' || t_[p_] == '\n' || t_[p_] == '\r'))
        ++p_;
      return true;
    }
    // The cursor moves past the escape letter before hex_escape reads its digits.
    ++p_;
    switch (c) {
      case 'b':
        out->push_back('\b');
        return true;
      case 't':
        out->push_back('\t');
        return true;
      case 'n':
        out->push_back('\n');
        return true;
      case 'f':
        out->push_back('\f');
        return true;
      case 'r':
        out->push_back('\r');
        return true;
      case 'e':
        out->push_back('\x1b');
        return true;
      case '"':
        out->push_back('"');
        return true;
      case '\\':
        out->push_back('\\');
        return true;
      case 'x':
        return hex_escape(2, out);
      case 'u':
        return hex_escape(4, out);
      case 'U':
        return hex_escape(8, out);
      default:
        return fail("unknown escape in a string");
    }
  }

  bool hex_escape(size_t digits, std::string* out) {
    // The check is needed because the loop indexes up to `digits` characters ahead.
    if (p_ + digits > t_.size()) return fail("short escape in a string");
    uint32_t code = 0;
    for (size_t i = 0; i < digits; ++i) {
      char c = t_[p_ + i];
      uint32_t digit;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        return fail("bad escape in a string");
      }
      // Eight hex digits fit in uint32_t, so the accumulation cannot overflow before the range
      // check.
      code = code * 16 + digit;
    }
    // Values above U+10FFFF and surrogate code points are refused.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return fail("bad escape in a string");
    p_ += digits;
    append_utf8(code, out);
    return true;
  }

  TomlDocument& doc_;
  std::string_view t_;
  size_t p_ = 0;
  // Stays empty until the first fail.
  std::string what_;
};

Result<TomlDocument, std::string> TomlDocument::parse(std::string text) {
  // The nesting check runs first, so deeply nested text reaches neither the TOML reader nor this
  // parser's recursion.
  if (std::optional<size_t> at = find_excess_nesting(text, kMaxTomlDepth)) {
    return failure(fmt::format("{}: tables and arrays are nested more than {} levels deep",
                               position_text(text, *at), kMaxTomlDepth));
  }
  if (Result<toml::table, TomlSyntaxError> read = read_toml(text); !read.ok()) {
    // The reader's description may quote a line break or other control
    // characters raw; the error is one line of text.
    const TomlSyntaxError& e = read.error();
    // The position comes from the reader's error, not from this parser.
    return failure(fmt::format("line {}, column {}: {}", e.source.begin.line, e.source.begin.column,
                               message_text(e.description)));
  }
  TomlDocument doc;
  doc.text_ = std::move(text);
  // A failure here is this parser's own "line L, column C: ..." text.
  if (Status<std::string> built = doc.build(); !built.ok()) return failure(built.error());
  return doc;
}

Status<std::string> TomlDocument::build() {
  // A fresh Parser each time, so cursor and failure state never carry over between builds.
  return Parser(*this).run();
}

}  // namespace gyx
