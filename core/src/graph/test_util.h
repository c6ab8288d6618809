// Small helpers shared by the graph and cycle tests.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "discovery/discovery.h"
#include "graph/file_graph.h"
#include "resolver/index.h"
#include "resolver/records.h"

namespace gyx::testing {

// A graph from (file, imports) rows; every file named on the left is a key.
inline FileGraph make_graph(
    std::initializer_list<std::pair<std::string, std::vector<std::string>>> rows) {
  FileGraph g;
  for (const auto& [file, imports] : rows) {
    g.add_node(file);
    for (const std::string& to : imports) g.add_edge(file, to);
  }
  return g;
}

// The neighbour set of `p` as texts (empty when `p` is not a key).
inline std::vector<std::string> neighbours_of(const FileGraph& g, std::string_view p) {
  std::vector<std::string> out;
  if (auto n = g.neighbours(p)) out.assign(n->begin(), n->end());
  return out;
}

inline std::vector<uint32_t> lines_of(const EdgeMetadata& e, std::string_view from,
                                      std::string_view to) {
  auto l = e.lines(from, to);
  return {l.begin(), l.end()};
}

// The index of the modules of `discovery` and of `extra`, names that no file
// defines.
inline ModuleIndex index_of(const DiscoveryResult& discovery, std::vector<std::string> extra = {}) {
  for (const SourceRoot& root : discovery.roots) {
    for (const PythonFile& file : root.files) extra.push_back(file.module);
  }
  return ModuleIndex::from_names(std::move(extra));
}

// A module-level record written with names.
struct NamedDep {
  std::string from;
  std::string to;
  uint32_t line;
};

// The records of `named` with the ids of `index`, in the same order.
inline std::vector<ResolvedDep> with_ids(const ModuleIndex& index,
                                         const std::vector<NamedDep>& named) {
  std::vector<ResolvedDep> out;
  for (const NamedDep& d : named) {
    out.push_back({index.id_of_file_module(d.from), index.id_of_file_module(d.to), d.line});
  }
  return out;
}

}  // namespace gyx::testing
