// The `report` subcommand: HTML pages from a saved JSON report.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace gyx::report {

// Finds the configuration file by looking upward from `start`, or nothing
// (the driver passes its `find_config`).
using ConfigFinder = std::optional<std::filesystem::path> (*)(const std::filesystem::path& start);

// Reads the JSON report at `input`, checks its version, summary count and
// cycle indexes and sizes, writes the main page to `output` and one page per
// traced path beside it (named by `trace_page_names`), and tells on standard
// error what it wrote ("report written to {}", "trace report written to
// {}"). Source lines are quoted from `root` when given, else from the
// directory of the configuration file that `find_config` finds from the
// working directory, else from nowhere.
//
// Returns only on success. On any failure it writes one "error: " line to
// standard error and ends the process with exit code 1; pages written before
// the failure stay. The caller flushes standard output first.
void run(const std::string& input, const std::string& output,
         const std::optional<std::string>& root, ConfigFinder find_config);

}  // namespace gyx::report
