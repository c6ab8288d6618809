// Whole-file reads and writes of text files. Failures come back
// as the system's error text; nothing is printed.
#pragma once

#include <string>
#include <string_view>

#include "util/result.h"

namespace gyx {

// Reads the whole file at `path` into `*bytes`, replacing what it held; a
// string reused from file to file keeps its memory. Fails with the system's
// error text; `*bytes` is then unspecified.
Status<std::string> read_file(const std::string& path, std::string* bytes);

// The whole file at `path`, read as UTF-8. Fails with the system's error
// text, or with "stream did not contain valid UTF-8" when the bytes are not
// UTF-8.
Result<std::string, std::string> read_text_file(const std::string& path);

// Creates the file at `path`, or replaces its whole content, with `text`.
// The directory that holds it is not created. Fails with the system's error
// text; the file may then be partly written.
Status<std::string> write_text_file(const std::string& path, std::string_view text);

}  // namespace gyx
