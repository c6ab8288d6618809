/*
 * Resolves a user-given path against the graph's ordered node set: a path-equal node gives a file
 * match, otherwise every node lying under the query as a directory forms a directory match.
 */
#include "graph/match.h"

#include "util/utf8.h"

namespace gyx {

namespace {

bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::optional<PathMatch> match_path(const OrderedPaths& nodes, std::string_view query) {
  if (nodes.find(query) != nodes.end()) return PathMatch{{std::string(query)}, false};

  std::string prefix;
  append_display_text(query, &prefix);
  prefix.push_back('/');
  PathMatch match{{}, true};
  std::string lossy;
  for (const std::string& node : nodes) {
    std::string_view text = node;
    // ASCII text is always well-formed UTF-8, so only other nodes are rewritten before comparing.
    if (!is_ascii(text)) {
      lossy.clear();
      append_display_text(text, &lossy);
      text = lossy;
    }
    if (text.starts_with(prefix)) match.files.push_back(node);
  }
  if (match.files.empty()) return std::nullopt;
  return match;
}

}  // namespace gyx
