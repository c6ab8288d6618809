// A guard against TOML documents nested too deeply for the TOML reader.
//
// The reader limits the nesting of arrays and inline tables, but not the
// number of components of a dotted key or table header, and it walks the
// resulting tables recursively: a key such as a.a.a... with tens of
// thousands of components exhausts the stack. This scan bounds the depth
// before the document reaches the reader.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace gyx {

// Deepest table nesting a configuration document may reach.
inline constexpr size_t kMaxTomlDepth = 1024;

// Scans `text` as TOML (strings and comments skipped, keys, table headers,
// arrays and inline tables tracked) and returns the byte offset at which
// the nesting of tables and arrays may first exceed `limit`, or nothing.
// The depth it computes is never below the real one: exact for keys,
// arrays and inline tables, while each component of a table header counts
// twice, since it may step into an array of tables. On invalid TOML it
// reads the valid prefix the same way, which is all the reader builds
// before it stops. Linear time, no recursion.
std::optional<size_t> find_excess_nesting(std::string_view text, size_t limit);

}  // namespace gyx
