// Strongly connected components and cycles of the file graph.
//
// Iterative (explicit stacks), so import chains of any depth are safe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graph/file_graph.h"
#include "graph/interned.h"

namespace gyx {

// A list of paths in path order: one SCC or one cycle.
using PathList = std::vector<std::string>;
// SCC and cycle lists: sorted by each list's first path in path order.
using SccList = std::vector<PathList>;
using CycleList = std::vector<PathList>;

// Every SCC of `graph`, singletons included; each one's paths (copies) in path
// order, the list ordered by first path. Positions are the SCC indexes used by
// the trace support.
SccList strongly_connected_components(const FileGraph& graph);

// The SCCs of `sccs` (computed from `graph`) that are cycles: two or more
// paths, or one path that imports itself. Keeps their order.
CycleList cycles_from_sccs(const FileGraph& graph, const SccList& sccs);

// The cycles of `graph`: cycles_from_sccs(graph, strongly_connected_components(graph)),
// without listing the SCCs that are no cycle (on a large tree nearly every
// file is one of those) or looking paths up.
CycleList cycles_of(const FileGraph& graph);

// The component of every node of `g`: `component[v]` is a number shared
// exactly by the nodes of one SCC (numbers are dense, in order of completion).
// Returns the number of components through `*count` when given.
std::vector<uint32_t> interned_scc_components(const InternedGraph& g, uint32_t* count = nullptr);

}  // namespace gyx
