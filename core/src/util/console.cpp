#include "util/console.h"

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <streambuf>
#include <string>

#include "util/system_error.h"

namespace gyx::console {
namespace {

void write_err(std::string_view text) {
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stderr);
}

[[noreturn]] void stdout_failed(int error) {
  write_err("error: failed printing to standard output: " + system_error_text(error) + "\n");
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

namespace {

// Unbuffered: each write reaches `err` whole, as one message.
class ErrBuf : public std::streambuf {
 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    err(std::string_view(s, static_cast<size_t>(n)));
    return n;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    char ch = traits_type::to_char_type(c);
    err(std::string_view(&ch, 1));
    return c;
  }
};

}  // namespace

std::ostream& err_stream() {
  static ErrBuf buf;
  static std::ostream stream(&buf);
  return stream;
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
