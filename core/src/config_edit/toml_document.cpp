/*
 * Implements the edits of a format-keeping TOML document, together with helpers that turn strings
 * and keys into TOML text. Each edit looks up a standard table through find and get, then works
 * out a byte position from the sections and key-value lines the parser recorded, and splices text
 * in at that position. splice and remove_item both read the whole text back, so every node pointer
 * taken before them is stale afterwards; this is why set_value looks its table up again after
 * remove_item. region_end picks where new sections go, and insert_section adds the blank line that
 * separates them.
 */
#include "config_edit/toml_document.h"

#include <algorithm>

#include <fmt/format.h>

#include "util/utf8.h"

namespace gyx {
namespace {

// True when `path` starts with every key of `prefix`. The empty prefix matches every path, so
// {"a","b"} has the prefixes {} and {"a"} but not {"b"}.
bool has_prefix(const TomlKeyPath& path, const TomlKeyPath& prefix) {
  return path.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

// Text with the line break at its end removed.
std::string_view without_line_break(std::string_view text) {
  // The "\n" comes off first and then a "\r", so a "\r\n" ending and a "\n" ending are both
  // removed.
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

}  // namespace

void TomlArray::push_string(std::string_view text) {
  // prefixes_ stays index-aligned with values_. Pushing "a" and then "b" stores the prefixes ""
  // and " ", which render as ["a", "b"].
  prefixes_.push_back(values_.empty() ? "" : " ");
  values_.push_back(toml_string(text));
}

std::string TomlArray::render() const {
  std::string out = "[";
  for (size_t i = 0; i < values_.size(); ++i) {
    // Each comma goes before the next element's prefix, so a prefix is exactly the text between a
    // comma and its value.
    if (i > 0) out.push_back(',');
    out += prefixes_[i];
    out += values_[i];
  }
  // A trailing comma is written only after an element, so an empty array always renders as "[" +
  // closing + "]".
  if (trailing_comma_ && !values_.empty()) out.push_back(',');
  out += closing_;
  out.push_back(']');
  return out;
}

std::string toml_string(std::string_view text) {
  // Ill-formed bytes become U+FFFD first, so every character below is valid.
  const std::string valid = display_text(text);
  std::string out = "\"";
  for (size_t pos = 0; pos < valid.size();) {
    size_t start = pos;
    // next_code_point moves pos past one code point, so [start, pos) is that character's bytes and
    // can be copied whole.
    char32_t c = next_code_point(valid, &pos);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{:04X}", static_cast<uint32_t>(c));
        } else {
          out.append(valid, start, pos - start);
        }
    }
  }
  out.push_back('"');
  return out;
}

bool is_bare_key_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

std::string toml_key(std::string_view key) {
  // An empty key is never bare, because all_of would accept it; the explicit check sends it
  // through toml_string instead.
  bool bare = !key.empty() && std::all_of(key.begin(), key.end(), is_bare_key_char);
  return bare ? std::string(key) : toml_string(key);
}

const TomlNode* TomlDocument::get(const TomlNode& table, std::string_view key) const {
  // A linear search in file order that returns the first child with a matching key.
  for (const auto& [name, index] : table.children) {
    if (name == key) return &nodes_[index];
  }
  return nullptr;
}

const TomlNode* TomlDocument::find(const TomlKeyPath& path) const {
  const TomlNode* node = &root();
  for (const std::string& key : path) {
    // Reaching a string, an array or an array of tables before the path ends gives null, so find
    // never steps into arrays of tables.
    if (node->kind != TomlNode::Kind::Table && node->kind != TomlNode::Kind::InlineTable)
      return nullptr;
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
  // Only Kind::Table qualifies, so inline tables and arrays of tables are refused as edit targets.
  // The empty path (the root) always qualifies.
  return node && node->kind == TomlNode::Kind::Table ? node : nullptr;
}

void TomlDocument::splice(size_t begin, size_t end, std::string_view replacement) {
  // The whole text is copied before the replacement so that a failed read-back can restore it.
  std::string before = text_;
  text_.replace(begin, end - begin, replacement);
  if (!build().ok()) {
    // Edits only write well-formed text; should one not read back, the
    // document stays as it was rather than holding text it cannot edit.
    text_ = std::move(before);
    (void)build();
  }
}

size_t TomlDocument::region_end(const TomlKeyPath& path) const {
  // Scanning from the last section backwards finds the last section whose path starts with `path`.
  // For {"a"} with sections [a], [b], [a.c], the result is the end of [a.c]'s body. For the empty
  // path every section matches, so the result is the end of the last section.
  for (size_t s = sections_.size(); s-- > 0;) {
    if (has_prefix(sections_[s].path, path)) return sections_[s].body_end;
  }
  const TomlNode* node = find(path);
  // With no section under it, a table made by dotted keys ends where the section holding those
  // keys ends. Otherwise new text goes at the end of the part before the first header.
  if (node && node->dotted_section != TomlNode::npos)
    return sections_[node->dotted_section].body_end;
  return sections_[0].body_end;
}

void TomlDocument::insert_section(size_t pos, std::string section_text) {
  std::string insert;
  // No separating blank line is added at the start of the content. At a text end that lacks a
  // final line break, an extra "\n" first finishes the last line, so the separator is still a
  // whole blank line.
  if (pos > content_begin_) {
    if (pos == text_.size() && text_.back() != '\n') insert = "\n";
    insert += "\n";
  }
  insert += section_text;
  splice(pos, pos, insert);
}

std::string TomlDocument::header_text(const TomlKeyPath& path, std::string_view key,
                                      bool array) const {
  std::string out = array ? "[[" : "[";
  // Each component is quoted only when needed: path {"a","b c"} with key "d" gives [a."b c".d].
  for (const std::string& part : path) out += toml_key(part) + ".";
  out += toml_key(key);
  out += array ? "]]" : "]";
  return out;
}

std::string TomlDocument::member_lines(const TomlNode& inline_table) const {
  std::string out;
  for (const auto& [key, value] : inline_table.members) {
    // Copies from the start of each member's key to the end of its value, so the spacing around
    // "=" and the value text stay as written. Commas and comments between members are not copied.
    out.append(text_, key.first, value.second - key.first);
    out.push_back('\n');
  }
  return out;
}

std::string TomlDocument::line_tail(const TomlNode& node) const {
  const KeyValue& kv = key_values_[node.key_value];
  std::string tail(
      without_line_break(std::string_view(text_).substr(kv.value_end, kv.line_end - kv.value_end)));
  // Between value_end and the line break the parser allows only blanks and a comment, so a '#'
  // means a comment. A tail holding only blanks is dropped.
  if (tail.find('#') == std::string::npos) tail.clear();
  return tail;
}

void TomlDocument::remove_line(const TomlNode& node) {
  const KeyValue kv = key_values_[node.key_value];
  splice(kv.line_begin, kv.line_end, "");
}

std::vector<std::pair<size_t, size_t>> TomlDocument::ranges_under(const TomlKeyPath& path,
                                                                  bool to_next_section) const {
  // Every section under the path and every key-value line elsewhere that
  // defines something under it.
  std::vector<std::pair<size_t, size_t>> ranges;
  // Starts at 1: section 0 has the empty path and is never a removable section.
  for (size_t s = 1; s < sections_.size(); ++s) {
    if (!has_prefix(sections_[s].path, path)) continue;
    size_t end = sections_[s].body_end;
    if (to_next_section)
      end = s + 1 < sections_.size() ? sections_[s + 1].line_begin : text_.size();
    ranges.emplace_back(sections_[s].line_begin, end);
  }
  for (const TomlNode& n : nodes_) {
    if (n.key_value == TomlNode::npos || !has_prefix(n.path, path)) continue;
    const KeyValue& kv = key_values_[n.key_value];
    // Lines inside a section already in the list are skipped so their bytes are not counted twice.
    // Section 0 is not in the list, so its lines stay, even when its empty path matches an empty
    // `path`.
    if (has_prefix(sections_[kv.section].path, path) && kv.section != 0)
      continue;  // inside a section above
    ranges.emplace_back(kv.line_begin, kv.line_end);
  }
  // Sorted by start so that callers can walk the ranges in text order, or in reverse to erase
  // them.
  std::sort(ranges.begin(), ranges.end());
  return ranges;
}

std::vector<std::pair<size_t, size_t>> TomlDocument::defining_ranges(
    const TomlKeyPath& path) const {
  return ranges_under(path, false);
}

void TomlDocument::remove_item(const TomlNode& node) {
  // The comments and blank lines after a removed section go with it.
  std::vector<std::pair<size_t, size_t>> ranges = ranges_under(node.path, true);
  std::string before = text_;
  // Erasing back to front leaves the offsets of the earlier ranges unchanged while the later ones
  // are removed.
  for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
    text_.erase(range->first, range->second - range->first);
  }
  // All ranges are erased before a single read-back. On failure the old text is restored, as
  // splice does.
  if (!build().ok()) {
    text_ = std::move(before);
    (void)build();
  }
}

bool TomlDocument::set_value(const TomlKeyPath& path, std::string_view key,
                             std::string_view value_text) {
  const TomlNode* table = standard_table(path);
  if (!table) return false;
  const TomlNode* item = get(*table, key);
  // A value written after "=" has only its own byte range replaced, so its key, the spacing, any
  // comment and the line ending stay.
  if (item && item->key_value != TomlNode::npos) {
    splice(item->begin, item->end, value_text);
    return true;
  }
  if (item) {
    // A table or an array of tables is removed with all its sections. That reads the text back, so
    // the table is looked up again before its node is used.
    remove_item(*item);
    table = standard_table(path);
    if (!table) return false;
  }
  std::string line = toml_key(key) + " = " + std::string(value_text) + "\n";
  size_t pos;
  // A table with its own header gets the new line at the end of that section's key-value lines,
  // before any trailing comments.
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
    // The new header names the full path, for example [a.b] for path {"a","b"}. The header goes
    // after the last section under that path.
    insert_section(region_end(path), header_text(parent, path.back(), false) + "\n" + line);
    return true;
  }
  // When the line is appended at a text end that has no final line break, a "\n" goes first,
  // unless nothing but a byte-order mark comes before.
  bool needs_break = pos == text_.size() && pos > content_begin_ && text_.back() != '\n';
  splice(pos, pos, needs_break ? "\n" + line : line);
  return true;
}

