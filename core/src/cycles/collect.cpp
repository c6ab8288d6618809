/*
 * Flattens cycles into one list of all their files, sorted with path::Less and deduplicated with
 * path::equal. It also builds the display form of that list, with backslashes shown as slashes.
 */
#include "cycles/collect.h"

#include <algorithm>

#include "util/path.h"
#include "util/path_text.h"
#include "util/utf8.h"

namespace gyx {

PathList collect_cyclic_files(const CycleList& cycles) {
  PathList files;
  for (const PathList& cycle : cycles) files.insert(files.end(), cycle.begin(), cycle.end());
  // Stable, so of two path-equal spellings the first one met stays.
  std::stable_sort(files.begin(), files.end(), path::Less{});
  // std::unique removes only adjacent repeats, so it depends on the sort having placed path-equal
  // spellings next to each other.
  files.erase(
      std::unique(files.begin(), files.end(),
                  [](const std::string& a, const std::string& b) { return path::equal(a, b); }),
      files.end());
  return files;
}

std::vector<std::string> cyclic_file_texts(const PathList& cyclic_file_set) {
  std::vector<std::string> texts;
  texts.reserve(cyclic_file_set.size());
  for (const std::string& path : cyclic_file_set) {
    texts.push_back(
        normalise_path_text(display_text(path), {.backslashes = Backslashes::ToSlashFirst}));
  }
  return texts;
}

}  // namespace gyx
