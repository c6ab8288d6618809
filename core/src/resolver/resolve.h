// Import resolution: turns each file's imports into module-level
// dependencies, unresolved imports and withheld ancestor-package edges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "discovery/discovery.h"
#include "parser/raw_import.h"
#include "resolver/index.h"
#include "resolver/records.h"

namespace gyx {

// The settings with which one file is resolved.
struct ResolveContext {
  size_t min_dots = 2;                // [parse] string-imports-min-dots
  bool include_ancestor_init = true;  // [resolve] include-ancestor-init
  bool is_init = false;               // the importing file is an __init__.py
  bool keep_suppressed = true;        // record withheld ancestor edges
  bool keep_unresolved = true;        // record the texts of unresolved imports
  StringImportsMode mode = StringImportsMode::CallSites;
};

// True when the last component of `path` is exactly "__init__.py".
bool is_init_path(std::string_view path);

// Whether a run lists the unresolved imports. Only the verbose
// listing reads them, and on large trees they are a large share of all the
// records (every standard-library import is one).
enum class UnresolvedList { Keep, Skip };

// The context shared by every file of a run (all but `is_init`): min_dots and
// mode of `config.parse`, include_ancestor_init of `config.resolve`;
// withheld edges are kept only when include_ancestor_init and
// include_self_ancestor_init are both on, since only the restoration of
// self-ancestor edges reads them; unresolved imports only with
// UnresolvedList::Keep.
ResolveContext run_context(const Config& config, UnresolvedList unresolved);

// One file's place in a run's resolution: its module id (kNoModule while the
// file has no resolved import list, as for a failed file) and its records.
struct FileSlot {
  uint32_t module = kNoModule;
  FileResolution records;
};

// Resolves the imports of `file` (whose module must be in `index`) by `run`
// into `*slot`. Touches nothing else, so the files of a run can be resolved
// on any threads in any order.
void resolve_into_slot(const PythonFile& file, std::span<const RawImport> imports,
                       const ModuleIndex& index, const ResolveContext& run, FileSlot* slot);

// Merges the slots of a run, one per file in file order: deps sorted by
// (from, to, line), unresolved by (from, module), suppressed by
// (from, to, line), each without duplicates, so the result does not depend
// on which thread filled which slot or when. Runs on the TBB pool.
ResolveResult merge_slots(std::vector<FileSlot> slots, const ModuleIndex& index);

// Resolves the imports of one file whose module is `module`, in order
// (unresolved texts only with `context.keep_unresolved`). For tests; a run
// resolves each file into its slot with `resolve_into_slot`.
FileResolution resolve_file(std::string_view module, std::span<const RawImport> imports,
                            const ModuleIndex& index, const ResolveContext& context);

// The importing file as the edges of its imports see it: every ancestor
// package of a target is compared with it by id, not by name.
struct Importer {
  std::string_view module;
  uint32_t id = kNoModule;  // the id of `module`, or kNoModule
  // The ids of the proper dotted prefixes of `module` that the index holds
  // (the packages that contain the importer), nearest first.
  std::vector<uint32_t> packages;
};

// Records the edge from `importer` to `target` (a module id of the index) at
// `line` into `out`: with `context.include_ancestor_init`, first each proper
// ancestor package of `target` that is in the index, shortest first - withheld
// (recorded only with `context.keep_suppressed`) when it contains `importer`,
// skipped when it is `importer` itself, else a dependency - then always the
// direct dependency, even on itself or on an ancestor of the importer.
void emit_resolved_edge(const Importer& importer, uint32_t target, uint32_t line,
                        const ModuleIndex& index, const ResolveContext& context,
                        FileResolution* out);

}  // namespace gyx
