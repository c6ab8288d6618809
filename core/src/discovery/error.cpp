#include "discovery/error.h"

#include "util/utf8.h"

namespace gyx {

std::string to_string(const DiscoveryError& error) {
  std::string out = error.kind == DiscoveryError::Kind::InvalidRoot ? "invalid source root '"
                                                                    : "error walking source root '";
  out += display_text(error.path);
  out += "': ";
  out += error.kind == DiscoveryError::Kind::InvalidRoot ? error.reason : error.source;
  return out;
}

}  // namespace gyx
