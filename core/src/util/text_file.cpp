#include "util/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// The system would read the path only up to its NUL byte, which names
// another file.
bool names_no_file(const std::string& path) {
  return path.find('\0') != std::string::npos;
}

Failure<std::string> too_large(int fd, size_t limit) {
  constexpr size_t kMiB = size_t{1} << 20;
  close(fd);
  return failure("file is larger than " + (limit % kMiB == 0 ? std::to_string(limit / kMiB) + " MiB"
                                                             : std::to_string(limit) + " bytes"));
}

// Makes `*storage` at least `n` bytes long. It never shrinks: std::string
// clears the bytes it grows by, so a buffer reused from file to file pays
// that only up to the most it ever held.
void ensure_size(std::string* storage, size_t n) {
  if (storage->size() < n) storage->resize(n);
}

// Reads the open file `fd` whole, as read_file does, into the first
// `*size` bytes of `*storage`, which has `spare` more bytes after them;
// closes `fd`.
Status<std::string> read_open_file(int fd, std::string* storage, size_t* size, size_t max_bytes,
                                   size_t spare, size_t expected_size) {
  // With an expected size the file's own size is asked only once the buffer
  // fills up: most files have not changed since their size was taken, and a
  // file that shrank simply ends early.
  bool sized = expected_size == 0;
  size_t capacity = std::min(expected_size, max_bytes);
  struct stat st;
  if (sized && fstat(fd, &st) == 0 && st.st_size > 0) capacity = static_cast<size_t>(st.st_size);
  // Devices and pipes tell no size and may never end, and a file may grow
  // while it is read: past its size at opening, the bound applies.
  size_t limit = std::max(max_bytes, capacity);
  // One spare byte shows at once whether the file grew since its size was
  // taken. The bytes go straight into `*storage`, with no copy through a
  // small buffer.
  size_t window = std::min(capacity, limit) + 1;  // what the reads may fill so far
  ensure_size(storage, window + spare);
  size_t used = 0;
  for (;;) {
    if (used == window) {
      size_t grown = window * 2;
      if (!sized) {
        // Larger than expected: the bound follows the size it has now.
        sized = true;
        if (fstat(fd, &st) == 0 && st.st_size > 0) {
          limit = std::max(max_bytes, static_cast<size_t>(st.st_size));
          grown = std::max(grown, static_cast<size_t>(st.st_size) + 1);
        }
        if (used > limit) return too_large(fd, limit);
      }
      window = std::min(grown, limit + 1);
      ensure_size(storage, window + spare);
    }
    ssize_t n = read(fd, storage->data() + used, window - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(fd);  // e.g. "Is a directory"
    if (n == 0) break;
    used += static_cast<size_t>(n);
    // Unsized, the buffer ends one byte past the bound: the check waits
    // for the size.
    if (sized && used > limit) return too_large(fd, limit);
  }
  close(fd);
  *size = used;
  return {};
}

// Opens `path` for reading, or fails as read_file does.
Result<int, std::string> open_path(const std::string& path) {
  if (names_no_file(path)) return failure(std::string("file name contains a NUL byte"));
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(fd);
  return fd;
}

}  // namespace

Status<std::string> read_file(const std::string& path, std::string* bytes, size_t max_bytes,
                              size_t spare, size_t expected_size) {
  Result<int, std::string> fd = open_path(path);
  if (!fd.ok()) return failure(fd.error());
  size_t size = 0;
  Status<std::string> read =
      read_open_file(fd.value(), bytes, &size, max_bytes, spare, expected_size);
  if (read.ok()) bytes->resize(size);
  return read;
}

Status<std::string> read_file(const std::string& path, ReadBuffer* buffer, size_t max_bytes,
                              size_t spare, size_t expected_size) {
  Result<int, std::string> fd = open_path(path);
  if (!fd.ok()) return failure(fd.error());
  return read_open_file(fd.value(), &buffer->storage_, &buffer->size_, max_bytes, spare,
                        expected_size);
}

Status<std::string> read_file_at(int dir_fd, const char* name, ReadBuffer* buffer, size_t max_bytes,
                                 size_t spare, size_t expected_size) {
  int fd = openat(dir_fd, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(fd);
  return read_open_file(fd, &buffer->storage_, &buffer->size_, max_bytes, spare, expected_size);
}

Result<std::string, std::string> read_text_file(const std::string& path, size_t max_bytes) {
  std::string text;
  if (Status<std::string> read = read_file(path, &text, max_bytes); !read.ok())
    return failure(read.error());
  if (!is_valid_utf8(text)) return failure(std::string("stream did not contain valid UTF-8"));
  return text;
}

Status<std::string> write_text_file(const std::string& path, std::string_view text) {
  if (names_no_file(path)) return failure(std::string("file name contains a NUL byte"));
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(fd);
  if (Status<std::string> written = write_all(fd, text); !written.ok()) {
    close(fd);
    return written;
  }
  if (close(fd) != 0) return fail(-1);
  return {};
}

Status<std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failure(system_error_text(errno));
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

}  // namespace gyx
