/*
 * Runs the built gyx in throwaway projects for end-to-end tests. TempDir picks one temporary base
 * per process with no gyx.toml in or above it, and makes a fresh canonical directory under that
 * base. write_files fills the directory. run_gyx_at spawns gyx with both output streams piped,
 * drains them under a time bound, and then reaps the child. run_cases ties these together for each
 * case, putting the directory path in place of "<ROOT>" before comparing.
 */
#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

// Passed to posix_spawn so gyx gets this process's environment.
extern char** environ;

namespace gyx::e2e {
namespace fs = std::filesystem;

namespace {

// The nearest "gyx.toml" that gyx would find from `dir` (a canonical path):
// a regular file, links followed, in `dir` or an ancestor. Empty when none.
fs::path config_above(const fs::path& dir) {
  // Walks up one parent at a time. The parent of "/" is "/" itself, so the loop ends after
  // checking the root.
  for (fs::path p = dir;; p = p.parent_path()) {
    std::error_code ec;
    // With the error_code overload, an error such as an unsearchable directory counts as no file.
    if (fs::is_regular_file(p / "gyx.toml", ec)) return p / "gyx.toml";
    if (p == p.parent_path()) return {};
  }
}

// The first candidate directory with no configuration in or above it.
fs::path choose_base() {
  std::error_code ec;
  // On failure this is empty, and that candidate is skipped.
  fs::path system = fs::temp_directory_path(ec);
  std::string rejected;
  for (const fs::path& candidate :
       {system, fs::path("/tmp"), fs::path("/var/tmp"), fs::path("/dev/shm")}) {
    if (candidate.empty()) continue;
    // Canonical, so config_above walks the real ancestors rather than those of a symlinked path.
    fs::path dir = fs::canonical(candidate, ec);
    if (ec || !fs::is_directory(dir, ec)) continue;
    fs::path config = config_above(dir);
    if (config.empty()) {
      if (!rejected.empty()) {
        // The note lists every earlier candidate that was rejected and the file it would have
        // read.
        std::fprintf(stderr, "note: cases run under %s:%s\n", dir.c_str(), rejected.c_str());
      }
      return dir;
    }
    rejected += "\n  " + dir.string() + " would read " + config.string();
  }
  throw std::runtime_error("no temporary directory without a gyx.toml in or above it:" + rejected +
                           "\nset TMPDIR to a directory that has none");
}

}  // namespace

TempDir::TempDir() {
  // Chosen on the first construction and reused after that. If choose_base throws, the static
  // stays uninitialised and the next construction tries again.
  static const fs::path base = choose_base();
  std::string pattern = (base / "gyx-e2e-XXXXXX").string();
  // mkdtemp overwrites the XXXXXX in place with a unique suffix and creates the directory with
  // mode 0700.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  // Canonical, so that "<ROOT>" matches the working directory gyx reads.
  path_ = fs::canonical(pattern);
}

TempDir::~TempDir() {
  std::error_code ec;
  // Uses the non-throwing overload because this runs in a destructor.
  fs::remove_all(path_, ec);
}

void write_files(const fs::path& root, const Files& files) {
  for (const auto& [rel, content] : files) {
    fs::path p = root / rel;
    // A trailing '/' marks an empty directory; no file is written for it.
    if (rel.ends_with('/')) {
      fs::create_directories(p);
      continue;
    }
    fs::create_directories(p.parent_path());
    // Binary mode, so the bytes reach the file unchanged. The temporary stream is flushed and
    // closed at the end of the statement.
    std::ofstream(p, std::ios::binary) << content;
  }
}

namespace {

// A bound on one run, far above what any case takes: a gyx that waits for
// ever (on a FIFO, say) is killed, and its case fails instead of hanging.
constexpr int kRunBoundMs = 300'000;

// Reads both pipes until both are closed, so neither side can block. Kills
// `pid` once the pipes stay open past the bound.
void drain(pid_t pid, int out_fd, int err_fd, std::string* out, std::string* err) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {out, err};
  // With close_stdout the caller passes -1 for out_fd. poll skips negative descriptors, so only
  // stderr counts.
  int open = (out_fd >= 0) + (err_fd >= 0);
  if (out_fd < 0) fds[0].fd = -1;
  char buf[65536];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRunBoundMs);
  bool killed = false;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Before the kill, waits for the time left, floored at 0 so that a passed deadline times out
    // at once. After the kill, waits for the pipes to close.
    const int timeout = killed ? -1 : static_cast<int>(std::max<int64_t>(left.count(), 0));
    const int ready = poll(fds, 2, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) {
      ADD_FAILURE() << "gyx ran past the bound and was killed";
      kill(pid, SIGKILL);
      killed = true;  // its pipes close as it ends
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      // POLLHUP or POLLERR also lead to a read, which returns 0 or fails and so closes that side.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

std::string replace_root(std::string text, const std::string& root) {
  // Resumes after the inserted root, so "<ROOT>" inside the root is left as it is. For example,
  // "<ROOT>/a" with root "/tmp/gyx-e2e-abc123" gives "/tmp/gyx-e2e-abc123/a". The 6 is the length
  // of "<ROOT>".
  for (size_t at = 0; (at = text.find("<ROOT>", at)) != std::string::npos; at += root.size()) {
    text.replace(at, 6, root);
  }
  return text;
}

}  // namespace

RunResult run_gyx(const fs::path& cwd, const std::vector<std::string>& args, bool close_stdout,
                  size_t address_space) {
  return run_gyx_at(GYX_BINARY, cwd, args, close_stdout, address_space);
}

RunResult run_gyx_at(const fs::path& gyx, const fs::path& cwd, const std::vector<std::string>& args,
                     bool close_stdout, size_t address_space) {
  int out_pipe[2], err_pipe[2];
  // O_CLOEXEC keeps this process's pipe ends out of gyx. dup2 makes descriptors 1 and 2 without
  // the flag.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  if (close_stdout) {
    // With no reader, gyx's first write to stdout gets EPIPE, or SIGPIPE at its default action.
    close(out_pipe[0]);
    out_pipe[0] = -1;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  // Standard input from /dev/null, so gyx never reads the test runner's input.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  // The flag below is needed for the child to apply this set.
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv = {const_cast<char*>(gyx.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // The child starts with this process's limits, and posix_spawn returns
  // once it runs gyx: the limit is this process's for no longer than that.
  rlimit own{};
  if (address_space != 0) {
    if (getrlimit(RLIMIT_AS, &own) != 0) throw std::runtime_error("getrlimit failed");
    rlimit lower = own;
    lower.rlim_cur = address_space;
    if (setrlimit(RLIMIT_AS, &lower) != 0) throw std::runtime_error("setrlimit failed");
  }
  pid_t pid;
  int rc = posix_spawn(&pid, gyx.c_str(), &actions, &attr, argv.data(), environ);
  // Restored whether or not the spawn succeeded.
  if (address_space != 0) setrlimit(RLIMIT_AS, &own);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The parent must close its write ends, or drain would never see end of file.
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (rc != 0) throw std::runtime_error("posix_spawn failed");

  RunResult result;
  drain(pid, out_pipe[0], err_pipe[0], &result.out, &result.err);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // For example, exit(1) gives 1, and SIGKILL (9) gives 137.
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

const fs::path& gyx_for_any_user() {
  // Both statics are made on the first call. The directory and the copy are removed when statics
  // are destroyed at exit.
  static const TempDir dir;
  static const fs::path copy = [] {
    // 0755 replaces mkdtemp's 0700 so that other users can enter the directory.
    fs::permissions(dir.path(), fs::perms(0755));
    fs::copy_file(GYX_BINARY, dir.path() / "gyx");
    fs::permissions(dir.path() / "gyx", fs::perms(0755));
    return dir.path() / "gyx";
  }();
  return copy;
}

void run_cases(std::span<const Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh project for each case, removed at the end of the iteration.
    TempDir dir;
    write_files(dir.path(), c.files);
    const std::string root = dir.path().string();
    // An empty cwd runs gyx in the project root.
    RunResult got = run_gyx(dir.path() / c.cwd, c.args, c.close_stdout, c.address_space);
    EXPECT_EQ(got.out, replace_root(c.out, root));
    EXPECT_EQ(got.err, replace_root(c.err, root));
    EXPECT_EQ(got.code, c.code);
  }
}

}  // namespace gyx::e2e
