#include "config_edit/toml_document.h"

#include <toml++/toml.h>

#include <fmt/format.h>

#include <algorithm>

#include "config/nesting.h"
#include "util/unicode.h"

namespace gyx {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_bare_key_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool has_prefix(const TomlKeyPath& path, const TomlKeyPath& prefix) {
  return path.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

void append_utf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// "line L, column C" of a byte offset, columns counted in characters.
std::string position_text(std::string_view text, size_t offset) {
  size_t line = 1, line_start = 0;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  size_t column = 1;
  for (size_t pos = line_start; pos < offset && pos < text.size(); ++column) {
    unicode::next_code_point(text, &pos);
  }
  return fmt::format("line {}, column {}", line, column);
}

// Text with the line break at its end removed.
std::string_view without_line_break(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

}  // namespace

// Reads the text of a document into its tree. The text has already passed
// the TOML reader, so this reader only needs to find the structure; it
// still refuses anything it does not understand instead of guessing.
class TomlDocument::Parser {
 public:
  explicit Parser(TomlDocument& doc) : doc_(doc), t_(doc.text_) {}

  bool run(std::string* error) {
    doc_.nodes_.assign(1, TomlNode{});
    doc_.sections_.assign(1, Section{});
    doc_.key_values_.clear();
    doc_.content_begin_ = t_.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
    p_ = doc_.content_begin_;
    doc_.sections_[0].body_end = p_;
    size_t section = 0;
    size_t table = 0;
    while (p_ < t_.size()) {
      size_t line_begin = p_;
      skip_blanks();
      if (p_ >= t_.size()) break;
      char c = t_[p_];
      bool ok = true;
      if (c == '#' || c == '\n' || c == '\r') {
        ok = end_line();
      } else if (c == '[') {
        ok = header(line_begin, &section, &table);
      } else {
        ok = key_value(line_begin, section, table);
      }
      if (!ok) {
        *error = position_text(t_, p_) + ": " + (what_.empty() ? "unexpected text" : what_);
        return false;
      }
    }
    return true;
  }

 private:
  bool fail(const char* what) {
    if (what_.empty()) what_ = what;
    return false;
  }
  bool at(char c) const { return p_ < t_.size() && t_[p_] == c; }
  bool starts(std::string_view s) const { return t_.compare(p_, s.size(), s) == 0; }
  void skip_blanks() {
    while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\t')) ++p_;
  }
  void skip_comment() {
    if (at('#')) {
      while (p_ < t_.size() && t_[p_] != '\n') ++p_;
      // A comment ends before a "\r\n" line break.
      if (p_ > 0 && t_[p_ - 1] == '\r' && p_ < t_.size()) --p_;
    }
  }
  bool line_break() {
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

  bool header(size_t line_begin, size_t* section, size_t* table) {
    bool array = starts("[[");
    p_ += array ? 2 : 1;
    skip_blanks();
    TomlKeyPath path;
    size_t key_end = 0;
    if (!key(&path, &key_end)) return false;
    if (!starts(array ? "]]" : "]")) return fail("expected the end of a table header");
    p_ += array ? 2 : 1;
    if (!end_line()) return false;

    size_t section_index = doc_.sections_.size();
    size_t current = 0;
    TomlKeyPath walked;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
      walked.push_back(path[i]);
      size_t next = child(current, path[i]);
      if (next == TomlNode::npos) {
        next = new_node(TomlNode::Kind::Table, walked);
        add_child(current, path[i], next);
      } else if (doc_.nodes_[next].kind == TomlNode::Kind::ArrayOfTables) {
        if (doc_.nodes_[next].items.empty()) return fail("empty array of tables");
        next = doc_.nodes_[next].items.back();
      } else if (doc_.nodes_[next].kind != TomlNode::Kind::Table) {
        return fail("a table header crosses a value");
      }
      current = next;
    }
    size_t existing = child(current, path.back());
    size_t filled;
    if (array) {
      if (existing == TomlNode::npos) {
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
      filled = existing;
    } else {
      return fail("a table is defined twice");
    }
    doc_.nodes_[filled].header_section = section_index;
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
    TomlKeyPath path = doc_.nodes_[table].path;
    size_t current = table;
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
      path.push_back(keys[i]);
      size_t next = child(current, keys[i]);
      if (next == TomlNode::npos) {
        next = new_node(TomlNode::Kind::Table, path);
        doc_.nodes_[next].dotted_section = section;
        add_child(current, keys[i], next);
      } else if (doc_.nodes_[next].kind != TomlNode::Kind::Table) {
        return fail("a dotted key crosses a value");
      }
      current = next;
    }
    if (child(current, keys.back()) != TomlNode::npos) return fail("a key is defined twice");
    path.push_back(keys.back());
    size_t node = value(path, 0);
    if (node == TomlNode::npos) return false;
    size_t value_end = p_;
    if (!end_line()) return false;
    doc_.nodes_[node].key_value = doc_.key_values_.size();
    doc_.key_values_.push_back(KeyValue{section, line_begin, value_end, p_});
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
      if (at(',')) {
        ++p_;
      } else if (!at(']')) {
        fail("expected ',' or ']' in an array");
        return TomlNode::npos;
      }
    }
    ++p_;
    size_t node = new_node(TomlNode::Kind::Array, path);
    doc_.nodes_[node].items = std::move(items);
    doc_.nodes_[node].comments = std::move(comments);
    return node;
  }

