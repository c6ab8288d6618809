#include "main/temp_file_guard.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <iterator>

namespace gyx {
namespace {

constexpr int kSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// What a handler reads: the path to remove (null when none), and whether
// the thread that owns the file is creating or settling it right now. Only
// lock-free atomics may be touched in a handler.
std::atomic<const char*> pending_path{nullptr};
std::atomic<bool> changing{false};
static_assert(std::atomic<const char*>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

// The actions replaced, to restore; touched only by the owning thread.
struct sigaction previous[std::size(kSignals)];
bool replaced[std::size(kSignals)];

extern "C" void remove_and_raise(int signal_number) {
  // The owning thread blocks these signals while it changes the file, so a
  // handler can only run then on another thread: it waits for the change
  // to end, and then finds the path set only while the file exists under it.
  while (changing.load()) {
  }
  if (const char* path = pending_path.exchange(nullptr)) unlink(path);
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  sigaction(signal_number, &default_action, nullptr);
  // Blocked until the handler returns, then delivered with its default action.
  raise(signal_number);
}

// Blocks the handled signals on this thread and marks the file as
// changing, for as long as the object lives.
class Changing {
 public:
  Changing() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kSignals) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, &old_mask_);
    changing.store(true);
  }
  ~Changing() {
    changing.store(false);
    pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
  }
  Changing(const Changing&) = delete;
  Changing& operator=(const Changing&) = delete;

 private:
  sigset_t old_mask_;
};

void restore_actions() {
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    if (replaced[i]) sigaction(kSignals[i], &previous[i], nullptr);
    replaced[i] = false;
  }
}

}  // namespace

int create_temporary_file(std::string* path_template) {
  Changing guard;
  struct sigaction handler = {};
  handler.sa_handler = remove_and_raise;
  sigemptyset(&handler.sa_mask);
  for (int s : kSignals) sigaddset(&handler.sa_mask, s);
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    replaced[i] = sigaction(kSignals[i], nullptr, &previous[i]) == 0 &&
                  previous[i].sa_handler != SIG_IGN &&
                  sigaction(kSignals[i], &handler, nullptr) == 0;
  }
  const int fd = mkostemp(path_template->data(), O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    restore_actions();
    errno = error;
    return -1;
  }
  pending_path.store(path_template->c_str());
  return fd;
}

void settle_temporary_file(const std::function<void()>& settle) {
  Changing guard;
  settle();
  pending_path.store(nullptr);
  restore_actions();
}

}  // namespace gyx
