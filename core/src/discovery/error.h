// Why discovery failed; returned to the driver, which prints
// "discovery error: {}" with `to_string` of the error and ends the run.
#pragma once

#include <string>

namespace gyx {

struct DiscoveryError {
  enum class Kind {
    InvalidRoot,  // the root is missing or not a directory
    Walk,         // the walk of a root met an error (e.g. an unlistable directory)
  };
  Kind kind = Kind::InvalidRoot;
  // The project root joined with the entry as written: the root that failed.
  std::string path;
  // InvalidRoot only: "does not exist" or "not a directory".
  std::string reason;
  // Walk only: the text of the first walk error stored for the root.
  std::string source;

  bool operator==(const DiscoveryError&) const = default;
};

// The printable form: "invalid source root '{path}': {reason}" or
// "error walking source root '{path}': {source}", the path as display text
// (bytes that are not UTF-8 shown as U+FFFD).
std::string to_string(const DiscoveryError& error);

}  // namespace gyx
