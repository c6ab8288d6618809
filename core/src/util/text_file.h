// Whole-file reads and writes of text files. Failures come back
// as the system's error text; nothing is printed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gyx {

// The most that read_text_file reads unless told otherwise: far above any
// configuration file or saved report, yet a bound on what an endless input
// (/dev/zero, a FIFO that is never closed) can make the process hold.
inline constexpr size_t kMaxTextFileBytes = size_t{256} << 20;

// Reads the whole file at `path` into `*text` as UTF-8. Returns false with
// `*error` set to the system's error text; to "stream did not contain valid
// UTF-8" when the bytes are not UTF-8; to "file is larger than N MiB" when
// it holds more than `max_bytes` (a device or pipe is read no further than
// that); or to "file name contains a NUL byte" for such a `path`, which
// names no file. `*text` is then unspecified.
bool read_text_file(const std::string& path, std::string* text, std::string* error,
                    size_t max_bytes = kMaxTextFileBytes);

// Creates the file at `path`, or replaces its whole content, with `text`.
// The directory that holds it is not created. Returns false with `*error`
// set to the system's error text (or as read_text_file for a `path` that
// holds a NUL byte); the file may then be partly written.
bool write_text_file(const std::string& path, std::string_view text, std::string* error);

}  // namespace gyx
