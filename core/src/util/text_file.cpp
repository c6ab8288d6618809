#include "util/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

bool read_file(const std::string& path, std::string* bytes, std::string* error) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(fd, error);
  struct stat st;
  size_t capacity = 0;
  if (fstat(fd, &st) == 0 && st.st_size > 0) capacity = static_cast<size_t>(st.st_size);
  // One spare byte shows at once whether the file grew since fstat. The
  // bytes go straight into `*bytes`, with no copy through a small buffer.
  bytes->resize(capacity + 1);
  size_t used = 0;
  for (;;) {
    if (used == bytes->size()) bytes->resize(bytes->size() * 2);
    ssize_t n = read(fd, bytes->data() + used, bytes->size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(fd, error);  // e.g. "Is a directory"
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  close(fd);
  bytes->resize(used);
  return true;
}

bool read_text_file(const std::string& path, std::string* text, std::string* error) {
  if (!read_file(path, text, error)) return false;
  if (!is_valid_utf8(*text)) {
    *error = "stream did not contain valid UTF-8";
    return false;
  }
  return true;
}

bool write_text_file(const std::string& path, std::string_view text, std::string* error) {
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
