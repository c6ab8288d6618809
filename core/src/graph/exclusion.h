// Dropping excluded files that no other file reaches through imports.
#pragma once

#include <string>

#include <tsl/robin_set.h>

#include "graph/file_graph.h"
#include "util/path.h"

namespace gyx {

// A hash set of paths (path equality), only tested for membership.
using PathHashSet = tsl::robin_set<std::string, path::Hash, path::Equal>;

// A new graph that keeps every key reached from a key not in `excluded`
// (excluded files that a kept file imports stay, with all their imports) and
// drops the others with their edges. Edge metadata is not touched.
FileGraph apply_exclusions(const FileGraph& graph, const PathHashSet& excluded);

}  // namespace gyx
