// Source discovery: the Python files of each source root with their module
// names. Produced once per run by `discover`; read by every later step.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gyx {

struct PythonFile {
  // The entry's prefix (trailing '/' and '\' removed; none for "" or ".")
  // joined with the file's path inside the root. Every later stage names the
  // file by this text.
  std::string path;
  // Dotted module name relative to the source root; empty for an __init__.py
  // lying directly in the root.
  std::string module;
  // The size in bytes when the file was discovered (0 when it could not be
  // told). Only a hint for scheduling the parse; the file is read whole at
  // whatever size it has then.
  uint64_t size = 0;
  // The directory holding the file, left open by the walk (see
  // DiscoveryResult::directories), or -1: opening the file by its name
  // relative to it looks up one path component instead of every one of
  // `path`. Not part of the file's identity.
  int dir_fd = -1;

  bool operator==(const PythonFile& other) const {
    return path == other.path && module == other.module && size == other.size;
  }
};

// The directories that discovery left open for reading their files; each is
// closed when the last DiscoveryResult that shares it goes.
class OpenDirectories {
 public:
  explicit OpenDirectories(std::vector<int> fds) : fds_(std::move(fds)) {}
  ~OpenDirectories();
  OpenDirectories(const OpenDirectories&) = delete;
  OpenDirectories& operator=(const OpenDirectories&) = delete;

 private:
  std::vector<int> fds_;
};

struct SourceRoot {
  std::string path;               // project root joined with the entry as written
  std::vector<PythonFile> files;  // in path order of the path inside the root
};

struct DiscoveryResult {
  std::vector<SourceRoot> roots;  // one per configured entry, in config order
  // Owns the descriptors of the files' `dir_fd`; null when none is open.
  std::shared_ptr<const OpenDirectories> directories;
};

// The number of files of every root together.
inline size_t file_count(const DiscoveryResult& discovery) {
  size_t total = 0;
  for (const SourceRoot& root : discovery.roots) total += root.files.size();
  return total;
}

}  // namespace gyx
