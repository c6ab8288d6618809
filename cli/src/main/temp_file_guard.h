// The temporary file of a write, removed when a signal ends the process:
// `--write` puts a whole copy of the configuration beside it, which an
// interrupted run must not leave behind.
#pragma once

#include <functional>
#include <string>

namespace gyx {

// Creates a file from `path_template` (a path ending in "XXXXXX", replaced
// in place) as mkostemp does, close-on-exec, and has it removed should
// SIGHUP, SIGINT, SIGQUIT or SIGTERM end the process before
// settle_temporary_file: a handler is installed for each of them that is
// not ignored (an ignored one stays ignored), which unlinks the file and
// raises the signal again with its default action, so the process ends as
// it would have. SIGKILL cannot be caught: it leaves the file. At most one
// such file exists at a time, and `*path_template` must stay alive and
// unchanged until settle_temporary_file. Returns the open descriptor, or
// -1 with errno set (nothing is then installed).
int create_temporary_file(std::string* path_template);

// Runs `settle` (the rename of the temporary file over its target, or its
// removal) while no handler can remove the file, so that a signal finds it
// either still pending or settled; then restores the signals' actions as
// they were before create_temporary_file. A signal that arrived meanwhile
// takes effect once it returns.
void settle_temporary_file(const std::function<void()>& settle);

}  // namespace gyx
