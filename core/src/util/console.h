// The program's two output streams: the one channel for reports, warnings
// and errors.
//
// Standard output carries reports, dumps and verbose listings; a write to it
// that fails (for example a closed pipe) ends the process at once with exit
// code 1 after one "error: " line on standard error. Writes to standard error
// (warnings, errors, verdicts) ignore failures. Messages are complete texts
// with their final newlines; each caller words its own. Only the driver, the
// two checks and the report generator (on failure) end the process; every
// other step returns its failure to the driver. One call at a time: a
// report that is made on the worker threads hands its texts on in order,
// one call at a time, from whichever pool thread runs its in-order stage.
#pragma once

#include <ostream>
#include <string_view>

namespace gyx::console {

// Ignores SIGPIPE and SIGXFSZ, so that a closed pipe or a file grown past
// the size limit shows up as a failed write that is reported, instead of
// killing the process silently. Call first in main.
void init();

// Appends to standard output (buffered).
void out(std::string_view text);

// Writes everything buffered for standard output.
void flush_out();

// Writes to standard error, unbuffered, after flushing standard output (so
// that the two keep their order when they share one file or pipe); a failure
// on standard error is ignored.
void err(std::string_view text);

// A stream whose every write goes to `err`, for the functions that take the
// stream of their warnings (tests pass a string stream instead).
std::ostream& err_stream();

// Flushes standard output (a failure there is reported as above) and ends the
// process with `code`, without unwinding or running destructors.
[[noreturn]] void exit(int code);

// Writes `message` (complete, with its newline) to standard error, then ends
// the process as `exit` does.
[[noreturn]] void stop(std::string_view message, int code);

}  // namespace gyx::console
