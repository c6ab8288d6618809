/*
 * Builds the fallback configuration: source roots ["src"], all else defaulted.
 */
#include "config/config.h"

namespace gyx {

Config Config::built_in() {
  Config config;
  config.source_roots = {"src"};
  return config;
}

}  // namespace gyx
