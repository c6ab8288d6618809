#include "util/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "util/system_error.h"
#include "util/utf8.h"

namespace gyx {
namespace {

// The text of `errno`, after closing `fd` (when open).
Failure<std::string> fail(int fd) {
  std::string error = system_error_text(errno);
  if (fd >= 0) close(fd);
  return failure(std::move(error));
}

}  // namespace

Status<std::string> read_file(const std::string& path, std::string* bytes) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(fd);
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
    if (n < 0) return fail(fd);  // e.g. "Is a directory"
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  close(fd);
  bytes->resize(used);
  return {};
}

Result<std::string, std::string> read_text_file(const std::string& path) {
  std::string text;
  if (Status<std::string> read = read_file(path, &text); !read.ok()) return failure(read.error());
  if (!is_valid_utf8(text)) return failure(std::string("stream did not contain valid UTF-8"));
  return text;
}

Status<std::string> write_text_file(const std::string& path, std::string_view text) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(fd);
  while (!text.empty()) {
    ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(fd);
    text.remove_prefix(static_cast<size_t>(n));
  }
  if (close(fd) != 0) return fail(-1);
  return {};
}

}  // namespace gyx
