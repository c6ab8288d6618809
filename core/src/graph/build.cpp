#include "graph/build.h"

#include <algorithm>
#include <string_view>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tsl/robin_map.h>

namespace gyx {

namespace {

// Module id -> the text id of the file that defines it (the last one in
// walk order), kNoId for the empty name and for names no file defines.
struct ModuleFiles {
  std::vector<uint32_t> file_of;
  // Names defined by two or more distinct files: module id -> those files,
  // in the order met.
  tsl::robin_map<uint32_t, std::vector<uint32_t>> shared;
};

// Interns every discovered path into the graph's pool and maps each module to
// its file. Paths are interned, so path-equal files share one text id.
ModuleFiles map_modules_to_files(const DiscoveryResult& discovery, const ModuleIndex& index, FileGraph& graph) {
  ModuleFiles map;
  map.file_of.assign(index.id_count(), kNoId);
  for (const SourceRoot& root : discovery.roots) {
    for (const PythonFile& file : root.files) {
      uint32_t f = graph.intern(file.path);
      if (file.module.empty()) continue;
      uint32_t m = index.find(file.module);
      uint32_t& current = map.file_of[m];
      if (current != kNoId && current != f) {
        auto [entry, fresh] = map.shared.try_emplace(m);
        std::vector<uint32_t>& files = entry.value();
        if (fresh) files.push_back(current);
        if (std::find(files.begin(), files.end(), f) == files.end()) files.push_back(f);
      }
      current = f;
    }
  }
  return map;
}

// One entry per shared module name: the name and its files in path order.
void list_ambiguous_modules(const ModuleFiles& map, const ModuleIndex& index, const PathPool& pool,
                            GraphBuildResult* result) {
  result->ambiguous.reserve(map.shared.size());
  for (const auto& [module, ids] : map.shared) {
    std::vector<std::string> files;
    files.reserve(ids.size());
    for (uint32_t id : ids) files.emplace_back(pool.text(id));
    std::stable_sort(files.begin(), files.end(), path::Less{});
    result->ambiguous.emplace_back(std::string(index.name(module)), std::move(files));
  }
}

// Every dependency whose two modules map to files becomes an edge: its line
// goes to `edges` in dependency order, its target to the importer's list
// (unordered, with repeats) in `targets`.
void collect_edges(const ResolveResult& resolved, const ModuleFiles& map, EdgeMetadata& edges,
                   std::vector<std::vector<uint32_t>>& targets) {
  for (const ResolvedDep& dep : resolved.deps) {
    uint32_t from = map.file_of[dep.from];
    uint32_t to = map.file_of[dep.to];
    if (from == kNoId || to == kNoId) continue;
    targets[from].push_back(to);
    edges.append_ids(from, to, dep.line);
  }
}

// Puts every importer's targets into path order without repeats and makes
// them its neighbour set. Sorting by precomputed ranks avoids comparing texts
// per edge; the lists are independent, so they are sorted in parallel.
void set_neighbour_sets(std::vector<std::vector<uint32_t>>& targets, FileGraph& graph) {
  std::vector<uint32_t> rank = graph.pool().ranks();
  auto by_rank = [&](uint32_t a, uint32_t b) { return rank[a] < rank[b]; };
  tbb::parallel_for(tbb::blocked_range<size_t>(0, targets.size(), 256), [&](const tbb::blocked_range<size_t>& r) {
    for (size_t f = r.begin(); f != r.end(); ++f) {
      std::vector<uint32_t>& set = targets[f];
      std::sort(set.begin(), set.end(), by_rank);
      set.erase(std::unique(set.begin(), set.end()), set.end());
    }
  });
  for (uint32_t f = 0; f < targets.size(); ++f) {
    if (!targets[f].empty()) graph.set_neighbour_ids(f, std::move(targets[f]));
  }
}

}  // namespace

GraphBuildResult build_file_dependency_graph(const DiscoveryResult& discovery, const ModuleIndex& index,
                                             const ResolveResult& resolved) {
  GraphBuildResult result;
  FileGraph& graph = result.graph;
  ModuleFiles map = map_modules_to_files(discovery, index, graph);
  list_ambiguous_modules(map, index, graph.pool(), &result);
  for (const SourceRoot& root : discovery.roots) {
    for (const PythonFile& file : root.files) graph.add_node_id(graph.pool().find(file.path));
  }
  // Both structures number paths alike, so edges are keyed by text ids.
  result.edges.adopt_pool(graph.pool());
  std::vector<std::vector<uint32_t>> targets(graph.pool().size());
  collect_edges(resolved, map, result.edges, targets);
  set_neighbour_sets(targets, graph);
  return result;
}

FileGraph induced_subgraph_on(const FileGraph& graph, const OrderedPaths& paths) {
  FileGraph sub;
  for (const std::string& p : paths) sub.add_node(p);
  for (const std::string& p : paths) {
    auto nbrs = graph.neighbours(p);
    if (!nbrs) continue;
    std::vector<uint32_t> kept;
    for (std::string_view n : *nbrs) {
      // Members are already interned (as keys); anything else is not in the set.
      uint32_t id = sub.pool().find(n);
      if (id != kNoId) kept.push_back(id);
    }
    // The graph's set is in path order and filtering keeps that order.
    if (!kept.empty()) sub.set_neighbour_ids(sub.pool().find(p), std::move(kept));
  }
  return sub;
}

}  // namespace gyx
