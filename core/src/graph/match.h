// Matching one user-given path against the graph's file paths.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graph/build.h"

namespace gyx {

struct PathMatch {
  // A file match: the query itself; a directory match: every matched node in
  // the order of the node set.
  std::vector<std::string> files;
  bool is_dir = false;

  bool operator==(const PathMatch&) const = default;
};

// A file match when `nodes` holds a path equal to `query` (path equality);
// otherwise a directory match of every node whose text begins with the query's
// text followed by "/" (plain text comparison after replacing ill-formed UTF-8
// with U+FFFD on both sides); none when neither matches. No wildcards.
std::optional<PathMatch> match_path(const OrderedPaths& nodes, std::string_view query);

}  // namespace gyx
