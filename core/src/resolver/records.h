// Module-level results of import resolution.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gyx {

// One module-level dependency; `to` is always a module of the index.
struct ResolvedDep {
  std::string from;  // importing module (empty for a root-level __init__.py)
  std::string to;
  uint32_t line = 0;

  auto operator<=>(const ResolvedDep&) const = default;
};

// An import that names no project module.
struct UnresolvedImport {
  std::string from;
  std::string module;

  auto operator<=>(const UnresolvedImport&) const = default;
};

// An ancestor-package edge withheld because the ancestor contains the importer.
struct SuppressedAncestorEdge {
  std::string from;
  std::string to;
  uint32_t line = 0;

  auto operator<=>(const SuppressedAncestorEdge&) const = default;
};

// One file's result (FileResolution) and the merged, sorted, deduplicated
// result of all files (ResolveResult) share this shape.
struct ResolveResult {
  std::vector<ResolvedDep> deps;
  std::vector<UnresolvedImport> unresolved;
  std::vector<SuppressedAncestorEdge> suppressed;
};
using FileResolution = ResolveResult;

}  // namespace gyx
