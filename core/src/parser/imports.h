// Import extraction: the imports of one Python file, before resolution.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "parser/raw_import.h"
#include "util/result.h"

namespace gyx {

// The imports of one file in traversal order, or why there are none: the
// syntax error as "{description} at byte offset {offset}".
using ImportsResult = Result<std::vector<RawImport>, std::string>;

// Parses `text` (a whole file) as a Python module and collects its imports
// by the rules of `config`. Bytes that are not UTF-8 fail like a syntax
// error ("invalid UTF-8 in source at byte offset {offset}"); a failure
// carries no partial list. Pure and thread-safe (each thread reuses its own
// scratch memory).
ImportsResult extract_imports(std::string_view text, const ParseConfig& config);

// Bytes of null padding that extract_imports_into needs.
inline constexpr size_t kImportTextPadding = 16;

// extract_imports for a reader of many files that checked `text` as UTF-8
// while reading it and keeps it followed in memory by kImportTextPadding
// null bytes: the tokenizer then scans it in place, with neither a second
// check nor a padded copy. The imports go into `*list`, overwritten from its
// start (see ImportList); returns the syntax error, or nothing. A failure
// leaves the list empty.
Status<std::string> extract_imports_into(std::string_view text, const ParseConfig& config,
                                         ImportList* list);

}  // namespace gyx
