// Cycle numbering, the packages of a cycle and the import lines of one
// member inside its cycle. Every report numbers the cycles by their position
// in `order_cycles`, so the human report, the JSON report and the traces
// agree when they pass the same final cycle list and source roots.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graph/file_graph.h"
#include "graph/scc.h"
#include "output/json_report.h"

namespace gyx {

// One cycle in report order; its position plus one is its cycle number.
struct OrderedCycle {
  // The cycle's top-level packages, sorted by bytes, unique; empty when no
  // member has a package (a root-level cycle).
  std::vector<std::string> packages;
  // The cycle's members in member (path) order. Borrowed: a view into the
  // list given to `order_cycles`, which must outlive this record.
  std::span<const std::string> files;
};

// One entry per cycle of `cycles`, ordered: cycles with packages before
// root-level ones; among those with packages by first package name (bytes);
// then by number of files; otherwise in input order (stable). Only the first
// package name counts, so cycles of one package need not be contiguous.
// `cycles` is not changed.
std::vector<OrderedCycle> order_cycles(const CycleList& cycles,
                                       const std::vector<std::string>& source_roots);

// The sorted, unique packages (`package_of_stripped`) of the members. A
// member without a package contributes nothing.
std::vector<std::string> packages_for_cycle(std::span<const std::string> members,
                                            const std::vector<std::string>& source_roots);

// The lines on which `file` imports the other members of its cycle, sorted
// and unique. A member path-equal to `file` is skipped, so a file's import
// of itself is not counted.
std::vector<uint32_t> collect_import_lines(std::string_view file,
                                           std::span<const std::string> members,
                                           const EdgeMetadata& edges);

// One `JsonEdge` per other member that `file` imports, in member order, with
// that edge's lines sorted and unique. Its lines together are
// `collect_import_lines` for the same arguments.
std::vector<JsonEdge> cycle_file_edges(std::string_view file, std::span<const std::string> members,
                                       const EdgeMetadata& edges);

// `lines` sorted ascending with repeats removed.
std::vector<uint32_t> sorted_unique_lines(std::span<const uint32_t> lines);

}  // namespace gyx