bool TomlDocument::ensure_table(const TomlKeyPath& path, std::string_view key) {
  const TomlNode* table = standard_table(path);
  if (!table) return false;
  const TomlNode* item = get(*table, key);
  if (!item) {
    // A missing key gets an empty [header] section placed after the parent's sections.
    insert_section(region_end(path), header_text(path, key, false) + "\n");
    return true;
  }
  // A table made by a header, by dotted keys or implicitly already counts as a standard table, so
  // it succeeds unchanged.
  if (item->kind == TomlNode::Kind::Table) return true;
  // Only an inline table written after "=" can be moved. One nested inside another value has no
  // line of its own.
  if (item->kind != TomlNode::Kind::InlineTable || item->key_value == TomlNode::npos) return false;
  std::string section =
      header_text(path, key, false) + line_tail(*item) + "\n" + member_lines(*item);
  // The line is removed before region_end runs, because the removal reads the text back and shifts
  // every later offset.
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
  // Entry names and values are written verbatim, with no quoting by toml_key, so callers must pass
  // valid TOML key and value text.
  for (const auto& [name, value] : entries) entry += name + " = " + value + "\n";
  TomlKeyPath array_path = path;
  array_path.emplace_back(key);

  const TomlNode* item = get(*table, key);
  if (item && item->kind == TomlNode::Kind::Array && item->key_value != TomlNode::npos) {
    std::vector<const TomlNode*> elements = items(*item);
    // all_of is true for an empty array, so "k = []" is simply replaced by the new entry.
    bool all_tables = std::all_of(elements.begin(), elements.end(), [](const TomlNode* element) {
      return element->kind == TomlNode::Kind::InlineTable;
    });
    if (!all_tables) return false;
    // Each element becomes a section; the comments between the elements go
    // above the section that follows them, those after the last element
    // below its section.
    std::string converted;
    // The index persists across calls of the lambda, so each comment is emitted once and in text
    // order.
    size_t comment = 0;
    auto comments_before = [&](size_t pos) {
      for (; comment < item->comments.size() && item->comments[comment].first < pos; ++comment) {
        converted.append(text_, item->comments[comment].first,
                         item->comments[comment].second - item->comments[comment].first);
        converted.push_back('\n');
      }
    };
    for (size_t i = 0; i < elements.size(); ++i) {
      // A blank line separates consecutive converted sections.
      if (i > 0) converted.push_back('\n');
      comments_before(elements[i]->begin);
      // Only the first converted section carries the comment that followed the array on its line.
      converted += header + (i == 0 ? line_tail(*item) : "") + "\n" + member_lines(*elements[i]);
    }
    // Passing the text's size flushes the comments that follow the last element.
    comments_before(text_.size());
    if (!converted.empty()) converted.push_back('\n');
    remove_line(*item);
    // region_end runs after remove_line has read the text back, so the insertion offset matches
    // the shortened text.
    insert_section(region_end(path), converted + entry);
    return true;
  }
  if (!item) {
    insert_section(region_end(path), entry);
    return true;
  }
  // A plain value, a table, or an inline array holding anything other than inline tables cannot
  // take a new entry.
  if (item->kind != TomlNode::Kind::ArrayOfTables) return false;
  // Searching under the array's own path finds its last [[key]] entry, or a later sub-table
  // section of that entry, so the new entry follows all of them.
  insert_section(region_end(array_path), entry);
  return true;
}

}  // namespace gyx