  size_t inline_table(const TomlKeyPath& path, size_t depth) {
    ++p_;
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
      size_t current = node;
      TomlKeyPath member_path = path;
      for (size_t i = 0; i + 1 < keys.size(); ++i) {
        member_path.push_back(keys[i]);
        size_t next = child(current, keys[i]);
        if (next == TomlNode::npos) {
          next = new_node(TomlNode::Kind::InlineTable, member_path);
          add_child(current, keys[i], next);
        } else if (doc_.nodes_[next].kind != TomlNode::Kind::InlineTable) {
          fail("a dotted key crosses a value");
          return TomlNode::npos;
        }
        current = next;
      }
      member_path.push_back(keys.back());
      size_t value_begin = p_;
      size_t member = value(member_path, depth + 1);
      if (member == TomlNode::npos) return member;
      add_child(current, keys.back(), member);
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
      return c == ',' || c == ']' || c == '}' || c == '#' || c == ' ' || c == '\t' || c == '\n' || c == '\r' ||
             c == '[' || c == '{' || c == '"' || c == '\'' || c == '=';
    };
    while (p_ < t_.size() && !stop(t_[p_])) ++p_;
    bool date = p_ - begin == 10 && t_[begin + 4] == '-' && t_[begin + 7] == '-';
    if (date && p_ + 1 < t_.size() && t_[p_] == ' ' && t_[p_ + 1] >= '0' && t_[p_ + 1] <= '9') {
      ++p_;
      while (p_ < t_.size() && !stop(t_[p_])) ++p_;
    }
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
        out->append(run, quote);
        p_ += run;
      } else if (c == '\\' && basic) {
        if (!escape(multi_line, out)) return false;
      } else if ((c == '\n' || c == '\r') && !multi_line) {
        return fail("unterminated string");
      } else if (c == '\r' && starts("\r\n")) {
        out->push_back('\n');  // line breaks inside a string read as "\n", as the TOML reader has them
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
      while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\t' || t_[p_] == '\n' || t_[p_] == '\r')) ++p_;
      return true;
    }
    ++p_;
    switch (c) {
      case 'b': out->push_back('\b'); return true;
      case 't': out->push_back('\t'); return true;
      case 'n': out->push_back('\n'); return true;
      case 'f': out->push_back('\f'); return true;
      case 'r': out->push_back('\r'); return true;
      case 'e': out->push_back('\x1b'); return true;
      case '"': out->push_back('"'); return true;
      case '\\': out->push_back('\\'); return true;
      case 'x': return hex_escape(2, out);
      case 'u': return hex_escape(4, out);
      case 'U': return hex_escape(8, out);
      default: return fail("unknown escape in a string");
    }
  }

  bool hex_escape(size_t digits, std::string* out) {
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
      code = code * 16 + digit;
    }
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return fail("bad escape in a string");
    p_ += digits;
    append_utf8(*out, code);
    return true;
  }

  TomlDocument& doc_;
  std::string_view t_;
  size_t p_ = 0;
  std::string what_;
};

void TomlArray::push_string(std::string_view text) {
  prefixes_.push_back(values_.empty() ? "" : " ");
  values_.push_back(toml_string(text));
}

std::string TomlArray::render() const {
  std::string out = "[";
  for (size_t i = 0; i < values_.size(); ++i) {
    if (i > 0) out.push_back(',');
    out += prefixes_[i];
    out += values_[i];
  }
  if (trailing_comma_ && !values_.empty()) out.push_back(',');
  out += closing_;
  out.push_back(']');
  return out;
}

std::string toml_string(std::string_view text) {
  std::string out = "\"";
  for (size_t pos = 0; pos < text.size();) {
    size_t start = pos;
    char32_t c = unicode::next_code_point(text, &pos);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c == unicode::kInvalidCodePoint) {
          out += "\xEF\xBF\xBD";
        } else if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{:04X}", static_cast<uint32_t>(c));
        } else {
          out.append(text.substr(start, pos - start));
        }
    }
  }
  out.push_back('"');
  return out;
}

