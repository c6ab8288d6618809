// The compiled half of the TOML library, built into this module (see
// core/CMakeLists.txt): every other file includes its headers only.
#define TOML_IMPLEMENTATION
#include "config/toml_library.h"
