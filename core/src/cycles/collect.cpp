#include "cycles/collect.h"

#include <algorithm>

#include "util/path.h"

namespace gyx {

PathList collect_cyclic_files(const CycleList& cycles) {
  PathList files;
  for (const PathList& cycle : cycles) files.insert(files.end(), cycle.begin(), cycle.end());
  // Stable, so of two path-equal spellings the first one met stays.
  std::stable_sort(files.begin(), files.end(), path::Less{});
  files.erase(
      std::unique(files.begin(), files.end(),
                  [](const std::string& a, const std::string& b) { return path::equal(a, b); }),
      files.end());
  return files;
}

}  // namespace gyx
