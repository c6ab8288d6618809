// The dump stage: `--dump-cyclic-files` prints the cyclic-files set as a
// [cycles] fragment (or a JSON object), `--dump-ignores` one
// [[cycles.ignore]] entry per reported cycle (or a JSON object); with
// `--write` the same data goes into "gyx.toml" in place instead, and a
// one-line outcome is reported. With both dump options only the
// cyclic-files dump runs.
#pragma once

#include <string>
#include <vector>

#include "graph/scc.h"
#include "main/cli.h"
#include "main/cycle_stage.h"
#include "main/startup.h"
#include "util/result.h"

namespace gyx {

// Runs the stage for a run with `--dump-cyclic-files` or `--dump-ignores`;
// the run then ends with exit code 0. Fails (exit code 1) with "error:
// failed to write {path}: {error}" when the configuration file cannot be
// read again, is not TOML, or cannot be written. Dumps go to standard
// output; the outcome line of a write goes to standard error, followed in
// JSON mode by the compact outcome object on standard output.
Status<RunError> run_dump_stage(const Cli& cli, const Startup& run, const CycleStage& cycles);

// The cyclic-files dump of `texts` (already in display form, '\' as '/'):
// the pretty JSON object with its final newline, or the commented [cycles]
// fragment, texts quoted without escapes.
std::string cyclic_files_dump(const std::vector<std::string>& texts,
                              bool ignore_derived_ancestor_init, bool json);

// The ignore-entry dump of `cycles`, one entry per cycle in list order with
// its files' display texts ('\' kept): the pretty JSON object (files sorted
// byte by byte) with its final newline, or per cycle the lines
// "[[cycles.ignore]]", "files = [...]" (quoted texts, unescaped, sorted as
// quoted texts) and an empty line; "" when there are no cycles.
std::string ignore_entries_dump(const CycleList& cycles, bool json);

}  // namespace gyx
