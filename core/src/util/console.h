// The program's two output streams: the one channel for reports, warnings
// and errors.
//
// Standard output carries reports, dumps and verbose listings; a write to it
// that fails (for example a closed pipe) ends the process at once with exit
// code 1 after one "error: " line on standard error. Writes to standard error
// (warnings, errors, verdicts) ignore failures. Each caller words its own
// message, with its final newline; the "warning: " and "error: " prefixes
// are added here and typed nowhere else. Only the driver, the
// two checks and the report generator (on failure) end the process; every
// other step returns its failure to the driver. One call at a time: a
// report that is made on the worker threads hands its texts on in order,
// one call at a time, from whichever pool thread runs its in-order stage.
#pragma once

#include <span>
#include <string>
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
// on standard error is ignored. For texts that carry no prefix (outcomes,
// verdicts); warnings and errors go through the calls below.
void err(std::string_view text);

// Writes "warning: " and `text` (the message, with its final newline) as
// `err` does. The prefix and the text reach standard error together: no
// other thread's write to it falls between them. Allocates nothing.
void warning(std::string_view text);

// Writes each of `texts` as `warning` does, as one block: nothing from
// another thread falls between them.
void warnings(std::span<const std::string> texts);

// As `warning`, set two blanks in: a warning about one file among the many
// that a step reads (a file that cannot be read or parsed).
void file_warning(std::string_view text);

// As `warning`, with the prefix "error: ". Allocates nothing, so it can
// report that memory ran out.
void error(std::string_view text);

// Flushes standard output (a failure there is reported as above) and ends the
// process with `code`, without unwinding or running destructors.
[[noreturn]] void exit(int code);

// Writes `message` (complete, with its newline, no prefix added) to standard
// error, then ends the process as `exit` does.
[[noreturn]] void stop(std::string_view message, int code);

}  // namespace gyx::console
