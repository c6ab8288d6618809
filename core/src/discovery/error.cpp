/*
 * Builds the printed text of a discovery error: a prefix chosen by kind, the quoted path, then the
 * reason or walk text, all passed through message_text.
 */
#include "discovery/error.h"

#include "util/message_text.h"

namespace gyx {

std::string to_string(const DiscoveryError& error) {
  std::string out = error.kind == DiscoveryError::Kind::InvalidRoot ? "invalid source root '"
                                                                    : "error walking source root '";
  out += error.path;
  out += "': ";
  out += error.kind == DiscoveryError::Kind::InvalidRoot ? error.reason : error.source;
  return message_text(out);
}

}  // namespace gyx
