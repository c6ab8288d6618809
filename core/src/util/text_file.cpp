#include "util/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "util/utf8.h"

namespace gyx {
namespace {

// Fails with the text of `errno` after closing `fd` (when open).
bool fail(int fd, std::string* error) {
  *error = std::strerror(errno);
  if (fd >= 0) close(fd);
  return false;
}

// The system would read the path only up to its NUL byte, which names
// another file.
bool names_no_file(const std::string& path, std::string* error) {
  if (path.find('\0') == std::string::npos) return false;
  *error = "file name contains a NUL byte";
  return true;
}

bool too_large(int fd, size_t max_bytes, std::string* error) {
  constexpr size_t kMiB = size_t{1} << 20;
  *error = "file is larger than " +
           (max_bytes % kMiB == 0 ? std::to_string(max_bytes / kMiB) + " MiB" : std::to_string(max_bytes) + " bytes");
  close(fd);
  return false;
}

}  // namespace

bool read_text_file(const std::string& path, std::string* text, std::string* error, size_t max_bytes) {
  text->clear();
  if (names_no_file(path, error)) return false;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(fd, error);
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_size > 0) {
    if (static_cast<unsigned long long>(st.st_size) > max_bytes) return too_large(fd, max_bytes, error);
    text->reserve(static_cast<size_t>(st.st_size));
  }
  // Devices and pipes tell no size, and may never end: the bound is
  // checked on every read.
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, std::min(sizeof buf, max_bytes - text->size() + 1));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(fd, error);
    if (n == 0) break;
    if (static_cast<size_t>(n) > max_bytes - text->size()) return too_large(fd, max_bytes, error);
    text->append(buf, static_cast<size_t>(n));
  }
  close(fd);
  if (!is_valid_utf8(*text)) {
    *error = "stream did not contain valid UTF-8";
    return false;
  }
  return true;
}

bool write_text_file(const std::string& path, std::string_view text, std::string* error) {
  if (names_no_file(path, error)) return false;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(fd, error);
  while (!text.empty()) {
    ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(fd, error);
    text.remove_prefix(static_cast<size_t>(n));
  }
  if (close(fd) != 0) return fail(-1, error);
  return true;
}

}  // namespace gyx
