// In-place edits of the [cycles] table of a "gyx.toml" document: the
// cyclic-files list is replaced, ignore entries are appended for cycles that
// have none yet. Everything else in the document keeps its text. These
// functions neither read nor write files and print nothing.
//
// The cycles table may be written as a [cycles] section, through dotted
// keys (cycles.max-cycles = 3) or only through the headers of the tables in
// it. Inline forms that a valid configuration may use are rewritten into
// their standard form with everything they hold kept: an inline cycles
// table becomes a [cycles] section, an inline array of ignore entries
// becomes [[cycles.ignore]] sections (and counts as existing entries).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config_edit/toml_document.h"

namespace gyx {

// The key path of the document's standard cycles table, creating it (a new
// [cycles] section after the document's last section) when missing and
// rewriting an inline table into a section. Nothing when "cycles" holds
// anything else (a plain value or an array of tables), which no loadable
// configuration does; the document is then unchanged.
std::optional<TomlKeyPath> cycles_table_mut(TomlDocument& doc);

// The canonical form of a cycle's file list: every '\' replaced by '/',
// nothing trimmed, sorted ascending byte by byte, duplicates kept.
std::vector<std::string> cycle_key(const std::vector<std::string>& files);

// Sets `cyclic-files` of the cycles table to `files` with '\' replaced by
// '/', sorted byte by byte (duplicates kept), one file per line:
//   cyclic-files = [
//       "a.py",
//   ]
// or "cyclic-files = []" when empty. The old value is replaced whole; the
// key keeps its place and the text before it, a missing key is appended as
// the table's last key. Returns false, changing nothing, only when the
// cycles table cannot be had (see `cycles_table_mut`).
bool set_cyclic_files(TomlDocument& doc, const std::vector<std::string>& files);

// Appends one [[cycles.ignore]] entry, holding only `files = [...]` in the
// plain layout, for each cycle whose key (`cycle_key`) no existing entry has,
// each key once, in ascending key order, after the existing entries. The
// keys of existing entries come from the string elements of their `files`
// (other elements are skipped). With nothing new the document is not
// touched at all. Returns the number of entries appended, or nothing,
// changing nothing, when the cycles table cannot be had or its `ignore`
// holds something other than entries.
std::optional<size_t> merge_ignored_cycles(TomlDocument& doc,
                                           const std::vector<std::vector<std::string>>& cycles);

}  // namespace gyx
