// The system's text for an errno value, safe to call from any thread.
#pragma once

#include <string>

namespace gyx {

// "No such file or directory" and the like; "unknown error {n}" otherwise.
std::string system_error_text(int errnum);

}  // namespace gyx
