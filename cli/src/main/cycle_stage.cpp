/*
 * Detects the cycles of the analysis graph and narrows them step by step (size limits,
 * ignore-dirs, the configured ignore entries, then `--package` if asked), keeping what each step
 * removed in a CycleStage. The cyclic-file set is taken in the middle of that chain, after
 * ignore-dirs and before the ignore entries, so entries and `--package` never shrink it. When the
 * direct fallback applies, that set is computed against a dependency graph built again from
 * `p.direct` rather than against the analysis graph. Ignore entries that match nothing become
 * warnings, with a hint when the entry's files, rewritten under a source root, would match. The
 * spinner message is set first and cleared last.
 */
#include "main/cycle_stage.h"

#include <fmt/format.h>

#include "cycles/baseline_direct_fallback.h"
#include "cycles/collect.h"
#include "cycles/filter.h"
#include "graph/build.h"
#include "util/console.h"
#include "util/message_text.h"
#include "util/path_text.h"

namespace gyx {
namespace {

// The set of files in cycles, from a graph without ancestor edges when the
// baseline applies; empty when nothing reads it (gathering and sorting every
// cyclic path costs much on large trees).
PathList cyclic_files(const CycleList& kept, const Startup& run, const Pipeline& p, bool needed) {
  const Config& config = run.config;
  if (!needed) return {};
  if (!direct_fallback_applies(config)) return collect_cyclic_files(kept);
  // The graph is built afresh here, so the run's excluded files have to be applied to it again, as
  // they were to the analysis graph.
  GraphBuildResult built = build_file_dependency_graph(p.discovery, p.index, p.direct);
  if (p.excluded_files.empty()) return collect_cyclic_files_with_direct_fallback(kept, built.graph);
  return collect_cyclic_files_with_direct_fallback(kept,
                                                   apply_exclusions(built.graph, p.excluded_files));
}

}  // namespace

std::vector<std::string> unmatched_ignore_warnings(const std::vector<IgnoredCycle>& ignore,
                                                   const std::vector<std::string>& source_roots,
                                                   const CycleList& list_ignored,
                                                   const CycleList& remaining) {
  std::vector<std::string> out;
  // With no ignore entries there is nothing to warn about, and the set of detected cycles is never
  // built.
  if (ignore.empty()) return out;
  CycleSet ignored;
  ignored.add(list_ignored);
  // Every detected cycle, gathered only when a hint is looked for.
  CycleSet detected;
  bool detected_ready = false;
  for (const IgnoredCycle& entry : ignore) {
    std::vector<std::string> sorted = sorted_in_path_order(entry.files);
    // Entries are compared as file lists sorted in path order, so an entry matches a removed cycle
    // whatever order its files are written in.
    if (ignored.contains(sorted)) continue;
    // `warning` refers to the element just added, so the hint below is appended to this entry's
    // own warning.
    std::string& warning = out.emplace_back(fmt::format(
        "ignore entry [{}] did not match any detected cycle\n", join_message_texts(sorted, ", ")));
    for (const std::string& root : source_roots) {
      std::vector<std::string> candidates;
      for (const std::string& file : entry.files)
        candidates.push_back(root_relative_to_project(root, file));
      // The set of every detected cycle is built at most once, and only when an unmatched entry
      // has a source root to try; ignored and remaining cycles both count.
      if (!detected_ready) {
        detected.add(list_ignored);
        detected.add(remaining);
        detected_ready = true;
      }
      if (detected.contains(sorted_in_path_order(candidates))) {
        warning += fmt::format(
            "  hint: ignore entry looks pre-0.6.0 (source-root-relative); rewrite to "
            "project-root-relative, e.g. files = [{}]\n",
            join_message_texts(candidates, ", ", "\""));
        // Only the first source root whose rewrite matches gives a hint.
        break;
      }
    }
  }
  return out;
}

CycleStage run_cycle_stage(const Cli& cli, const Startup& run, const Pipeline& p) {
  const Config& config = run.config;
  CycleStage s;
  run.spinner->set_message("Detecting cycles...");
  // Only the traces read the list of all SCCs; when it is made, the cycles
  // are taken from it rather than searched for again.
  CycleList cycles;
  // Computing the SCCs for the traces and taking the cycles from them avoids searching the graph
  // twice.
  if (!cli.traces.empty()) {
    s.sccs = strongly_connected_components(p.analysis_graph);
    cycles = cycles_from_sccs(p.analysis_graph, s.sccs);
  } else {
    cycles = cycles_of(p.analysis_graph);
  }
  CycleList sized = filter_cycles_by_size(std::move(cycles), config.cycles);
  auto [kept, dir_ignored] = partition_dir_ignored(std::move(sized), config.cycles.ignore_dirs);
  s.dir_ignored = std::move(dir_ignored);

  const bool needed = run.cyclic_files;
  // The warning is given only when the cyclic-file set is being built, since only that set reads
  // the option.
  if (needed && config.cycles.ignore_derived_ancestor_init &&
      !config.resolve.include_ancestor_init) {
    console::warning(
        "--ignore-derived-ancestor-init / [cycles] ignore-derived-ancestor-init has no effect when "
        "include-ancestor-init is disabled\n");
  }
  s.cyclic_file_set = cyclic_files(kept, run, p, needed);

  auto [remaining, list_ignored] = filter_ignored_cycles(std::move(kept), config.cycles.ignore);
  s.list_ignored = std::move(list_ignored);
  console::warnings(unmatched_ignore_warnings(config.cycles.ignore, config.source_roots,
                                              s.list_ignored, remaining));
  // `--package` is applied last, so it narrows only what is reported, not the removed lists or the
  // cyclic-file set.
  s.final_cycles = cli.package ? filter_cycles_by_package(std::move(remaining), config.source_roots)
                               : std::move(remaining);
  run.spinner->finish_and_clear();
  return s;
}

}  // namespace gyx
