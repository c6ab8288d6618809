// Whole-file reads and writes of text files. Failures come back
// as the system's error text; nothing is printed.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "util/result.h"

namespace gyx {

// The most that a read takes from a file that tells no size or keeps
// growing: far above any configuration file or saved report, yet a bound on
// what an endless input (/dev/zero, a FIFO that is never closed) can make
// the process hold. A regular file is always read whole at the size it had
// when it was opened.
inline constexpr size_t kMaxTextFileBytes = size_t{256} << 20;

// Which files a read takes.
enum class FileKinds {
  // Regular files only. The open never waits (as it would for a FIFO with
  // no writer or a device that waits for a line), and anything else fails
  // before a byte is read: a directory with "Is a directory", the rest with
  // "not a regular file". For every file that gyx finds itself or that a
  // report names.
  Regular,
  // Pipes, FIFOs and devices too, opened as the system opens them: a FIFO
  // waits for a writer and is read until its writers close it, an endless
  // device is read up to the bound. For a file the user names to be read,
  // such as `--config <(...)`.
  Any,
};

// Reads the whole file at `path` (of any length: see open_path) into
// `*bytes`, replacing what it held; a string reused from file to file keeps
// its memory. Fails with the system's error text; as FileKinds says for a
// file of a kind that `kinds` does not take; with "file is larger than N
// MiB" when it yields more than `max_bytes` and more than its size at
// opening (a device or pipe is read no further than that); or with "file
// name contains a NUL byte" for such a `path`, which names no file.
// `*bytes` is then unspecified. `spare` more bytes can be appended after
// the text without moving it.
Status<std::string> read_file(const std::string& path, std::string* bytes,
                              size_t max_bytes = kMaxTextFileBytes, size_t spare = 0,
                              FileKinds kinds = FileKinds::Regular);

// A buffer for reading one file after another (one per thread, say). It
// keeps its memory, and, unlike a std::string refilled by read_file, it does
// not clear the bytes it grows by on every read (a string is cut to each
// file's size, then cleared as it grows again for a larger one): a read costs
// the copy from the file alone.
class ReadBuffer;

// read_file into `*buffer`, replacing the text it held: the file's bytes are
// `buffer->text()`, followed by `spare` bytes that `buffer->pad` may fill.
Status<std::string> read_file(const std::string& path, ReadBuffer* buffer,
                              size_t max_bytes = kMaxTextFileBytes, size_t spare = 0,
                              FileKinds kinds = FileKinds::Regular);

// The same for the regular file `name` (one path component, no '/') of
// the open directory `dir_fd`: only that component is looked up, where a
// whole path is looked up component by component.
Status<std::string> read_file_at(int dir_fd, const char* name, ReadBuffer* buffer,
                                 size_t max_bytes = kMaxTextFileBytes, size_t spare = 0);

class ReadBuffer {
 public:
  // The bytes of the last file read; unspecified after a failed read.
  std::string_view text() const { return std::string_view(storage_.data(), size_); }
  // Writes `n` NUL bytes after the text; `n` at most the last read's spare.
  void pad(size_t n) { std::memset(storage_.data() + size_, 0, n); }
  // The memory held, in bytes.
  size_t capacity() const { return storage_.capacity(); }
  // Frees the memory held (the text is then empty).
  void release() {
    std::string().swap(storage_);
    size_ = 0;
  }

 private:
  friend Status<std::string> read_file(const std::string&, ReadBuffer*, size_t, size_t, FileKinds);
  friend Status<std::string> read_file_at(int, const char*, ReadBuffer*, size_t, size_t);

  std::string storage_;  // as long as the most bytes a read needed
  size_t size_ = 0;      // of the text
};

// Opens the regular file at `path` for reading, without waiting, as
// read_file does, and returns its descriptor: close-on-exec, the caller's
// to close, O_NONBLOCK left set. Fails as read_file does before reading.
Result<int, std::string> open_regular_file(const std::string& path);

// The whole file at `path`, read as UTF-8, bounded and restricted to
// `kinds` as by read_file. Fails as read_file, or with "stream did not
// contain valid UTF-8" when the bytes are not UTF-8.
Result<std::string, std::string> read_text_file(const std::string& path,
                                                size_t max_bytes = kMaxTextFileBytes,
                                                FileKinds kinds = FileKinds::Regular);

// Creates the file at `path`, or replaces its whole content, with `text`.
// The directory that holds it is not created. Fails with the system's error
// text (or as read_file for a `path` that holds a NUL byte); the file may
// then be partly written.
Status<std::string> write_text_file(const std::string& path, std::string_view text);

// Writes all of `bytes` to the open descriptor `fd`, retrying interrupted
// and partial writes. Fails with the system's error text.
Status<std::string> write_all(int fd, std::string_view bytes);

}  // namespace gyx
