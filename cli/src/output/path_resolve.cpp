/*
 * Resolves a path typed by the user to the project files it names. The input is normalized, then
 * matched as a single file, or, when it ended in '/', as every file under that directory prefix.
 * If nothing matches, each source root is tried as if the input were relative to it, and a root
 * that would match yields a message naming the project-relative path instead of a match.
 */
#include "output/path_resolve.h"

#include <algorithm>

#include <fmt/format.h>

#include "util/message_text.h"
#include "util/path_text.h"
#include "util/unicode.h"

namespace gyx {
namespace {

std::string normalize(std::string_view input) {
  // Backslashes are replaced last, so a trailing '\' survives as '/'.
  return normalise_path_text(input, {.trim_white_space = true,
                                     .backslashes = Backslashes::ToSlashLast,
                                     .strip_dot_slash = true,
                                     .strip_trailing_slashes = true});
}

}  // namespace

std::optional<PathMatch> match_trace_candidate(const OrderedPaths& all_paths,
                                               std::string_view candidate, bool dir_hint) {
  // Without a trailing '/', match_path does the matching.
  if (!dir_hint) return match_path(all_paths, candidate);
  // The appended '/' keeps "src/d" from matching "src/dd/x.py".
  std::string prefix = std::string(candidate) + "/";
  PathMatch match{{}, true};
  for (const std::string& p : all_paths) {
    if (p.starts_with(prefix)) match.files.push_back(p);
  }
  if (match.files.empty()) return std::nullopt;
  return match;
}

PathResolution resolve_path_to_nodes(const OrderedPaths& all_paths, std::string_view input,
                                     const std::vector<std::string>& source_roots) {
  std::string normalized = normalize(input);
  // The hint comes from the raw input because normalize strips trailing slashes.
  bool dir_hint = unicode::trim_white_space(input).ends_with('/');

  if (std::optional<PathMatch> match = match_trace_candidate(all_paths, normalized, dir_hint)) {
    return {TraceMatch{std::move(match->files), match->is_dir, std::move(normalized)}, {}};
  }

  // Paths used to be relative to the source root; point users of the old
  // form at the path that would have matched.
  for (const std::string& root : source_roots) {
    std::string candidate = root_relative_to_project(root, normalized);
    // Only the first root whose candidate matches yields a message, and that match itself is not
    // returned.
    if (match_trace_candidate(all_paths, candidate, dir_hint)) {
      return {std::nullopt,
              fmt::format("'{}' matched no files; paths are project-root-relative in 0.6.0 \u2014 "
                          "did you mean '{}'?\n",
                          message_text(normalized), message_text(candidate))};
    }
  }
  // Neither a match nor a message: the input names no files.
  return {};
}

}  // namespace gyx
