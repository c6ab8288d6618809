#include "util/open_path.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace gyx {
namespace {

// Closes `fd` unless it stands for the working directory, keeping errno.
void close_dir(int fd) {
  if (fd == AT_FDCWD) return;
  const int error = errno;
  close(fd);
  errno = error;
}

}  // namespace

int open_path(const std::string& path, int flags) {
  if (path.size() < PATH_MAX) return open(path.c_str(), flags);
  // Each directory on the way is held only to look up the next piece:
  // O_PATH needs no read permission, only the search permission that a
  // whole-path lookup needs too.
  constexpr int kDirFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  int dir = AT_FDCWD;
  std::string_view rest = path;
  std::string piece;
  while (rest.size() >= PATH_MAX) {
    // The piece keeps its final '/', so a piece of slashes alone is "/".
    const size_t slash = rest.rfind('/', PATH_MAX - 2);
    if (slash == std::string_view::npos) {
      close_dir(dir);
      errno = ENAMETOOLONG;
      return -1;
    }
    piece.assign(rest.substr(0, slash + 1));
    const int next = openat(dir, piece.c_str(), kDirFlags);
    close_dir(dir);
    if (next < 0) return -1;
    dir = next;
    // What follows is looked up relative to `dir`: a leading '/' would make
    // it absolute.
    rest.remove_prefix(slash + 1);
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  }
  piece.assign(rest.empty() ? std::string_view(".") : rest);
  const int fd = openat(dir, piece.c_str(), flags);
  close_dir(dir);
  return fd;
}

}  // namespace gyx
