// Small helpers shared by the graph and cycle tests.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "graph/file_graph.h"

namespace gyx::testing {

// A graph from (file, imports) rows; every file named on the left is a key.
inline FileGraph make_graph(std::initializer_list<std::pair<std::string, std::vector<std::string>>> rows) {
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

inline std::vector<uint32_t> lines_of(const EdgeMetadata& e, std::string_view from, std::string_view to) {
  auto l = e.lines(from, to);
  return {l.begin(), l.end()};
}

}  // namespace gyx::testing
