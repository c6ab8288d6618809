// Reads a saved JSON report back into its records.
//
// Rules: the text is one JSON value with only white space around it (a NUL
// byte after it is an error like any other byte); every record is a JSON
// object whose keys may come in any order; keys a record does not know are
// skipped with their whole value, whatever it holds (a number too large for
// a double included); a key met twice in one record's object, known or not,
// fails with "duplicate field `{key}`"; at the end of an object the first missing
// required key, in declaration order, fails with "missing field `{key}`",
// while missing optional lists read as empty; null is never taken for an
// absent key; integers must be whole, non-negative, written without fraction
// or exponent and fit their width (32 bits for `version` and lines, 64 bits
// for counts); a value of the wrong type where a record is expected names the
// record as "struct JsonCycle" and so on. The record layouts are those of
// json_layout.h. Values may be nested at most
// `kJsonMaxDepth` levels deep. The first problem met from the front of the
// text is the one reported.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "output/json_report.h"
#include "util/result.h"

namespace gyx {

// Deepest nesting of arrays and objects the reader accepts. A written report
// is never deeper than 10 levels.
inline constexpr size_t kJsonMaxDepth = 128;

// The report read from the whole of `text`. Fails with a one-line message
// ending in " at line {L} column {C}", the 1-based line and byte column of the
// last byte read when reading stopped; nothing of a partly read report is
// returned. Never fails otherwise, whatever the bytes.
Result<JsonReport, std::string> read_json_report(std::string_view text);

}  // namespace gyx