std::string toml_key(std::string_view key) {
  bool bare = !key.empty() && std::all_of(key.begin(), key.end(), is_bare_key_char);
  return bare ? std::string(key) : toml_string(key);
}

std::optional<TomlDocument> TomlDocument::parse(std::string text, std::string* error) {
  if (std::optional<size_t> at = find_excess_nesting(text, kMaxTomlDepth)) {
    *error = fmt::format("{}: tables and arrays are nested more than {} levels deep", position_text(text, *at),
                         kMaxTomlDepth);
    return std::nullopt;
  }
  try {
    (void)toml::parse(text);
  } catch (const toml::parse_error& e) {
    *error = fmt::format("line {}, column {}: {}", e.source().begin.line, e.source().begin.column, e.description());
    return std::nullopt;
  }
  TomlDocument doc;
  doc.text_ = std::move(text);
  if (!doc.build(error)) return std::nullopt;
  return doc;
}

bool TomlDocument::build(std::string* error) { return Parser(*this).run(error); }

const TomlNode* TomlDocument::get(const TomlNode& table, std::string_view key) const {
  for (const auto& [name, index] : table.children) {
    if (name == key) return &nodes_[index];
  }
  return nullptr;
}

const TomlNode* TomlDocument::find(const TomlKeyPath& path) const {
  const TomlNode* node = &root();
  for (const std::string& key : path) {
    if (node->kind != TomlNode::Kind::Table && node->kind != TomlNode::Kind::InlineTable) return nullptr;
    node = get(*node, key);
    if (!node) return nullptr;
  }
  return node;
}

std::vector<const TomlNode*> TomlDocument::items(const TomlNode& node) const {
  std::vector<const TomlNode*> out;
  out.reserve(node.items.size());
  for (size_t index : node.items) out.push_back(&nodes_[index]);
  return out;
}

const TomlNode* TomlDocument::standard_table(const TomlKeyPath& path) const {
  const TomlNode* node = find(path);
  return node && node->kind == TomlNode::Kind::Table ? node : nullptr;
}

void TomlDocument::splice(size_t begin, size_t end, std::string_view replacement) {
  std::string before = text_;
  text_.replace(begin, end - begin, replacement);
  std::string error;
  if (!build(&error)) {
    // Edits only write well-formed text; should one not read back, the
    // document stays as it was rather than holding text it cannot edit.
    text_ = std::move(before);
    build(&error);
  }
}

size_t TomlDocument::region_end(const TomlKeyPath& path) const {
  for (size_t s = sections_.size(); s-- > 0;) {
    if (has_prefix(sections_[s].path, path)) return sections_[s].body_end;
  }
  const TomlNode* node = find(path);
  if (node && node->dotted_section != TomlNode::npos) return sections_[node->dotted_section].body_end;
  return sections_[0].body_end;
}

void TomlDocument::insert_section(size_t pos, std::string section_text) {
  std::string insert;
  if (pos > content_begin_) {
    if (pos == text_.size() && text_.back() != '\n') insert = "\n";
    insert += "\n";
  }
  insert += section_text;
  splice(pos, pos, insert);
}

std::string TomlDocument::header_text(const TomlKeyPath& path, std::string_view key, bool array) const {
  std::string out = array ? "[[" : "[";
  for (const std::string& part : path) out += toml_key(part) + ".";
  out += toml_key(key);
  out += array ? "]]" : "]";
  return out;
}

std::string TomlDocument::member_lines(const TomlNode& inline_table) const {
  std::string out;
  for (const auto& [key, value] : inline_table.members) {
    out.append(text_, key.first, value.second - key.first);
    out.push_back('\n');
  }
  return out;
}

std::string TomlDocument::line_tail(const TomlNode& node) const {
  const KeyValue& kv = key_values_[node.key_value];
  std::string tail(without_line_break(std::string_view(text_).substr(kv.value_end, kv.line_end - kv.value_end)));
  if (tail.find('#') == std::string::npos) tail.clear();
  return tail;
}

void TomlDocument::remove_line(const TomlNode& node) {
  const KeyValue kv = key_values_[node.key_value];
  splice(kv.line_begin, kv.line_end, "");
}

