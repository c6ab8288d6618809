// Whole-file reads and writes of text files. Failures come back
// as the system's error text; nothing is printed.
#pragma once

#include <string>
#include <string_view>

namespace gyx {

// Reads the whole file at `path` into `*bytes`, replacing what it held; a
// string reused from file to file keeps its memory. Returns false with
// `*error` set to the system's error text; `*bytes` is then unspecified.
bool read_file(const std::string& path, std::string* bytes, std::string* error);

// Reads the whole file at `path` into `*text` as UTF-8. Returns false with
// `*error` set to the system's error text, or to "stream did not contain
// valid UTF-8" when the bytes are not UTF-8; `*text` is then unspecified.
bool read_text_file(const std::string& path, std::string* text, std::string* error);

// Creates the file at `path`, or replaces its whole content, with `text`.
// The directory that holds it is not created. Returns false with `*error`
// set to the system's error text; the file may then be partly written.
bool write_text_file(const std::string& path, std::string_view text, std::string* error);

}  // namespace gyx
