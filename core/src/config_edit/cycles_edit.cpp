/*
 * Implements the [cycles] edits on a TomlDocument. cycle_key turns a file list into its canonical
 * comparison form, and existing_keys collects those keys from the entries the document already
 * has. set_cyclic_files and merge_ignored_cycles each obtain the standard cycles table through
 * cycles_table_mut before writing. merge_ignored_cycles works out and checks everything it needs
 * before its first write, so a refusal leaves the text untouched.
 */
#include "config_edit/cycles_edit.h"

#include <algorithm>
#include <set>

#include "util/path_text.h"

namespace gyx {
namespace {

constexpr const char* kCycles = "cycles";

// Both the section form and the inline form count as a table; a null node does not.
bool is_table(const TomlNode* node) {
  return node && (node->kind == TomlNode::Kind::Table || node->kind == TomlNode::Kind::InlineTable);
}

// The keys of the ignore entries the document already has, inline ones
// included.
std::set<std::vector<std::string>> existing_keys(const TomlDocument& doc) {
  std::set<std::vector<std::string>> keys;
  const TomlNode* cycles = doc.get(doc.root(), kCycles);
  if (!is_table(cycles)) return keys;
  const TomlNode* ignore = doc.get(*cycles, "ignore");
  if (!ignore ||
      (ignore->kind != TomlNode::Kind::ArrayOfTables && ignore->kind != TomlNode::Kind::Array)) {
    return keys;
  }
  // An entry that is not a table, or whose files is not an array, adds no key; a files array
  // holding no strings adds the empty key.
  for (const TomlNode* entry : doc.items(*ignore)) {
    const TomlNode* files = is_table(entry) ? doc.get(*entry, "files") : nullptr;
    if (!files || files->kind != TomlNode::Kind::Array) continue;
    std::vector<std::string> texts;
    for (const TomlNode* element : doc.items(*files)) {
      if (element->kind == TomlNode::Kind::String) texts.push_back(element->string);
    }
    keys.insert(cycle_key(texts));
  }
  return keys;
}

}  // namespace

std::optional<TomlKeyPath> cycles_table_mut(TomlDocument& doc) {
  // This is checked before ensure_table, so a "cycles" of any other kind returns nothing and the
  // document is not touched.
  const TomlNode* cycles = doc.get(doc.root(), kCycles);
  if (cycles && cycles->kind != TomlNode::Kind::Table &&
      cycles->kind != TomlNode::Kind::InlineTable) {
    return std::nullopt;
  }
  if (!doc.ensure_table({}, kCycles)) return std::nullopt;
  return TomlKeyPath{kCycles};
}

std::vector<std::string> cycle_key(const std::vector<std::string>& files) {
  std::vector<std::string> key;
  key.reserve(files.size());
  for (const std::string& file : files) {
    key.push_back(normalise_path_text(file, {.backslashes = Backslashes::ToSlashFirst}));
  }
  // std::string compares bytes as unsigned, so a name starting with a byte above 0x7F sorts after
  // "z.py".
  std::stable_sort(key.begin(), key.end());
  return key;
}

bool set_cyclic_files(TomlDocument& doc, const std::vector<std::string>& files) {
  TomlArray array;
  for (const std::string& file : cycle_key(files)) array.push_string(file);
  if (array.size() > 0) {
    // Each element goes on its own line, indented four spaces, with a trailing comma and the
    // closing bracket on a new line; an empty array keeps its one-line "[]".
    for (size_t i = 0; i < array.size(); ++i) array.set_prefix(i, "\n    ");
    array.set_trailing_comma(true);
    array.set_closing("\n");
  }
  std::optional<TomlKeyPath> cycles = cycles_table_mut(doc);
  return cycles && doc.set_value(*cycles, "cyclic-files", array.render());
}

std::optional<size_t> merge_ignored_cycles(TomlDocument& doc,
                                           const std::vector<std::vector<std::string>>& cycles) {
  std::set<std::vector<std::string>> known = existing_keys(doc);
  std::vector<std::vector<std::string>> added;
  for (const std::vector<std::string>& cycle : cycles) {
    std::vector<std::string> key = cycle_key(cycle);
    // Inserting into known drops keys already in the document and repeats within the input alike.
    if (known.insert(key).second) added.push_back(std::move(key));
  }
  // With nothing new, the function returns before the shape check, so it neither rewrites nor
  // refuses, even when ignore holds plain values.
  if (added.empty()) return 0;
  // Vectors sort element by element, so {a.py} comes before {a.py, b.py}, which comes before
  // {b.py}.
  std::sort(added.begin(), added.end());

  // Refuse before anything is rewritten: ignore entries must be an array of
  // tables or an inline array of inline tables.
  if (const TomlNode* ignore = doc.find({kCycles, "ignore"})) {
    std::vector<const TomlNode*> entries = doc.items(*ignore);
    // all_of is true on an empty range, so "ignore = []" counts as inline entries.
    bool inline_entries = ignore->kind == TomlNode::Kind::Array &&
                          std::all_of(entries.begin(), entries.end(), [](const TomlNode* entry) {
                            return entry->kind == TomlNode::Kind::InlineTable;
                          });
    if (ignore->kind != TomlNode::Kind::ArrayOfTables && !inline_entries) return std::nullopt;
  }
  std::optional<TomlKeyPath> table = cycles_table_mut(doc);
  if (!table) return std::nullopt;
  for (const std::vector<std::string>& key : added) {
    TomlArray files;
    for (const std::string& file : key) files.push_string(file);
    if (!doc.push_table(*table, "ignore", {{"files", files.render()}})) return std::nullopt;
  }
  return added.size();
}

}  // namespace gyx
