// Writes a `JsonReport` as text in the report's pretty layout: one key or
// element per line, two blanks of indentation per level, "[]" for an empty
// list, keys in declaration order, the optional lists left out when empty.
#pragma once

#include <string>

#include "output/json_report.h"

namespace gyx {

// Returns the report's text, from "{" to the closing "}" with no newline
// after it (the caller adds one). Strings are written with the JSON escapes
// for '"', '\' and control characters, every other character as its UTF-8
// bytes; a byte sequence that is not valid UTF-8 is written as U+FFFD so the
// document always reads back. Cannot fail.
std::string write_json_report(const JsonReport& report);

}  // namespace gyx
