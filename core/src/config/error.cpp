#include "config/error.h"

namespace gyx {

std::string TomlError::to_string() const { return message; }

std::string ConfigError::to_string() const {
  return kind == Kind::Validation ? validation : parse.to_string();
}

}  // namespace gyx
