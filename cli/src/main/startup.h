// Run start-up: from the parsed command line to the settings of the run.
//
// Finds and loads the configuration, rejects contradictory options, starts
// the spinner, applies the command-line overrides and merges the exclude
// lists. Every failure comes back as a RunError for the driver: exit code 1
// for a working directory or configuration that cannot be read, 2 for an
// option combination or a missing cycle budget, with its one line for
// standard error.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/config.h"
#include "main/cli.h"
#include "main/spinner.h"
#include "util/result.h"

namespace gyx {

struct Startup {
  std::string cwd;                         // the process working directory
  std::optional<std::string> config_path;  // --config as given, else the found file
  Config config;                           // after the command-line overrides
  std::string project_root;                // "" stands for the working directory
  std::vector<std::string> excludes;       // config's then the command line's, first kept
  bool verbose_text = false;               // --verbose and not JSON
  bool json = false;                       // --format json
  bool cyclic_files = false;               // the set of cyclic files is dumped, checked or shown
  std::unique_ptr<Spinner> spinner;        // visible or hidden; never null
};

// Runs every start-up step in order for an analysis run (not `report`),
// filling `*run`. Verbose lines go to standard output, warnings to standard
// error. On failure `*run` is partly filled; it stays alive (with its
// spinner) until the driver has written the error and ended the process.
Status<RunError> start_up(const Cli& cli, Startup* run);

// The texts of `from_config`, then those of `from_cli`, each kept at its first occurrence
// (byte equality, no normalisation).
std::vector<std::string> merge_excludes(const std::vector<std::string>& from_config,
                                        const std::vector<std::string>& from_cli);

}  // namespace gyx
