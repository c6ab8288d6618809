// Source discovery: the Python files of each source root with their module
// names. Produced once per run by `discover`; read by every later step.
#pragma once

#include <cstdint>
#include <string>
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

  bool operator==(const PythonFile&) const = default;
};

struct SourceRoot {
  std::string path;               // project root joined with the entry as written
  std::vector<PythonFile> files;  // in path order of the path inside the root
};

struct DiscoveryResult {
  std::vector<SourceRoot> roots;  // one per configured entry, in config order
};

}  // namespace gyx
