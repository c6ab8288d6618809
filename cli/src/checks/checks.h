// The two pass/fail checks. Each writes its verdict to standard error and
// ends the process with the verdict's exit code (0 pass, 1 fail); nothing
// goes to standard output. The caller flushes standard output first.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace gyx {

// The outcome of a check: the lines for standard error and the exit code.
struct CheckVerdict {
  std::string text;
  int code = 0;

  bool operator==(const CheckVerdict&) const = default;
};

// Passes when `count` is at most `budget`.
CheckVerdict check_max_cycles(size_t count, size_t budget);

// Compares the configured cyclic-files list with the computed set as texts
// in byte order: configured entries trimmed of Unicode white space, both
// sides with every '\' read as '/', repeats collapsed; computed paths that
// are not UTF-8 shown with U+FFFD. No other normalisation ("./a.py" differs
// from "a.py"). On a difference lists "  + " lines (computed only), then
// "  - " lines (configured only).
CheckVerdict check_cyclic_files(const std::vector<std::string>& configured,
                                const std::vector<std::string>& computed);

// Write the verdict of the check above to standard error and end the process
// with its code.
[[noreturn]] void run_check_max_cycles(size_t count, size_t budget);
[[noreturn]] void run_check_cyclic_files(const std::vector<std::string>& configured,
                                         const std::vector<std::string>& computed);

}  // namespace gyx
