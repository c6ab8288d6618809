#include "main/temp_file_guard.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace gyx {
namespace {

namespace fs = std::filesystem;

enum class Then {
  WaitForSignal,       // the test sends the signal once the file exists
  SignalOtherThread,   // another thread of the writer gets it, while the file exists
  IgnoreThenSettle,    // the signal was ignored before; the writer then renames
  SettleThenWaitForIt  // the file is renamed, then the test sends the signal
};

struct Outcome {
  int signal = 0;                  // that ended the writer, or 0 when it exited
  std::vector<std::string> names;  // left in the directory, sorted
};

// Runs a writer in a child process: it creates its temporary file in `dir`,
// tells the test, and goes on as `then` says; the test sends `signal` when
// the writer waits for it. Nothing is timed: the writer blocks until the
// signal comes.
Outcome run_writer(const fs::path& dir, int signal_number, Then then) {
  int ready[2];
  if (pipe(ready) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT would dump one
    if (then == Then::IgnoreThenSettle) signal(signal_number, SIG_IGN);
    std::string path = (dir / ".gyx.toml.XXXXXX").string();
    const int fd = create_temporary_file(&path);
    if (fd < 0) _exit(3);
    if (write(fd, "[cycles]\n", 9) != 9) _exit(4);
    close(fd);
    switch (then) {
      case Then::WaitForSignal:
        break;
      case Then::SignalOtherThread:
        std::thread([signal_number] { raise(signal_number); }).join();
        _exit(5);  // not reached: the signal ends the process
      case Then::IgnoreThenSettle:
        raise(signal_number);
        settle_temporary_file([&] { rename(path.c_str(), (dir / "gyx.toml").c_str()); });
        _exit(0);
      case Then::SettleThenWaitForIt:
        settle_temporary_file([&] { rename(path.c_str(), (dir / "gyx.toml").c_str()); });
        break;
    }
    if (write(ready[1], "r", 1) != 1) _exit(6);
    for (;;) pause();
  }
  close(ready[1]);
  char byte;
  if (read(ready[0], &byte, 1) == 1) kill(pid, signal_number);
  close(ready[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  Outcome outcome;
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) outcome.signal = -WEXITSTATUS(status);
  for (const auto& entry : fs::directory_iterator(dir)) {
    outcome.names.push_back(entry.path().filename().string());
  }
  std::sort(outcome.names.begin(), outcome.names.end());
  return outcome;
}

TEST(TempFileGuard, ASignalRemovesThePendingFileAndStillEndsTheProcess) {
  const struct {
    const char* name;
    Then then;
    bool ends;                       // the signal ends the writer
    std::vector<std::string> names;  // left in the directory
  } cases[] = {
      {"signal while the file exists", Then::WaitForSignal, true, {}},
      {"signal on another thread", Then::SignalOtherThread, true, {}},
      {"an ignored signal stays ignored", Then::IgnoreThenSettle, false, {"gyx.toml"}},
      {"once renamed, a signal ends the writer as before",
       Then::SettleThenWaitForIt,
       true,
       {"gyx.toml"}},
  };
  for (const auto& c : cases) {
    for (int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
      std::string dir_template = (fs::temp_directory_path() / "gyx-temp-file-XXXXXX").string();
      ASSERT_NE(mkdtemp(dir_template.data()), nullptr);
      const Outcome got = run_writer(dir_template, signal_number, c.then);
      EXPECT_EQ(got.signal, c.ends ? signal_number : 0) << c.name << " " << signal_number;
      EXPECT_EQ(got.names, c.names) << c.name << " " << signal_number;
      fs::remove_all(dir_template);
    }
  }
}

}  // namespace
}  // namespace gyx
