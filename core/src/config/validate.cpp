#include "config/config.h"

namespace gyx {

std::optional<std::string> Config::validate() const { return validate_source_roots(); }

std::optional<std::string> Config::validate_source_roots() const { return std::nullopt; }

}  // namespace gyx
