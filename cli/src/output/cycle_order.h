// Cycle numbering and the import lines of one member inside its cycle.
// Every report numbers the cycles by their position in `order_cycles`: the
// run orders its final cycles once and hands that order to the human report,
// the JSON report and the traces alike.
#pragma once

#include <cstdint>
#include <functional>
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

// The import lines among the members of one cycle at a time. Each file's
// own import pairs are walked and tested against a mark per path id, so a
// cycle costs its members' edges, not every pair of members: cycles of
// thousands of files are common in large trees.
class CycleEdges {
 public:
  // `edges` must outlive this object.
  explicit CycleEdges(const EdgeMetadata& edges);

  // Makes `members` the current cycle. They must be distinct by path
  // equality and outlive their use here.
  void set_cycle(std::span<const std::string> members);

  // The lines on which `file` imports the other members of the current
  // cycle, sorted and unique. A member path-equal to `file` is skipped, so
  // a file's import of itself is not counted.
  std::vector<uint32_t> import_lines(std::string_view file) const;

  // One `JsonEdge` per other member that `file` imports, in member order,
  // with that edge's lines sorted and unique. Its lines together are
  // `import_lines(file)`.
  std::vector<JsonEdge> file_edges(std::string_view file) const;

  // `import_lines` and `file_edges` of the member at `position` of the
  // current cycle, without looking its path up again. The reports use these;
  // the forms taking a path are for tests.
  std::vector<uint32_t> member_import_lines(size_t position) const;
  std::vector<JsonEdge> member_file_edges(size_t position) const;

 private:
  // Calls `visit(position, lines)` for each pair from the file with text id
  // `from` (kNoId: none) to another member, in edge order.
  template <typename Visit>
  void for_each_member_edge(uint32_t from, Visit&& visit) const;
  std::vector<uint32_t> import_lines_of(uint32_t from) const;
  std::vector<JsonEdge> file_edges_of(uint32_t from) const;

  const EdgeMetadata& edges_;
  std::span<const std::string> members_;
  std::vector<uint32_t> member_ids_;  // member position -> text id of the edges' pool, or kNoId
  std::vector<uint32_t> position_;    // text id of the edges' pool -> member position, or kNoId
  std::vector<uint32_t> marked_;      // the ids set in `position_`
};

// Renders the text of every cycle of `ordered` on the worker threads and
// hands the texts to `emit`, one per cycle, one call at a time, in order.
// `render(i, edges)` returns the text of cycle i (its number is i + 1), with
// `edges` a CycleEdges of the rendering thread's own over `edges` (setting
// its cycle is up to `render`). Only a few batches of texts per thread (a
// batch is a few hundred members' worth) are held at any time, so a long
// listing streams out without being held whole.
void render_cycles_in_order(std::span<const OrderedCycle> ordered, const EdgeMetadata& edges,
                            const std::function<std::string(size_t, CycleEdges&)>& render,
                            const std::function<void(const std::string&)>& emit);

// `lines` sorted ascending with repeats removed.
std::vector<uint32_t> sorted_unique_lines(std::span<const uint32_t> lines);

}  // namespace gyx
