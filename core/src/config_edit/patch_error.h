// The failure of writing edits into "gyx.toml": reading the file again,
// reading its text as TOML, or writing it back. Made and printed by the
// driver; the editing operations themselves cannot fail.
#pragma once

#include <string>

namespace gyx {

struct PatchError {
  enum class Kind {
    Io,     // `message` is the operating system's error text
    Parse,  // `message` is the TOML reader's error text (one line)
  };

  Kind kind = Kind::Io;
  std::string message;

  // "config file I/O error: {}" or "config parse error: {}" with the
  // message, its control characters escaped (message_text); one line, no
  // final newline.
  std::string to_string() const;
};

}  // namespace gyx
