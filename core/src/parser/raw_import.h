// One import found in a Python file, before any resolution.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace gyx {

enum class ImportKind {
  Import,  // an import statement
  From,    // a from-import statement
  String,  // a module name written as a string literal
};

// One imported name with its optional alias, as written in the source.
struct ImportedName {
  std::string name;                   // dotted module, a name, "*" or the literal's text
  std::optional<std::string> asname;  // never set for string imports

  bool operator==(const ImportedName&) const = default;
};

struct RawImport {
  // For a from-import, the module text after the leading dots (absent for
  // "from . import x"); absent for import statements and string imports.
  std::optional<std::string> module;
  std::vector<ImportedName> names;
  uint32_t level = 0;  // leading dots of a from-import, else 0
  uint32_t line = 0;   // 1-based line where the statement or literal begins
  ImportKind kind = ImportKind::Import;

  bool operator==(const RawImport&) const = default;
};

// One file's imports in memory reused from file to file: the list is the
// first `size` items; the items past them are left from earlier files, and
// their texts and name lists are overwritten in place by later imports, so
// a reader of many files allocates mostly while its lists grow: a text given
// up (an import with no module or alias) or names cut off (an import with
// fewer names) are allocated again by a later import that needs them.
struct ImportList {
  std::vector<RawImport> items;
  size_t size = 0;
  // Bytes that the items' texts and name lists took beyond the memory they
  // held, since the list was made (each allocation counted, so an upper
  // bound of what they hold): a reader that keeps the list from file to file
  // frees it once this passes a bound, as the names of one huge import would
  // otherwise stay with it for good.
  size_t grown = 0;

  std::span<const RawImport> view() const { return {items.data(), size}; }
};

}  // namespace gyx
