#include "util/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "util/open_path.h"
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

// Fills `*st` for the open file `fd` and fails as FileKinds says when
// `kinds` does not take it; then closes `fd`.
Status<std::string> check_kind(int fd, FileKinds kinds, struct stat* st) {
  if (fstat(fd, st) != 0) return fail(fd);
  if (kinds == FileKinds::Any || S_ISREG(st->st_mode)) return {};
  close(fd);
  return failure(S_ISDIR(st->st_mode) ? system_error_text(EISDIR)
                                      : std::string("not a regular file"));
}

// Reads the open file `fd` whole, as read_file does, into the first
// `*size` bytes of `*storage`, which has `spare` more bytes after them;
// closes `fd`. A file that `kinds` does not take is refused first.
Status<std::string> read_open_file(int fd, FileKinds kinds, std::string* storage, size_t* size,
                                   size_t max_bytes, size_t spare) {
  // The one question asked of every file: its kind, and with it its size.
  struct stat st;
  if (Status<std::string> kind = check_kind(fd, kinds, &st); !kind.ok()) return kind;
  // Devices and pipes tell no size and may never end, and a file may grow
  // while it is read: past its size at opening, the bound applies.
  const size_t capacity = st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
  const size_t limit = std::max(max_bytes, capacity);
  // One spare byte shows at once whether the file grew since it was opened.
  // The bytes go straight into `*storage`, with no copy through a small
  // buffer.
  size_t window = capacity + 1;  // what the reads may fill so far
  ensure_size(storage, window + spare);
  size_t used = 0;
  bool blocking = kinds == FileKinds::Any;
  for (;;) {
    if (used == window) {
      window = std::min(window * 2, limit + 1);
      ensure_size(storage, window + spare);
    }
    ssize_t n = read(fd, storage->data() + used, window - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && !blocking) {
      // Opened without waiting, a regular file is still read as one opened
      // the usual way: local file systems ignore the flag for regular files,
      // and it is cleared only for one that says it would wait, which spares
      // every other file a system call.
      blocking = true;
      const int flags = fcntl(fd, F_GETFL);
      if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return fail(fd);
      continue;
    }
    if (n < 0) return fail(fd);
    if (n == 0) break;
    used += static_cast<size_t>(n);
    if (used > limit) return too_large(fd, limit);
  }
  close(fd);
  *size = used;
  return {};
}

// Opens `path` for reading `kinds`, or fails as read_file does. A regular
// file is opened without waiting: read_open_file then refuses whatever
// else the path names.
Result<int, std::string> open_for_reading(const std::string& path, FileKinds kinds) {
  if (names_no_file(path)) return failure(std::string("file name contains a NUL byte"));
  const int fd =
      open_path(path, O_RDONLY | O_CLOEXEC | (kinds == FileKinds::Regular ? O_NONBLOCK : 0));
  if (fd < 0) return fail(fd);
  return fd;
}

}  // namespace

Result<int, std::string> open_regular_file(const std::string& path) {
  Result<int, std::string> fd = open_for_reading(path, FileKinds::Regular);
  if (!fd.ok()) return fd;
  struct stat st;
  if (Status<std::string> kind = check_kind(fd.value(), FileKinds::Regular, &st); !kind.ok())
    return failure(kind.error());
  return fd;
}

Status<std::string> read_file(const std::string& path, std::string* bytes, size_t max_bytes,
                              size_t spare, FileKinds kinds) {
  Result<int, std::string> fd = open_for_reading(path, kinds);
  if (!fd.ok()) return failure(fd.error());
  size_t size = 0;
  Status<std::string> read = read_open_file(fd.value(), kinds, bytes, &size, max_bytes, spare);
  if (read.ok()) bytes->resize(size);
  return read;
}

Status<std::string> read_file(const std::string& path, ReadBuffer* buffer, size_t max_bytes,
                              size_t spare, FileKinds kinds) {
  Result<int, std::string> fd = open_for_reading(path, kinds);
  if (!fd.ok()) return failure(fd.error());
  return read_open_file(fd.value(), kinds, &buffer->storage_, &buffer->size_, max_bytes, spare);
}

Status<std::string> read_file_at(int dir_fd, const char* name, ReadBuffer* buffer, size_t max_bytes,
                                 size_t spare) {
  int fd = openat(dir_fd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(fd);
  return read_open_file(fd, FileKinds::Regular, &buffer->storage_, &buffer->size_, max_bytes,
                        spare);
}

Result<std::string, std::string> read_text_file(const std::string& path, size_t max_bytes,
                                                FileKinds kinds) {
  std::string text;
  if (Status<std::string> read = read_file(path, &text, max_bytes, 0, kinds); !read.ok())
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
