/*
 * Formats a config-file patch failure as one line with a prefix naming its kind.
 */
#include "config_edit/patch_error.h"

#include "util/message_text.h"

namespace gyx {

std::string PatchError::to_string() const {
  return (kind == Kind::Io ? "config file I/O error: " : "config parse error: ") +
         message_text(message);
}

}  // namespace gyx
