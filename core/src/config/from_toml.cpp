#include "config/config.h"

namespace gyx {

bool Config::from_toml(std::string_view text, Config* config, ConfigError* error) {
  (void)text;
  (void)config;
  error->kind = ConfigError::Kind::Parse;
  error->parse = TomlError{"configuration loading is not available yet", std::nullopt, {}, {}};
  return false;
}

}  // namespace gyx
