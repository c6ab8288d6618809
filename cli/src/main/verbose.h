// The verbose listings of a run (shown with --verbose in human mode only),
// as texts for standard output. Paths and names are shown as message_text
// shows them (bytes that are not UTF-8 become U+FFFD, control characters
// are escaped). Each function only formats.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "discovery/discovery.h"
#include "graph/file_graph.h"
#include "parser/raw_import.h"
#include "resolver/index.h"
#include "resolver/records.h"

namespace gyx {

// Per source root "\nsource root: {} ({} files)\n" and one "  {path} -> {module}\n"
// per file, then "\ntotal: {} Python files\n".
std::string verbose_discovery(const DiscoveryResult& discovery);

// One import as "    {kind} {dots}{module} ({names})\n": the kind label is
// six characters ("import", "from  ", "string"), aliases are not shown.
std::string verbose_import_line(const RawImport& import);

// The block of one parsed file: "\n  {module}:\n" and its import lines;
// empty when the file has no imports.
std::string verbose_import_block(std::string_view module, const std::vector<RawImport>& imports);

// The resolved dependencies and the unresolved imports, each list under its
// header with its count (headers also for a count of 0); modules are named
// through `index`, the index the records were resolved against.
std::string verbose_resolution(const ResolveResult& resolved, const ModuleIndex& index);

// "\n--- dependency graph ---\n\n", then every node in path order with one
// "  -> {}\n" per neighbour (path order).
std::string verbose_graph(const FileGraph& graph);

}  // namespace gyx
