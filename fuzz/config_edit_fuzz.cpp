// Fuzz target for the in-place editor of the [cycles] table
// (set_cyclic_files, merge_ignored_cycles) on random documents and edits.
//
// The input is a document, a NUL byte and an edit: the edit's first byte
// picks the operation (even: set the cyclic files, odd: merge ignore
// entries) and its other bytes are lines, each a file for the first
// operation and a cycle of ','-separated files for the second, shown as
// the driver shows file texts (display_text). Without a NUL byte the edit
// is empty. Besides the sanitizers' findings, an input
// fails when, for a document that parses:
//   - the document does not render to its own text before any edit;
//   - an edit that fails changes the text;
//   - the edited text does not read as TOML again;
//   - the text outside the cycles table changes, other than by line breaks
//     added between sections;
//   - the edit did not take: the cyclic files differ from the sorted list
//     given, or some cycle given has no ignore entry;
//   - the same edit applied again to the result changes it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config_edit/cycles_edit.h"
#include "config_edit/toml_document.h"
#include "util/utf8.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "invariant broken: %s %s\n", what, detail.c_str());
  std::abort();
}

const gyx::TomlKeyPath kCycles = {"cycles"};

struct Edit {
  bool merge = false;
  std::vector<std::string> files;                // set_cyclic_files
  std::vector<std::vector<std::string>> cycles;  // merge_ignored_cycles
};

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  for (;;) {
    size_t at = text.find(separator);
    parts.push_back(gyx::display_text(text.substr(0, at)));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

Edit decode_edit(std::string_view encoded) {
  Edit edit;
  if (encoded.empty()) return edit;
  edit.merge = static_cast<unsigned char>(encoded[0]) % 2 == 1;
  encoded.remove_prefix(1);
  if (edit.merge) {
    for (const std::string& line : split(encoded, '\n')) edit.cycles.push_back(split(line, ','));
  } else {
    edit.files = split(encoded, '\n');
  }
  return edit;
}

bool apply(gyx::TomlDocument& doc, const Edit& edit) {
  return edit.merge ? gyx::merge_ignored_cycles(doc, edit.cycles).has_value()
                    : gyx::set_cyclic_files(doc, edit.files);
}

// The text with everything that defines the cycles table cut out.
std::string outside_cycles(const gyx::TomlDocument& doc) {
  const std::string& text = doc.render();
  std::string out;
  size_t pos = 0;
  for (const auto& [begin, end] : doc.defining_ranges(kCycles)) {
    out.append(text, pos, begin - pos);
    pos = end;
  }
  out.append(text, pos);
  return out;
}

// True when `before` is `after` with some line-break characters left out.
bool only_line_breaks_added(std::string_view before, std::string_view after) {
  size_t i = 0;
  for (char c : after) {
    if (i < before.size() && before[i] == c) {
      ++i;
    } else if (c != '\n' && c != '\r') {
      return false;
    }
  }
  return i == before.size();
}

std::vector<std::string> strings_of(const gyx::TomlDocument& doc, const gyx::TomlNode* array) {
  std::vector<std::string> out;
  if (!array || array->kind != gyx::TomlNode::Kind::Array) return out;
  for (const gyx::TomlNode* item : doc.items(*array)) {
    if (item->kind == gyx::TomlNode::Kind::String) out.push_back(item->string);
  }
  return out;
}

void check_took_effect(const gyx::TomlDocument& doc, const Edit& edit) {
  if (!edit.merge) {
    std::vector<std::string> files = strings_of(doc, doc.find({"cycles", "cyclic-files"}));
    if (files != gyx::cycle_key(edit.files)) fail("the cyclic files are not the sorted list given");
    return;
  }
  std::set<std::vector<std::string>> keys;
  const gyx::TomlNode* ignore = doc.find({"cycles", "ignore"});
  if (ignore && ignore->kind == gyx::TomlNode::Kind::ArrayOfTables) {
    for (const gyx::TomlNode* entry : doc.items(*ignore)) {
      keys.insert(gyx::cycle_key(strings_of(doc, doc.get(*entry, "files"))));
    }
  }
  for (const auto& cycle : edit.cycles) {
    if (!keys.count(gyx::cycle_key(cycle))) fail("a cycle given has no ignore entry");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  const std::string text(input.substr(0, nul));
  const Edit edit =
      decode_edit(nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1));

  gyx::Result<gyx::TomlDocument, std::string> doc = gyx::TomlDocument::parse(text);
  if (!doc.ok()) {
    const std::string& error = doc.error();
    if (error.empty() || error.find('\n') != std::string::npos)
      fail("parse error is not one line:", error);
    return 0;
  }
  if (doc->render() != text) fail("an unedited document renders differently");
  const std::string before_outside = outside_cycles(doc.value());

  if (!apply(doc.value(), edit)) {
    if (doc->render() != text) fail("a failed edit changed the text");
    return 0;
  }
  const std::string edited = doc->render();
  gyx::Result<gyx::TomlDocument, std::string> again = gyx::TomlDocument::parse(edited);
  if (!again.ok()) fail("the edited text does not read as TOML:", again.error() + "\n" + edited);
  if (!only_line_breaks_added(before_outside, outside_cycles(again.value()))) {
    fail("text outside the cycles table changed:", edited);
  }
  check_took_effect(again.value(), edit);
  if (!apply(again.value(), edit)) fail("the edit failed on its own result");
  if (again->render() != edited)
    fail("the same edit applied twice changed the text:", again->render());
  return 0;
}
