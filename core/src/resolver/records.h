// Module-level results of import resolution. Modules are named by their ids
// in the run's ModuleIndex; ids follow name order, so records sorted by ids
// are sorted by names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gyx {

// One module-level dependency; `to` is always a module of the index, `from`
// the importing file's module (the empty name for a root-level __init__.py).
struct ResolvedDep {
  uint32_t from = 0;
  uint32_t to = 0;
  uint32_t line = 0;

  auto operator<=>(const ResolvedDep&) const = default;
};

// An import that names no project module.
struct UnresolvedImport {
  uint32_t from = 0;
  std::string module;

  auto operator<=>(const UnresolvedImport&) const = default;
};

// An ancestor-package edge withheld because the ancestor contains the importer.
using SuppressedAncestorEdge = ResolvedDep;

// The merged, sorted, deduplicated result of all files.
struct ResolveResult {
  std::vector<ResolvedDep> deps;
  std::vector<UnresolvedImport> unresolved;  // only when asked for (see run_context)
  // Filled only when asked for (see run_context): nothing else reads it.
  std::vector<SuppressedAncestorEdge> suppressed;
};

// One edge of one file: the importer is the file itself.
struct FileEdge {
  uint32_t to = 0;
  uint32_t line = 0;

  auto operator<=>(const FileEdge&) const = default;
};

// One file's result, in the order the edges were found (unsorted, possibly
// with repeats).
struct FileResolution {
  std::vector<FileEdge> deps;
  std::vector<std::string> unresolved;  // the module texts
  std::vector<FileEdge> suppressed;
};

}  // namespace gyx
