// The search for a project's configuration file when none is named.
#pragma once

#include <filesystem>
#include <optional>

namespace gyx {

// Looks for a regular file named "gyx.toml" (symbolic links followed) in
// `start` and then in each ancestor, nearest first, and returns the first
// one found, or nothing. Ancestors are taken from the text of the path (the
// last component removed; ".." is not resolved) down to "/" or the empty
// path. The result is `start` or an ancestor joined with "gyx.toml" as
// text: absolute when `start` is, never resolved through links. A candidate
// whose status cannot be read counts as missing; the file is not opened,
// so an unreadable file is still returned. Never fails, prints nothing.
std::optional<std::filesystem::path> find_config(const std::filesystem::path& start);

}  // namespace gyx
