#include "graph/build.h"

#include <algorithm>
#include <string_view>

#include <tsl/robin_map.h>

#include "util/hash.h"

namespace gyx {

namespace {

// Module names borrowed from the discovery result while the maps are built.
template <typename V>
using ModuleMap = tsl::robin_map<std::string_view, V, TextHash, TextEqual,
                                 std::allocator<std::pair<std::string_view, V>>, true>;

}  // namespace

GraphBuildResult build_file_dependency_graph(const DiscoveryResult& discovery,
                                             const ResolveResult& resolved) {
  GraphBuildResult result;
  FileGraph& graph = result.graph;

  // Module map: the last file of a name in walk order wins. Paths are
  // interned, so path-equal files share one text id.
  ModuleMap<uint32_t> module_file;
  size_t file_count = 0;
  for (const SourceRoot& root : discovery.roots) file_count += root.files.size();
  module_file.reserve(file_count);
  ModuleMap<std::vector<uint32_t>> shared;
  for (const SourceRoot& root : discovery.roots) {
    for (const PythonFile& file : root.files) {
      uint32_t f = graph.intern(file.path);
      if (file.module.empty()) continue;
      auto [it, inserted] = module_file.try_emplace(file.module, f);
      if (inserted) continue;
      if (it->second != f) {
        auto [entry, fresh] = shared.try_emplace(file.module);
        std::vector<uint32_t>& files = entry.value();
        if (fresh) files.push_back(it->second);
        if (std::find(files.begin(), files.end(), f) == files.end()) files.push_back(f);
      }
      it.value() = f;
    }
  }

  result.ambiguous.reserve(shared.size());
  for (const auto& [module, ids] : shared) {
    std::vector<std::string> files;
    files.reserve(ids.size());
    for (uint32_t id : ids) files.emplace_back(graph.pool().text(id));
    std::stable_sort(files.begin(), files.end(), path::Less{});
    result.ambiguous.emplace_back(std::string(module), std::move(files));
  }

  for (const SourceRoot& root : discovery.roots) {
    for (const PythonFile& file : root.files) graph.add_node_id(graph.pool().find(file.path));
  }

  // Both structures number paths alike, so edges are keyed by text ids.
  result.edges.adopt_pool(graph.pool());

  // Collect each importer's targets unordered, then put every set into path
  // order once; sorting by precomputed ranks avoids comparing texts per edge.
  std::vector<std::vector<uint32_t>> targets(graph.pool().size());
  // The list is sorted by importer, so its lookup is shared by a whole run.
  std::string_view last_from;
  uint32_t from = kNoId;
  bool have_from = false;
  for (const ResolvedDep& dep : resolved.deps) {
    if (!have_from || dep.from != last_from) {
      auto it = module_file.find(std::string_view(dep.from));
      from = it == module_file.end() ? kNoId : it->second;
      last_from = dep.from;
      have_from = true;
    }
    if (from == kNoId) continue;
    auto to = module_file.find(std::string_view(dep.to));
    if (to == module_file.end()) continue;
    targets[from].push_back(to->second);
    result.edges.append_ids(from, to->second, dep.line);
  }

  std::vector<uint32_t> rank = graph.pool().ranks();
  auto by_rank = [&](uint32_t a, uint32_t b) { return rank[a] < rank[b]; };
  for (uint32_t f = 0; f < targets.size(); ++f) {
    std::vector<uint32_t>& set = targets[f];
    if (set.empty()) continue;
    std::sort(set.begin(), set.end(), by_rank);
    set.erase(std::unique(set.begin(), set.end()), set.end());
    graph.set_neighbour_ids(f, std::move(set));
  }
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
