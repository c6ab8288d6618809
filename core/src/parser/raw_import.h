// One import found in a Python file, before any resolution.
#pragma once

#include <cstdint>
#include <optional>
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

}  // namespace gyx
