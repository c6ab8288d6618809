// Turning a path the user wrote (a `--trace` or `--exclude` value) into the
// first-party files it names. Graph paths are project-root-relative.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graph/build.h"
#include "graph/match.h"

namespace gyx {

struct TraceMatch {
  std::vector<std::string> files;  // matched files in path order
  bool is_dir = false;             // matched as a directory (path prefix)
  std::string normalized;          // the input after normalisation

  bool operator==(const TraceMatch&) const = default;
};

// What `resolve_path_to_nodes` found.
struct PathResolution {
  std::optional<TraceMatch> match;
  // Only when nothing matched and the path would have matched under a source
  // root: the "did you mean" warning naming the first such root, for
  // `console::warning` (without the prefix, with the final newline).
  std::optional<std::string> warning;
};

// Normalises `input` (white space trimmed at both ends, one leading "./"
// removed, every trailing '/' removed, then every '\' made '/'; a trailing
// '\' therefore stays as a '/') and matches it with `match_trace_candidate`.
// The directory hint is whether the input, without trailing white space,
// ends with '/'. When nothing matches, tries each source root in order
// (`root_relative_to_project` of the root and the normalised text) and
// returns a warning for the first root that would have matched; the
// suggestion is not used and the match is still none. Fails nothing.
PathResolution resolve_path_to_nodes(const OrderedPaths& all_paths, std::string_view input,
                                     const std::vector<std::string>& source_roots);

// Without the hint: `match_path` (an exact file, else a directory). With the
// hint: only a directory match, of every path whose text begins with
// `candidate` + "/" (plain text comparison), in set order.
std::optional<PathMatch> match_trace_candidate(const OrderedPaths& all_paths,
                                               std::string_view candidate, bool dir_hint);

}  // namespace gyx
