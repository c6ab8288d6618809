// The graph and cycle stages on a synthetic project with 1,000,000 import
// edges: graph building, interning, SCCs, cycles, the cycle filters, the
// cyclic-files sets, exclusions and trace reachability.
//
//   cycles_bench [--files N] [--imports K] [--repeat R] [--tangled]
//
// Every file imports K modules (see make_input). Prints the best time of R
// runs per stage.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cycles/baseline_direct_fallback.h"
#include "cycles/collect.h"
#include "cycles/filter.h"
#include "graph/build.h"
#include "graph/exclusion.h"
#include "graph/impact.h"
#include "graph/interned.h"
#include "graph/scc.h"

namespace {

using Clock = std::chrono::steady_clock;

// The three inputs the graph build takes, filled together by make_input so that every module id in
// `resolved.deps` comes from `index.find` on a module listed in `discovery`.
struct Input {
  gyx::DiscoveryResult discovery;
  gyx::ModuleIndex index;
  gyx::ResolveResult resolved;
};

// Files come in groups of five in one package. Imports go to later groups
// (no cycle across groups) or, now and then, to another file of the group,
// which closes small cycles; `tangled` lets back edges reach any earlier file, which
// joins most files into one huge component.
Input make_input(size_t files, size_t imports, bool tangled) {
  Input in;
  // Two roots, the one that sorts later first: the files do not arrive in
  // overall path order.
  in.discovery.roots = {{"src", {}}, {"lib", {}}};
  // Generation order of the modules. Position i here is file i, and the import loop below picks
  // targets by this position, not by where a file lands after the sort.
  std::vector<std::string> modules;
  for (size_t i = 0; i < files; ++i) {
    // Consecutive blocks of 500 files share one package and alternate between the two roots. For
    // example, i = 1234 gives pkg2 and roots[0], so "src/pkg2/module_1234.py". A group of five
    // starts at a multiple of five and so never straddles a block: the whole group has one package
    // and one root.
    std::string pkg = "pkg" + std::to_string(i / 500 % 100);
    std::string mod = "module_" + std::to_string(i);
    modules.push_back(pkg + "." + mod);
    gyx::SourceRoot& root = in.discovery.roots[i / 500 % 2];
    root.files.push_back({root.path + "/" + pkg + "/" + mod + ".py", modules.back()});
  }
  for (gyx::SourceRoot& root : in.discovery.roots) {
    // Each root's files are put in gyx::path::Less order before the index is built from them.
    std::sort(root.files.begin(), root.files.end(),
              [](const gyx::PythonFile& a, const gyx::PythonFile& b) {
                return gyx::path::Less{}(a.path, b.path);
              });
  }

  in.index = gyx::ModuleIndex::from_discovery(in.discovery);
  std::vector<uint32_t> ids;
  for (const std::string& m : modules) ids.push_back(in.index.find(m));
  // Fixed seed: the same flags give the same edge set on every run.
  std::mt19937_64 rng(42);
  std::vector<size_t> targets;
  for (size_t i = 0; i < files; ++i) {
    // First file of i's group of five; i = 13 gives 10.
    size_t group_start = i - i % 5;
    targets.clear();
    // Distinct targets; the last group has nowhere later to go and stays small.
    for (size_t attempt = 0; targets.size() < imports && attempt < 20 * imports; ++attempt) {
      size_t j;
      // About one draw in twelve stays inside the group. That can pick i itself, or an index past
      // the end in a short last group; both are rejected below.
      if (rng() % 12 == 0) {
        j = group_start + rng() % 5;
      } else if (tangled && rng() % 200 == 0 && i > 0) {
        j = rng() % i;
      } else if (group_start + 5 < files) {
        // Uniform over every later group. For 100 files and i = 13, j falls in [15, 100).
        j = group_start + 5 + rng() % (files - group_start - 5);
      } else {
        // The last group has no later group, so only in-group draws give it edges.
        continue;
      }
      // Self edges, out-of-range indices and repeated targets are dropped, which keeps each file's
      // targets distinct.
      if (j == i || j >= files || std::find(targets.begin(), targets.end(), j) != targets.end())
        continue;
      targets.push_back(j);
      // The third field is a draw in 1..400.
      in.resolved.deps.push_back({ids[i], ids[j], static_cast<uint32_t>(1 + rng() % 400)});
    }
  }
  std::sort(in.resolved.deps.begin(), in.resolved.deps.end());
  return in;
}

// Minimum wall time over `repeat` runs of `body`. With repeat <= 0 it returns 1e30 and `body`
// never runs.
double best_of(int repeat, const std::function<void()>& body) {
  double best = 1e30;
  for (int r = 0; r < repeat; ++r) {
    auto start = Clock::now();
    body();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  size_t files = 100000, imports = 10;
  int repeat = 3;
  bool tangled = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--tangled")) tangled = true;
    // "--tangled" is tested before this break, so it also works as the last argument. The value
    // flags need a following argument.
    if (i + 1 == argc) break;
    // A non-numeric value parses as 0.
    if (!std::strcmp(argv[i], "--files")) files = std::strtoul(argv[i + 1], nullptr, 10);
    if (!std::strcmp(argv[i], "--imports")) imports = std::strtoul(argv[i + 1], nullptr, 10);
    if (!std::strcmp(argv[i], "--repeat")) repeat = std::atoi(argv[i + 1]);
  }
  Input in = make_input(files, imports, tangled);
  std::printf("files %zu, dependencies %zu\n", files, in.resolved.deps.size());

  gyx::GraphBuildResult built;
  // Each timed lambda assigns to an outer variable, so every later stage sees the output of the
  // last run.
  double t_build = best_of(repeat, [&] {
    built = gyx::build_file_dependency_graph(in.discovery, in.index, in.resolved);
  });
  const gyx::FileGraph& graph = built.graph;
  size_t nodes = 0;
  // The interned graph is built and dropped; only its size is kept for the report.
  double t_intern = best_of(repeat, [&] { nodes = gyx::InternedGraph(graph).size(); });
  gyx::SccList sccs;
  double t_scc = best_of(repeat, [&] { sccs = gyx::strongly_connected_components(graph); });
  gyx::CycleList cycles;
  double t_cycles = best_of(repeat, [&] { cycles = gyx::cycles_from_sccs(graph, sccs); });

  const std::vector<std::string> roots = {"src", "lib"};
  std::vector<gyx::IgnoredCycle> ignore;
  // Cycles 0, 2, 4, ... go on the ignore list with an empty second field, so roughly half reach
  // filter_ignored_cycles as listed.
  for (size_t i = 0; i < cycles.size(); i += 2) ignore.push_back({cycles[i], std::nullopt});
  gyx::CycleList final_cycles;
  gyx::PathList cyclic;
  double t_filters = best_of(repeat, [&] {
    // Stage order: size, then directories, then cyclic files, then ignore list, then package.
    // Cyclic files are collected before the ignore-list and package filters, so those two filters
    // do not shrink the cyclic set.
    gyx::CycleList kept = gyx::filter_cycles_by_size(cycles, gyx::CyclesConfig{});
    auto [not_dir, dir_ignored] =
        gyx::partition_dir_ignored(std::move(kept), {"./lib/pkg7/", "src/pkg8"});
    cyclic = gyx::collect_cyclic_files(not_dir);
    auto [not_listed, listed] = gyx::filter_ignored_cycles(std::move(not_dir), ignore);
    final_cycles = gyx::filter_cycles_by_package(std::move(not_listed), roots);
  });
  gyx::PathList baseline;
  // Runs over the unfiltered cycles.
  double t_baseline = best_of(
      repeat, [&] { baseline = gyx::collect_cyclic_files_with_direct_fallback(cycles, graph); });

  gyx::PathHashSet excluded;
  // Every fifth entry of the first root's path-sorted list, so these need not be the group starts.
  for (size_t i = 0; i < in.discovery.roots[0].files.size(); i += 5)
    excluded.insert(in.discovery.roots[0].files[i].path);
  size_t kept_after_exclusions = 0;
  double t_exclude = best_of(
      repeat, [&] { kept_after_exclusions = gyx::apply_exclusions(graph, excluded).size(); });

  size_t reached = 0;
  double t_trace = best_of(repeat, [&] {
    // The interned graph and all tables are rebuilt inside the timed body, so the trace time
    // includes them.
    gyx::InternedGraph ig(graph);
    std::vector<uint32_t> node_to_scc = gyx::interned_node_to_scc(ig, sccs);
    std::set<size_t> flagged;
    for (size_t i = 0; i < sccs.size(); ++i) {
      // Only components of two or more files are flagged.
      if (sccs[i].size() > 1) flagged.insert(i);
    }
    std::vector<bool> flags = gyx::cycle_scc_flags(flagged, sccs.size());
    std::vector<bool> mask = gyx::interned_nodes_reaching_cycles(ig, node_to_scc, flags);
    reached = 0;
    // The step is size / 10 + 1. For 100,000 nodes that is 10001, giving seeds 0, 10001, ...,
    // 90009, which is ten seeds.
    for (uint32_t seed = 0; seed < ig.size(); seed += static_cast<uint32_t>(ig.size() / 10 + 1)) {
      reached += gyx::interned_reachable_cycles(ig, seed, node_to_scc, flags, &mask).size();
    }
  });

  std::printf("nodes %zu, edges %zu, edge pairs %zu, ambiguous %zu\n", nodes, graph.edge_count(),
              built.edges.size(), built.ambiguous.size());
  std::printf(
      "sccs %zu, cycles %zu (largest %zu files), reported %zu, cyclic files %zu, baseline %zu\n",
      sccs.size(), cycles.size(),
      cycles.empty()
          ? size_t{0}
          : std::max_element(cycles.begin(), cycles.end(),
                             [](const auto& a, const auto& b) { return a.size() < b.size(); })
                ->size(),
      final_cycles.size(), cyclic.size(), baseline.size());
  std::printf("build      %8.1f ms\n", t_build * 1e3);
  std::printf("intern     %8.1f ms\n", t_intern * 1e3);
  // The total leaves out intern, baseline, exclusions and traces.
  std::printf("scc        %8.1f ms (interning included)\n", t_scc * 1e3);
  std::printf("cycles     %8.1f ms\n", t_cycles * 1e3);
  std::printf("filters    %8.1f ms (size, dirs, cyclic files, ignore entries, package)\n",
              t_filters * 1e3);
  std::printf("total      %8.1f ms (build + scc + cycles + filters)\n",
              (t_build + t_scc + t_cycles + t_filters) * 1e3);
  std::printf("baseline   %8.1f ms (direct fallback over every cycle)\n", t_baseline * 1e3);
  std::printf("exclusions %8.1f ms (%zu of %zu keys kept)\n", t_exclude * 1e3,
              kept_after_exclusions, graph.size());
  std::printf("traces     %8.1f ms (tables + 10 seeds, %zu cycles reached)\n", t_trace * 1e3,
              reached);
  return 0;
}
