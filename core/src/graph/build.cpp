#include "graph/build.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>
#include <tsl/robin_map.h>

namespace gyx {

namespace {

// Module id -> the text id of the file that defines it (the last one in
// walk order), kNoId for the empty name and for names no file defines.
struct ModuleFiles {
  std::vector<uint32_t> file_of;
  // Every discovered file's text id, in walk order.
  std::vector<uint32_t> files;
  // Names defined by two or more distinct files: module id -> those files,
  // in the order met.
  tsl::robin_map<uint32_t, std::vector<uint32_t>> shared;
};

// Interns every discovered path into the graph's pool and maps each module to
// its file. Paths are interned, so path-equal files share one text id.
ModuleFiles map_modules_to_files(const DiscoveryResult& discovery, const ModuleIndex& index,
                                 FileGraph& graph) {
  ModuleFiles map;
  map.file_of.assign(index.id_count(), kNoId);
  std::vector<const PythonFile*> all;
  std::vector<std::string_view> paths;
  const size_t count = file_count(discovery);
  all.reserve(count);
  paths.reserve(count);
  for (const SourceRoot& root : discovery.roots) {
    for (const PythonFile& file : root.files) {
      all.push_back(&file);
      paths.push_back(file.path);
    }
  }
  // The names are looked up and the paths hashed in parallel; only the
  // interning of the paths, which numbers them, has to go in order.
  std::vector<uint32_t> module_of(all.size(), kNoModule);
  tbb::parallel_for(tbb::blocked_range<size_t>(0, all.size(), 1024),
                    [&](const tbb::blocked_range<size_t>& r) {
                      for (size_t i = r.begin(); i != r.end(); ++i) {
                        if (!all[i]->module.empty()) module_of[i] = index.find(all[i]->module);
                      }
                    });
  graph.reserve(all.size());
  map.files = graph.intern_all(paths);
  for (size_t i = 0; i < all.size(); ++i) {
    uint32_t f = map.files[i];
    uint32_t m = module_of[i];
    if (m == kNoModule) continue;
    uint32_t& current = map.file_of[m];
    if (current != kNoId && current != f) {
      auto [entry, fresh] = map.shared.try_emplace(m);
      std::vector<uint32_t>& files = entry.value();
      if (fresh) files.push_back(current);
      if (std::find(files.begin(), files.end(), f) == files.end()) files.push_back(f);
    }
    current = f;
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

// For every importing file, the modules it defines (ascending ids) with their
// dependencies: the dependencies of module m are deps[dep_start[m]] up to
// deps[dep_start[m + 1]], since the list is sorted by importer.
struct Importers {
  std::vector<uint32_t> module_start;  // file text id -> into `modules`
  std::vector<uint32_t> modules;
  std::vector<size_t> dep_start;  // module id -> into the dependency list
};

Importers index_importers(const ResolveResult& resolved, const ModuleFiles& map, size_t file_ids) {
  Importers in;
  const size_t modules = map.file_of.size();
  // The list is sorted by importer: a module's dependencies begin where the
  // importer changes, found in parallel; a module without any begins where
  // the next one does.
  const std::vector<ResolvedDep>& deps = resolved.deps;
  constexpr size_t kUnset = SIZE_MAX;
  in.dep_start.assign(modules + 1, kUnset);
  in.dep_start[modules] = deps.size();
  tbb::parallel_for(tbb::blocked_range<size_t>(0, deps.size(), 16384),
                    [&](const tbb::blocked_range<size_t>& r) {
                      for (size_t i = r.begin(); i != r.end(); ++i) {
                        if (i == 0 || deps[i].from != deps[i - 1].from)
                          in.dep_start[deps[i].from] = i;
                      }
                    });
  for (size_t m = modules; m-- > 0;) {
    if (in.dep_start[m] == kUnset) in.dep_start[m] = in.dep_start[m + 1];
  }

  in.module_start.assign(file_ids + 1, 0);
  for (uint32_t f : map.file_of) {
    if (f != kNoId) ++in.module_start[f + 1];
  }
  for (size_t f = 0; f < file_ids; ++f) in.module_start[f + 1] += in.module_start[f];
  in.modules.resize(in.module_start[file_ids]);
  std::vector<uint32_t> next(in.module_start.begin(), in.module_start.end() - 1);
  for (uint32_t m = 0; m < modules; ++m) {
    if (map.file_of[m] != kNoId) in.modules[next[map.file_of[m]]++] = m;
  }
  return in;
}

// One importing file's edges while they are gathered: their lines in
// dependency order, cut into runs of one target each. A module's
// dependencies are sorted by target, so a file's edges to one target mostly
// come in one run, and runs, not edges, are sorted. Reused from file to file.
struct FileEdges {
  struct Run {
    uint32_t to, begin, end;  // the target's text id; its lines in `lines`
  };
  std::vector<uint32_t> lines;
  std::vector<Run> runs;
  std::vector<uint32_t> joined;  // the lines of a target met in several runs

  std::span<const uint32_t> lines_of(const Run& run) const {
    return std::span<const uint32_t>(lines).subspan(run.begin, run.end - run.begin);
  }
};

// Gathers into `*edges` the edges of file `file`: every dependency of each
// module it defines whose target module maps to a file.
void gather_file_edges(size_t file, const Importers& in, const ModuleFiles& map,
                       const ResolveResult& resolved, FileEdges* edges) {
  edges->lines.clear();
  edges->runs.clear();
  for (uint32_t i = in.module_start[file]; i != in.module_start[file + 1]; ++i) {
    uint32_t m = in.modules[i];
    for (size_t d = in.dep_start[m]; d != in.dep_start[m + 1]; ++d) {
      uint32_t to = map.file_of[resolved.deps[d].to];
      if (to == kNoId) continue;
      const auto at = static_cast<uint32_t>(edges->lines.size());
      if (edges->runs.empty() || edges->runs.back().to != to) edges->runs.push_back({to, at, at});
      edges->lines.push_back(resolved.deps[d].line);
      ++edges->runs.back().end;
    }
  }
}

// Sorts the runs of `*edges` by target id, a target's runs in dependency
// order, then appends each distinct target once to `*targets` and one pair
// per target, with all its lines in dependency order, to `*pairs`.
void pair_lines_by_target(FileEdges* edges, std::vector<uint32_t>* targets,
                          EdgeMetadata::ImporterPairs* pairs) {
  std::vector<FileEdges::Run>& runs = edges->runs;
  std::sort(runs.begin(), runs.end(), [](const FileEdges::Run& a, const FileEdges::Run& b) {
    return a.to != b.to ? a.to < b.to : a.begin < b.begin;
  });
  pairs->reserve(runs.size());  // one pair per distinct target, at most
  for (size_t i = 0; i < runs.size();) {
    targets->push_back(runs[i].to);
    size_t j = i + 1;
    while (j < runs.size() && runs[j].to == runs[i].to) ++j;
    if (j == i + 1) {
      pairs->append_pair(runs[i].to, edges->lines_of(runs[i]));
    } else {
      edges->joined.clear();
      for (size_t k = i; k < j; ++k) {
        std::span<const uint32_t> part = edges->lines_of(runs[k]);
        edges->joined.insert(edges->joined.end(), part.begin(), part.end());
      }
      pairs->append_pair(runs[i].to, edges->joined);
    }
    i = j;
  }
}

// Every importing file's edges, by file text id: its targets in path order
// without repeats, and its pairs.
struct EdgesByFile {
  std::vector<std::vector<uint32_t>> targets;
  std::vector<EdgeMetadata::ImporterPairs> pairs;
};

// Finds the edges of each of `file_ids` files on its own, in parallel.
// Sorting by `rank` (each text id's place in path order) avoids comparing
// texts per edge.
EdgesByFile find_edges_by_file(const ResolveResult& resolved, const ModuleFiles& map,
                               const Importers& in, const std::vector<uint32_t>& rank,
                               size_t file_ids) {
  EdgesByFile found;
  found.targets.resize(file_ids);
  found.pairs.resize(file_ids);
  auto by_rank = [&](uint32_t a, uint32_t b) { return rank[a] < rank[b]; };
  tbb::parallel_for(tbb::blocked_range<size_t>(0, file_ids, 64),
                    [&](const tbb::blocked_range<size_t>& r) {
                      FileEdges edges;
                      for (size_t f = r.begin(); f != r.end(); ++f) {
                        gather_file_edges(f, in, map, resolved, &edges);
                        if (edges.runs.empty()) continue;
                        std::vector<uint32_t>& targets = found.targets[f];
                        pair_lines_by_target(&edges, &targets, &found.pairs[f]);
                        std::sort(targets.begin(), targets.end(), by_rank);
                      }
                    });
  return found;
}

// Every dependency whose two modules map to files becomes an edge: each
// importing file's targets become its neighbour set, and its lines go to
// `edges` in dependency order.
void add_edges(const ResolveResult& resolved, const ModuleFiles& map, FileGraph& graph,
               EdgeMetadata& edges) {
  // Both structures number paths alike, so edges are keyed by text ids. The
  // graph's pool, a table of every path, is copied on one thread while the
  // others find the edges, which only read it.
  tbb::task_group copying;
  copying.run([&] { edges.adopt_pool(graph.pool()); });
  const size_t file_ids = graph.pool().size();
  EdgesByFile found = find_edges_by_file(resolved, map, index_importers(resolved, map, file_ids),
                                         graph.pool().ranks(), file_ids);
  copying.wait();
  for (uint32_t f = 0; f < file_ids; ++f) {
    if (found.targets[f].empty()) continue;
    graph.set_neighbour_ids(f, std::move(found.targets[f]));
    edges.set_importer(f, std::move(found.pairs[f]));
  }
}

}  // namespace

GraphBuildResult build_file_dependency_graph(const DiscoveryResult& discovery,
                                             const ModuleIndex& index,
                                             const ResolveResult& resolved) {
  GraphBuildResult result;
  FileGraph& graph = result.graph;
  ModuleFiles map = map_modules_to_files(discovery, index, graph);
  list_ambiguous_modules(map, index, graph.pool(), &result);
  for (uint32_t f : map.files) graph.add_node_id(f);
  add_edges(resolved, map, graph, result.edges);
  result.module_paths.resize(map.file_of.size());
  for (size_t m = 0; m < map.file_of.size(); ++m) {
    if (map.file_of[m] != kNoId) result.module_paths[m] = graph.pool().text(map.file_of[m]);
  }
  return result;
}

OrderedPaths graph_paths(const FileGraph& graph) {
  OrderedPaths paths;
  for (std::string_view p : graph.sorted_keys()) paths.emplace_hint(paths.end(), p);
  return paths;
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
