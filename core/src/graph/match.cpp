#include "graph/match.h"

#include "util/unicode.h"

namespace gyx {

namespace {

// Appends `text` to `*out` with every maximal ill-formed UTF-8 subsequence
// replaced by U+FFFD.
void append_lossy(std::string_view text, std::string* out) {
  size_t pos = 0;
  while (pos < text.size()) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      out->push_back(text[pos++]);
      continue;
    }
    size_t start = pos;
    if (unicode::next_code_point(text, &pos) == unicode::kInvalidCodePoint) {
      out->append("\xEF\xBF\xBD");
    } else {
      out->append(text.substr(start, pos - start));
    }
  }
}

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
  append_lossy(query, &prefix);
  prefix.push_back('/');
  PathMatch match{{}, true};
  std::string lossy;
  for (const std::string& node : nodes) {
    std::string_view text = node;
    if (!is_ascii(text)) {
      lossy.clear();
      append_lossy(text, &lossy);
      text = lossy;
    }
    if (text.starts_with(prefix)) match.files.push_back(node);
  }
  if (match.files.empty()) return std::nullopt;
  return match;
}

}  // namespace gyx
