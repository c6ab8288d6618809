// Import extraction: the imports of one Python file, before resolution.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "parser/raw_import.h"

namespace gyx {

// Parses `text` (valid UTF-8, a whole file) as a Python module and collects
// its imports by the rules of `config`. On success fills `*imports` in
// traversal order and returns true; on a syntax error sets `*error` to
// "{description} at byte offset {offset}" and returns false (no partial list);
// bytes that are not UTF-8 are reported the same way ("invalid UTF-8 in
// source"). Pure and thread-safe (each thread reuses its own scratch memory).
bool extract_imports(std::string_view text, const ParseConfig& config,
                     std::vector<RawImport>* imports, std::string* error);

// extract_imports for a text already known to be valid UTF-8, so that a
// caller that checks it while reading does not pay for a second pass.
bool extract_imports_of_valid_text(std::string_view text, const ParseConfig& config,
                                   std::vector<RawImport>* imports, std::string* error);

}  // namespace gyx
