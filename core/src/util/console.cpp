#include "util/console.h"

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "util/system_error.h"

namespace gyx::console {
namespace {

constexpr std::string_view kWarning = "warning: ";
constexpr std::string_view kFileWarning = "  warning: ";
constexpr std::string_view kError = "error: ";

void write_err(std::string_view text) {
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stderr);
}

// Holds the lock of standard error, so that the spinner's ticker (which
// draws from its own thread) cannot write between a prefix and its text.
// Joining the two in one buffer instead would allocate.
class ErrLock {
 public:
  ErrLock() { flockfile(stderr); }
  ~ErrLock() { funlockfile(stderr); }
  ErrLock(const ErrLock&) = delete;
  ErrLock& operator=(const ErrLock&) = delete;
};

void write_err_prefixed(std::string_view prefix, std::string_view text) {
  ErrLock lock;
  write_err(prefix);
  write_err(text);
}

[[noreturn]] void stdout_failed(int error) {
  write_err_prefixed(kError,
                     "failed printing to standard output: " + system_error_text(error) + "\n");
  std::_Exit(1);
}

}  // namespace

void init() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

void out(std::string_view text) {
  if (text.empty()) return;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) stdout_failed(errno);
}

void flush_out() {
  errno = 0;
  if (std::fflush(stdout) != 0) stdout_failed(errno);
}

void err(std::string_view text) {
  // What is buffered for standard output was written first: when both
  // streams go to one place the lines must keep that order.
  flush_out();
  write_err(text);
}

void warning(std::string_view text) {
  flush_out();
  write_err_prefixed(kWarning, text);
}

void warnings(std::span<const std::string> texts) {
  flush_out();
  ErrLock lock;
  for (const std::string& text : texts) {
    write_err(kWarning);
    write_err(text);
  }
}

void file_warning(std::string_view text) {
  flush_out();
  write_err_prefixed(kFileWarning, text);
}

void error(std::string_view text) {
  flush_out();
  write_err_prefixed(kError, text);
}

void exit(int code) {
  flush_out();
  std::_Exit(code);
}

void stop(std::string_view message, int code) {
  err(message);
  exit(code);
}

}  // namespace gyx::console