void TomlDocument::remove_item(const TomlNode& node) {
  // Every section under the item, up to the next section, and every
  // key-value line that defines something under it.
  const TomlKeyPath path = node.path;
  std::vector<std::pair<size_t, size_t>> ranges;
  for (size_t s = 1; s < sections_.size(); ++s) {
    if (!has_prefix(sections_[s].path, path)) continue;
    size_t end = s + 1 < sections_.size() ? sections_[s + 1].line_begin : text_.size();
    ranges.emplace_back(sections_[s].line_begin, end);
  }
  for (const TomlNode& n : nodes_) {
    if (n.key_value == TomlNode::npos || !has_prefix(n.path, path)) continue;
    const KeyValue& kv = key_values_[n.key_value];
    if (has_prefix(sections_[kv.section].path, path) && kv.section != 0) continue;  // inside a removed section
    ranges.emplace_back(kv.line_begin, kv.line_end);
  }
  std::sort(ranges.rbegin(), ranges.rend());
  std::string before = text_;
  for (const auto& [begin, end] : ranges) text_.erase(begin, end - begin);
  std::string error;
  if (!build(&error)) {
    text_ = std::move(before);
    build(&error);
  }
}

bool TomlDocument::set_value(const TomlKeyPath& path, std::string_view key, std::string_view value_text) {
  const TomlNode* table = standard_table(path);
  if (!table) return false;
  const TomlNode* item = get(*table, key);
  if (item && item->key_value != TomlNode::npos) {
    splice(item->begin, item->end, value_text);
    return true;
  }
  if (item) {
    remove_item(*item);
    table = standard_table(path);
    if (!table) return false;
  }
  std::string line = toml_key(key) + " = " + std::string(value_text) + "\n";
  size_t pos;
  if (table->header_section != TomlNode::npos) {
    pos = sections_[table->header_section].body_end;
  } else if (path.empty()) {
    pos = sections_[0].body_end;
  } else if (table->dotted_section != TomlNode::npos) {
    const Section& section = sections_[table->dotted_section];
    std::string prefix;
    for (size_t i = section.path.size(); i < path.size(); ++i) prefix += toml_key(path[i]) + ".";
    line.insert(0, prefix);
    pos = section.body_end;
  } else {
    // An implicit table, so far named only by the headers of the tables in it.
    TomlKeyPath parent(path.begin(), path.end() - 1);
    insert_section(region_end(path), header_text(parent, path.back(), false) + "\n" + line);
    return true;
  }
  if (pos == text_.size() && pos > content_begin_ && text_.back() != '\n') line.insert(0, "\n");
  splice(pos, pos, line);
  return true;
}

bool TomlDocument::ensure_table(const TomlKeyPath& path, std::string_view key) {
  const TomlNode* table = standard_table(path);
  if (!table) return false;
  const TomlNode* item = get(*table, key);
  if (!item) {
    insert_section(region_end(path), header_text(path, key, false) + "\n");
    return true;
  }
  if (item->kind == TomlNode::Kind::Table) return true;
  if (item->kind != TomlNode::Kind::InlineTable || item->key_value == TomlNode::npos) return false;
  std::string section = header_text(path, key, false) + line_tail(*item) + "\n" + member_lines(*item);
  remove_line(*item);
  insert_section(region_end(path), section);
  return true;
}

bool TomlDocument::push_table(const TomlKeyPath& path, std::string_view key,
                              const std::vector<std::pair<std::string, std::string>>& entries) {
  const TomlNode* table = standard_table(path);
  if (!table) return false;
  std::string header = header_text(path, key, true);
  std::string entry = header + "\n";
  for (const auto& [name, value] : entries) entry += name + " = " + value + "\n";
  TomlKeyPath array_path = path;
  array_path.emplace_back(key);

  const TomlNode* item = get(*table, key);
  if (item && item->kind == TomlNode::Kind::Array && item->key_value != TomlNode::npos) {
    std::vector<const TomlNode*> elements = items(*item);
    bool all_tables = std::all_of(elements.begin(), elements.end(), [](const TomlNode* element) {
      return element->kind == TomlNode::Kind::InlineTable;
    });
    if (!all_tables) return false;
    // Each element becomes a section; the comments between the elements go
    // above the section that follows them, those after the last element
    // below its section.
    std::string converted;
    size_t comment = 0;
    auto comments_before = [&](size_t pos) {
      for (; comment < item->comments.size() && item->comments[comment].first < pos; ++comment) {
        converted.append(text_, item->comments[comment].first,
                         item->comments[comment].second - item->comments[comment].first);
        converted.push_back('\n');
      }
    };
    for (size_t i = 0; i < elements.size(); ++i) {
      if (i > 0) converted.push_back('\n');
      comments_before(elements[i]->begin);
      converted += header + (i == 0 ? line_tail(*item) : "") + "\n" + member_lines(*elements[i]);
    }
    comments_before(text_.size());
    if (!converted.empty()) converted.push_back('\n');
    remove_line(*item);
    insert_section(region_end(path), converted + entry);
    return true;
  }
  if (!item) {
    insert_section(region_end(path), entry);
    return true;
  }
  if (item->kind != TomlNode::Kind::ArrayOfTables) return false;
  insert_section(region_end(array_path), entry);
  return true;
}

}  // namespace gyx
