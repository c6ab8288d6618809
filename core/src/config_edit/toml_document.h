// A format-keeping TOML document: the text of a TOML file together with the
// tree of its tables, arrays and values, editable in place. Reading the text
// into the tree is in toml_document_parser.cpp, the edits in
// toml_document.cpp.
//
// The document keeps the exact text it was parsed from. An edit splices new
// text into it (replacing a value, appending a key-value line or a table
// section, removing a line) and reads the tree back, so everything the edit
// does not touch stays byte for byte as it was: comments, blank lines, key
// order, quoting, spacing and line endings. Rendering returns the text.
//
// Node pointers and references returned by the read functions stay valid
// only until the next edit, which rebuilds the tree.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/result.h"

namespace gyx {

using TomlKeyPath = std::vector<std::string>;

// One node of the tree.
struct TomlNode {
  enum class Kind {
    Table,          // the root, a [header] table, a table made by dotted keys or an implicit one
    InlineTable,    // { ... } written as a value
    ArrayOfTables,  // [[header]] entries; `items` are their tables
    Array,          // [ ... ] written as a value; `items` are its elements
    String,         // any of the four string forms; `string` is the decoded text
    OtherValue,     // integer, float, boolean, date or time
  };

  Kind kind = Kind::Table;
  TomlKeyPath path;  // keys from the root (array indices left out)
  std::vector<std::pair<std::string, size_t>>
      children;               // tables: key and node index, in file order
  std::vector<size_t> items;  // array of tables or array: node indices
  std::string string;         // String only

  // Where the text defines it. Tables: the section of their [header] or
  // [[header]] entry, else the section whose dotted keys made them (both
  // npos for the root and implicit tables). Values: the value's byte range
  // and, when it stands right of a key-value line's "=", that line.
  size_t header_section = npos;
  size_t dotted_section = npos;
  size_t begin = 0, end = 0;
  size_t key_value = npos;
  // InlineTable only: the byte ranges of each member's key and value text.
  std::vector<std::pair<std::pair<size_t, size_t>, std::pair<size_t, size_t>>> members;
  // Array only: the byte ranges of the comments between its elements.
  std::vector<std::pair<size_t, size_t>> comments;

  static constexpr size_t npos = static_cast<size_t>(-1);
};

// An array value under construction: elements with the text before each,
// the text between the last element and "]", and whether a comma follows
// the last element. New elements get the plain layout ("" before the first,
// " " before the others): ["a", "b"].
class TomlArray {
 public:
  // Appends `text` as a TOML basic string (see `toml_string`).
  void push_string(std::string_view text);
  size_t size() const { return values_.size(); }
  void set_prefix(size_t index, std::string prefix) { prefixes_[index] = std::move(prefix); }
  void set_closing(std::string closing) { closing_ = std::move(closing); }
  void set_trailing_comma(bool comma) { trailing_comma_ = comma; }

  // The array's TOML text, from "[" to "]".
  std::string render() const;

 private:
  std::vector<std::string> values_;
  std::vector<std::string> prefixes_;
  std::string closing_;
  bool trailing_comma_ = false;
};

// `text` as a TOML basic string: double quotes, '"' and '\' escaped, control
// characters as \b \t \n \f \r or \uXXXX, everything else unchanged. Bytes
// that are not valid UTF-8 become U+FFFD, so the result is always valid TOML.
std::string toml_string(std::string_view text);

// Whether `c` may appear in a bare key: ASCII letters, digits, '-', '_'.
bool is_bare_key_char(char c);

// A key component as written in a key or header: bare when it is made of
// ASCII letters, digits, '-' and '_' only, else a basic string.
std::string toml_key(std::string_view key);

class TomlDocument {
 public:
  // Parses `text` (UTF-8, an optional byte-order mark kept as it is). A text
  // that is not a valid TOML document fails with one line: "line L, column
  // C: " and the TOML reader's description.
  static Result<TomlDocument, std::string> parse(std::string text);

  // The document's text: exactly the parsed text when nothing was edited.
  const std::string& render() const { return text_; }

