// Opening a path of any length. The system refuses a path of PATH_MAX bytes
// or more whole, yet a tree may nest deeper than that.
#pragma once

#include <string>

namespace gyx {

// Opens `path` as open(2) does with `flags` (no O_CREAT), whatever its
// length. A path of PATH_MAX bytes or more is looked up a piece at a time,
// each piece shorter than PATH_MAX and ending at a '/', each relative to the
// directory the pieces before it name; the lookup is the one a whole-path
// open makes (links followed in every component but the last one as
// `flags` say, the same permissions needed). Returns the descriptor, or -1
// with errno set; ENAMETOOLONG only for a single component that long.
// Costs nothing over open(2) for a shorter path.
int open_path(const std::string& path, int flags);

}  // namespace gyx
