// Runs the built gyx in a fixture project and compares what it prints.
//
// A case names the files of a small project (path relative to a fresh
// temporary directory, and content; a path ending in "/" makes an empty
// directory), the arguments, and the exact standard output, standard error
// and exit code expected. In expected texts "<ROOT>" stands for the absolute
// path of the temporary directory.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace gyx::e2e {

using Files = std::vector<std::pair<std::string, std::string>>;

struct Case {
  const char* name;
  Files files;
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int code = 0;
  std::string cwd = "";       // working directory, relative to the project
  bool close_stdout = false;  // run with standard output a pipe nobody reads
  size_t address_space = 0;   // gyx's RLIMIT_AS in bytes; 0: this process's
};

struct RunResult {
  std::string out;
  std::string err;
  int code = -1;  // exit code; 128 + signal number when killed by a signal
};

// A fresh directory under a temporary directory that has no "gyx.toml" in
// it or above it, removed with everything in it when the object goes away.
// gyx looks for its configuration up to "/", so a stray file above would
// change the outcome of every case without one of its own. The system's
// temporary directory ($TMPDIR or /tmp) is used when it qualifies, else
// /tmp, /var/tmp or /dev/shm (with a note on standard error); the
// constructor throws when none does.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Writes `files` under `root`, creating directories as needed.
void write_files(const std::filesystem::path& root, const Files& files);

// Runs gyx with `args` in `cwd`, with SIGPIPE and SIGXFSZ at their default
// action (as a shell starts it, whatever the test runner ignores), and
// collects both streams. With `close_stdout`, standard output is a pipe whose
// reading end is already closed. With `address_space`, gyx runs under that
// RLIMIT_AS (this process holds it only while it starts gyx). A run still
// going after five minutes is killed and adds a test failure, so a gyx that
// waits for ever fails its case instead of hanging the tests.
RunResult run_gyx(const std::filesystem::path& cwd, const std::vector<std::string>& args,
                  bool close_stdout = false, size_t address_space = 0);

// The same with the program at `gyx` instead of the built one.
RunResult run_gyx_at(const std::filesystem::path& gyx, const std::filesystem::path& cwd,
                     const std::vector<std::string>& args, bool close_stdout = false,
                     size_t address_space = 0);

// A copy of the built gyx that every user can run, in a directory of mode
// 0755 under the temporary directory, made on the first call and removed at
// exit. Tests that run gyx as another user run the copy, since the build
// directory may lie under one that only its owner can enter. Call it before
// giving up privileges, so that the copy is made, and removed, by the test.
const std::filesystem::path& gyx_for_any_user();

// Runs every case in its own temporary project and checks the three outcomes
// with gtest expectations, naming the case on failure.
void run_cases(std::span<const Case> cases);

}  // namespace gyx::e2e
