#include "main/find_config.h"

#include <string>
#include <system_error>

namespace gyx {

namespace {

// Drops trailing separators and trailing "." components that follow other
// components: they name the directory before them. A lone "/" stays.
void trim_end(std::string* dir) {
  std::string& d = *dir;
  for (;;) {
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    size_t slash = d.rfind('/');
    if (slash == std::string::npos || d.compare(slash + 1, std::string::npos, ".") != 0) return;
    d.erase(slash + 1);
  }
}

// Replaces `*dir` by its parent taken from the text alone (the last
// component removed). Returns false for "/" and the empty path, which have
// no parent.
bool textual_parent(std::string* dir) {
  std::string& d = *dir;
  trim_end(&d);
  if (d.empty() || d == "/") return false;
  size_t slash = d.rfind('/');
  d.erase(slash == std::string::npos ? 0 : slash + 1);
  trim_end(&d);
  return true;
}

}  // namespace

std::optional<std::filesystem::path> find_config(const std::filesystem::path& start) {
  std::string dir = start.native();
  for (;;) {
    std::string candidate = dir;
    if (!candidate.empty() && candidate.back() != '/') candidate += '/';
    candidate += "gyx.toml";
    std::error_code ec;
    std::filesystem::file_status status = std::filesystem::status(candidate, ec);
    if (!ec && std::filesystem::is_regular_file(status)) return std::filesystem::path(candidate);
    if (!textual_parent(&dir)) return std::nullopt;
  }
}

}  // namespace gyx
