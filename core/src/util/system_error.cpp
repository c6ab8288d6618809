#include "util/system_error.h"

#include <string.h>

namespace gyx {

std::string system_error_text(int errnum) {
  char buf[256];
  // The GNU strerror_r returns the text, which may or may not live in `buf`.
  const char* text = strerror_r(errnum, buf, sizeof buf);
  if (text == nullptr || *text == '\0') return "unknown error " + std::to_string(errnum);
  return text;
}

}  // namespace gyx