  const TomlNode& root() const { return nodes_[0]; }
  // The item under `key` of a table or inline table, or null.
  const TomlNode* get(const TomlNode& table, std::string_view key) const;
  // The item at `path` from the root through tables and inline tables, or
  // null. The empty path is the root.
  const TomlNode* find(const TomlKeyPath& path) const;
  // The tables of an array of tables, or the elements of an array.
  std::vector<const TomlNode*> items(const TomlNode& node) const;

  // The byte ranges of the text that defines `path` and everything below
  // it: each section under it (its header and key-value lines, not the
  // comments and blank lines after them) and each key-value line elsewhere
  // whose key leads under it; in text order, disjoint.
  std::vector<std::pair<size_t, size_t>> defining_ranges(const TomlKeyPath& path) const;

  // Edits. Each takes the key path of a standard table (the root is the
  // empty path) and returns false, changing nothing, when that path does
  // not name a standard table or the key holds an item the edit cannot
  // work on.

  // Sets the value under `key` to `value_text` (a complete TOML value).
  // An existing value is replaced in place: its key, the text before it and
  // what follows it on its line stay. An existing table or array of tables
  // under the key is removed first. A missing key is appended as the
  // table's last key (as a dotted key for a table made of dotted keys; an
  // implicit table gets its [header]).
  bool set_value(const TomlKeyPath& table, std::string_view key, std::string_view value_text);

  // Makes sure `key` holds a standard table: a missing key gets a new empty
  // [header] section after the parent table's sections; an inline table is
  // rewritten as a [header] section holding its members as written (an
  // empty one simply becomes the new section). Fails for any other item.
  bool ensure_table(const TomlKeyPath& table, std::string_view key);

  // Appends a table with the key-value lines `entries` (key text and value
  // text, written as given) to the array of tables under `key`, after its
  // last entry; a missing key gets a new array of tables after the parent
  // table's sections. An inline array whose elements are all inline tables
  // (an empty one included) is first rewritten as [[header]] sections, one
  // per element with its members as written, its comments kept above them.
  // Fails for any other item.
  bool push_table(const TomlKeyPath& table, std::string_view key,
                  const std::vector<std::pair<std::string, std::string>>& entries);

 private:
  // One [header] or [[header]] line and the key-value lines under it;
  // section 0 is the part before the first header.
  struct Section {
    TomlKeyPath path;
    size_t table = 0;       // node index of the table the section fills
    size_t line_begin = 0;  // start of the header line
    size_t body_end = 0;    // end of the last key-value line, else of the header line
  };
  struct KeyValue {
    size_t section = 0;
    size_t line_begin = 0, value_end = 0, line_end = 0;  // line_end: after its line break
  };

  class Parser;

  TomlDocument() = default;
  // Reads the tree of `text_` again; fails when the text is not understood.
  Status<std::string> build();
  // Replaces [begin, end) of the text and reads the tree again.
  void splice(size_t begin, size_t end, std::string_view replacement);
  // Where new sections below `path` go: after the last section under it.
  size_t region_end(const TomlKeyPath& path) const;
  // Inserts `section_text` (starting with its header line) at `pos`, after
  // an empty line unless it opens the document.
  void insert_section(size_t pos, std::string section_text);
  const TomlNode* standard_table(const TomlKeyPath& path) const;
  // defining_ranges, with each section reaching up to the next section
  // when `to_next_section`.
  std::vector<std::pair<size_t, size_t>> ranges_under(const TomlKeyPath& path,
                                                      bool to_next_section) const;
  std::string header_text(const TomlKeyPath& path, std::string_view key, bool array) const;
  std::string member_lines(const TomlNode& inline_table) const;
  // What follows the value `node` on its key-value line when that holds a
  // comment (blanks and comment, no line break), else "".
  std::string line_tail(const TomlNode& node) const;
  // Removes the key-value line of the value `node`.
  void remove_line(const TomlNode& node);
  void remove_item(const TomlNode& node);

  std::string text_;
  size_t content_begin_ = 0;  // after a byte-order mark
  std::vector<TomlNode> nodes_;
  std::vector<Section> sections_;
  std::vector<KeyValue> key_values_;
};

}  // namespace gyx
