/*
 * Finds, for each file a trace value names, the reported cycles it lies in or reaches, and renders
 * them as text in pieces. The constructor interns the graph and maps each node to its SCC. It
 * numbers the SCCs of reported cycles by report position and precomputes which nodes lie in or
 * reach such an SCC; every later call only reads these lookups. `plan` resolves trace values with
 * `resolve_path_to_nodes`, and `found_impacts` and `impact_entry` turn a file's reachable chains
 * into JSON impact entries. `for_each_trace_file` finds impacts in parallel groups and streams
 * them through `render_in_order`, using the `TextPieces` it is given, such as the JSON one from
 * `json_trace_pieces`.
 */
#include "output/traces.h"

#include <algorithm>
#include <optional>
#include <set>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "graph/build.h"
#include "graph/impact.h"
#include "output/cycle_order.h"
#include "output/json_writer.h"
#include "output/ordered_render.h"
#include "output/path_resolve.h"
#include "util/message_text.h"
#include "util/utf8.h"

namespace gyx {
namespace {

// Two spaces per level; `json_trace_pieces` relies on `json_text` indenting this way when it trims
// and extends its output. For example, depth 2 gives four spaces.
std::string indent(size_t depth) {
  return std::string(2 * depth, ' ');
}

}  // namespace

// `node_to_scc_` is built from `interned_`, so the header must keep `interned_` declared before
// it. `scc_to_cycle_index_` starts all zero, meaning no SCC is a reported cycle.
TraceBuilder::TraceBuilder(std::span<const OrderedCycle> ordered, const SccList& sccs,
                           const FileGraph& graph, const EdgeMetadata& edges,
                           const std::vector<std::string>& source_roots)
    : graph_(graph),
      edges_(edges),
      source_roots_(source_roots),
      interned_(graph),
      node_to_scc_(interned_node_to_scc(interned_, sccs)),
      scc_to_cycle_index_(sccs.size(), 0) {
  // The SCC of a cycle is the SCC of its first member. A member that is no
  // node, or lies in no SCC of the list, names none.
  auto scc_of_first = [&](std::span<const std::string> members) -> std::optional<size_t> {
    if (members.empty()) return std::nullopt;
    std::optional<uint32_t> id = interned_.id(members.front());
    // `kNoId` marks a node that lies in no SCC of `sccs`; without this check it would be used as
    // an index.
    if (!id || node_to_scc_[*id] == kNoId) return std::nullopt;
    return node_to_scc_[*id];
  };
  // Every reported cycle gets a number, so a file has impacts exactly when
  // it lies in or reaches a flagged SCC.
  std::set<size_t> reported;
  // Numbers are positions plus one, so `ordered[0]` gets 1 and 0 stays free for "not reported". If
  // two cycles share an SCC, the later number is kept and the set holds the SCC once.
  for (size_t i = 0; i < ordered.size(); ++i) {
    if (std::optional<size_t> scc = scc_of_first(ordered[i].files)) {
      reported.insert(*scc);
      scc_to_cycle_index_[*scc] = i + 1;
    }
  }
  // The flags must exist before `reaching_` is computed from them.
  scc_flags_ = cycle_scc_flags(reported, sccs.size());
  reaching_ = interned_nodes_reaching_cycles(interned_, node_to_scc_, scc_flags_);
}

TracePlan TraceBuilder::plan(const std::vector<std::string>& traces) const {
  // Built once per call, then shared by every trace value.
  const OrderedPaths all_paths = graph_paths(graph_);

  TracePlan plan;
  // The views point into `traces`, which outlives the loop.
  std::unordered_set<std::string_view> seen;
  for (const std::string& value : traces) {
    if (!seen.insert(value).second) continue;
    auto [match, hint] = resolve_path_to_nodes(all_paths, value, source_roots_);
    // The source-root hint is pushed before the generic message, so each unknown value's warnings
    // appear in that order.
    if (hint) plan.warnings.push_back(std::move(*hint));
    if (!match) {
      plan.warnings.push_back(
          fmt::format("trace path '{}' matched no first-party files\n", message_text(value)));
      plan.unknown_paths.push_back(value);
      continue;
    }
    // A directory match shows with a trailing "/": for example, "./src/z/" normalises to "src/z"
    // and is listed as "src/z/".
    plan.traced.push_back(PlannedTrace{display_text(match->normalized) + (match->is_dir ? "/" : ""),
                                       match->is_dir ? "directory" : "file",
                                       std::move(match->files)});
  }
  return plan;
}

std::vector<TraceBuilder::FoundImpact> TraceBuilder::found_impacts(std::string_view file) const {
  std::vector<FoundImpact> result;
  std::optional<uint32_t> id = interned_.id(file);
  if (!id) return result;
  for (ReachableChain& found :
       interned_reachable_chains(interned_, *id, node_to_scc_, scc_flags_, &reaching_)) {
    // Chains into SCCs with number 0 (not reported) are dropped, so only reported cycles count as
    // impacts. The order stays that of `interned_reachable_chains`.
    uint64_t number = found.scc < scc_to_cycle_index_.size() ? scc_to_cycle_index_[found.scc] : 0;
    if (number != 0) result.push_back(FoundImpact{number, std::move(found)});
  }
  return result;
}

JsonImpactEntry TraceBuilder::impact_entry(const FoundImpact& found) const {
  const std::vector<uint32_t>& chain = found.found.chain;
  JsonImpactEntry impact;
  impact.cycle_index = found.cycle_index;
  // The entry is the chain's last node, where the chain enters the cycle; for a member this is the
  // file itself.
  impact.entry = display_text(interned_.nodes[chain.back()]);
  if (found.found.seed_in_cycle) {
    impact.relationship = "member";
    return impact;
  }
  impact.relationship = "reachable";
  // Each consecutive pair of chain nodes is one hop, with its import lines sorted and made unique:
  // for example, lines {7, 3, 7} become {3, 7}.
  for (size_t i = 0; i + 1 < chain.size(); ++i) {
    std::string_view from = interned_.nodes[chain[i]];
    std::string_view to = interned_.nodes[chain[i + 1]];
    impact.path.push_back(JsonBranchHop{display_text(from), display_text(to),
                                        sorted_unique_lines(edges_.lines(from, to))});
  }
  // `from_lines` repeats the first hop's lines, which are the lines in the traced file itself.
  if (!impact.path.empty()) impact.from_lines = impact.path.front().lines;
  return impact;
}

JsonTraceFile TraceBuilder::trace_file(std::string_view file) const {
  JsonTraceFile result{display_text(file), {}};
  for (const FoundImpact& found : found_impacts(file))
    result.impacts.push_back(impact_entry(found));
  return result;
}

bool TraceBuilder::impacted(std::string_view file) const {
  std::optional<uint32_t> id = interned_.id(file);
  // A single lookup in the precomputed `reaching_`, with no chain search.
  return id && reaching_[*id];
}

bool TraceBuilder::any_impacted(const TracePlan& plan) const {
  for (const PlannedTrace& trace : plan.traced) {
    for (const std::string& file : trace.files) {
      // Returns at the first impacted file.
      if (impacted(file)) return true;
    }
  }
  return false;
}

void TraceBuilder::for_each_trace_file(
    std::span<const std::string> files, const TextPieces& render,
    const std::function<void(const std::string&, bool)>& emit) const {
  // A piece is at most `kRunImpacts` impacts of one file. The impacts are
  // found for a group of files at a time, two per thread, and kept as node
  // ids, far smaller than their text.
  constexpr size_t kRunImpacts = 64;
  // Group size is twice the arena's concurrency, so `found` holds impacts for at most that many
  // files at once.
  const size_t most = 2 * static_cast<size_t>(tbb::this_task_arena::max_concurrency());
  struct Piece {
    size_t file;        // index into the group
    size_t begin, end;  // the run of impacts
  };
  std::vector<std::vector<FoundImpact>> found;
  std::vector<std::string> paths;
  std::vector<Piece> pieces;
  // The head goes only on a file's first piece and the tail only on its last. A file with no
  // impacts gets the single piece [0, 0), which carries both.
  auto piece_text = [&](const Piece& piece) {
    const std::vector<FoundImpact>& impacts = found[piece.file];
    std::string text;
    if (piece.begin == 0) text = render.head(paths[piece.file], impacts.size());
    if (piece.end > piece.begin) {
      std::vector<JsonImpactEntry> run;
      run.reserve(piece.end - piece.begin);
      for (size_t k = piece.begin; k < piece.end; ++k) run.push_back(impact_entry(impacts[k]));
      // `begin == 0` tells the renderer whether this run starts the file's list, which decides the
      // comma before it.
      text += render.impacts(run, piece.begin == 0);
    }
    if (piece.end == impacts.size()) text += render.tail(paths[piece.file], impacts.size());
    return text;
  };

  for (size_t group = 0; group < files.size(); group += most) {
    const size_t count = std::min(most, files.size() - group);
    // `found`, `paths` and `pieces` are reused for each group; `piece_text` reads them for the
    // current group only.
    found.assign(count, {});
    paths.assign(count, {});
    // Each index writes only its own slot, so results keep the order of `files`.
    tbb::parallel_for(size_t{0}, count, [&](size_t i) {
      found[i] = found_impacts(files[group + i]);
      paths[i] = display_text(files[group + i]);
    });
    pieces.clear();
    for (size_t i = 0; i < count; ++i) {
      size_t begin = 0;
      // The do/while makes at least one piece even with zero impacts. With 150 impacts, the runs
      // are [0,64), [64,128) and [128,150).
      do {
        size_t end = std::min(begin + kRunImpacts, found[i].size());
        pieces.push_back(Piece{i, begin, end});
        begin = end;
      } while (begin < found[i].size());
    }
    // `emit` receives the pieces in index order; `starts_file` is true exactly on each file's
    // first piece.
    render_in_order(
        pieces.size(), [](size_t) { return 1; }, 1, [&](size_t i) { return piece_text(pieces[i]); },
        [&](size_t i, const std::string& text) { emit(text, pieces[i].begin == 0); });
  }
}

// A traced file's record, as `json_text` writes it `depth` levels deep, made
// a run of impacts at a time: the "impacts" list is opened after the path and
// closed after the last run.
TraceBuilder::TextPieces json_trace_pieces(size_t depth) {
  TraceBuilder::TextPieces pieces;
  pieces.head = [depth](std::string_view path, size_t count) {
    // When there are no impacts, the whole record, closing brace included, is the head, and the
    // tail adds nothing.
    std::string text = json_text(JsonTraceFile{std::string(path), {}}, depth);
    if (count == 0) return text;
    // Removes the newline, `depth` indents and the brace (indent plus 2 characters). At depth 0
    // this drops the final "\n}", so the object can be reopened with the list.
    text.resize(text.size() - indent(depth).size() - 2);  // drop the closing "\n" indent "}"
    return text + ",\n" + indent(depth + 1) + "\"impacts\": [";
  };
  pieces.impacts = [depth](std::span<const JsonImpactEntry> impacts, bool first) {
    std::string text;
    for (const JsonImpactEntry& impact : impacts) {
      // Every impact except the file's very first is preceded by a comma, including the first
      // impact of a later run.
      if (!first) text += ',';
      first = false;
      text += '\n' + indent(depth + 2) + json_text(impact, depth + 2);
    }
    return text;
  };
  pieces.tail = [depth](std::string_view, size_t count) {
    // Closes the list one level deeper, then the object, matching what `head` removed.
    return count == 0 ? std::string() : '\n' + indent(depth + 1) + "]\n" + indent(depth) + "}";
  };
  return pieces;
}

}  // namespace gyx
