#include "discovery/parallel_walker.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <tbb/task_group.h>

#include "discovery/descriptor_share.h"
#include "util/open_path.h"
#include "util/system_error.h"
#include "util/utf8.h"

namespace gyx {
namespace {

constexpr size_t kMaxWalkerThreads = 12;
// Bytes of directory entries read per system call.
constexpr size_t kListingBuffer = 32 << 10;
// The most directories held open for their subdirectories waiting to be
// listed: at most this share of the descriptors the process may have, less
// a few for the rest of the run (none under a low limit). A subdirectory is
// opened relative to its parent while that is held (one path component
// looked up, not every one of its path); past the limit, it is opened by its
// path, so that a wide tree cannot exhaust the descriptors.
constexpr long kMaxOpenParents = 256;
constexpr long kOpenParentsShare = 8;
constexpr long kOpenParentsReserve = 16;

// A listed directory held open for its subdirectories waiting to be listed:
// each opens itself relative to it, on whichever worker lists it (a wide
// directory's children are not all opened by the one that listed it), and
// the last holder to let go closes it, unless the visitor kept it.
struct OpenParent {
  int fd;
  std::atomic<long> holders;
  bool kept = false;  // the visitor owns `fd`; set before the lister lets go
};

// A directory to list: its path, and the open directory holding it (null:
// it is opened by its path).
struct PendingDir {
  std::string path;
  OpenParent* parent = nullptr;
};

WalkError make_error(const std::string& path, const char* what, int errnum) {
  WalkError error;
  error.path = path;
  error.message = std::string(what) + " '" + display_text(path) + "': " + system_error_text(errnum);
  return error;
}

WalkFileType type_of_mode(mode_t mode) {
  if (S_ISREG(mode)) return WalkFileType::Regular;
  if (S_ISDIR(mode)) return WalkFileType::Directory;
  if (S_ISLNK(mode)) return WalkFileType::Symlink;
  return WalkFileType::Other;
}

// Directories still to be listed, shared by the workers of one walk, and the
// workers started besides the calling thread.
struct WorkStack {
  WorkStack(WalkVisitorBuilder& b, size_t offset, size_t max)
      : builder(b), relative_offset(offset), max_threads(max) {}

  WalkVisitorBuilder& builder;
  const size_t relative_offset;  // where the path below the start path begins
  std::mutex mu;
  std::condition_variable cv;
  std::vector<PendingDir> dirs;
  // Directories held open for their waiting subdirectories, and how many may be.
  std::atomic<long> open_parents{0};
  const long max_open_parents =
      descriptor_share(kOpenParentsShare, kOpenParentsReserve, kMaxOpenParents);
  size_t outstanding = 0;  // directories queued or being listed
  size_t waiting = 0;      // workers waiting for a directory
  size_t max_threads;      // the calling thread included
  size_t started = 0;      // workers started besides the calling thread
  // The workers run as tasks of the TBB pool, not on threads of their own:
  // the threads that walked the tree then parse its files, already running,
  // instead of being ended and new ones started.
  tbb::task_group tasks;
  // Set when a worker ran out of memory: the others stop, and the caller of
  // walk_parallel gets the exception once all have ended.
  std::exception_ptr failure;

  // Lets go of `parent`: the last holder closes it.
  void release(OpenParent* parent) {
    if (parent->holders.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    if (!parent->kept) close(parent->fd);
    delete parent;
    open_parents.fetch_sub(1, std::memory_order_relaxed);
  }

  // Directories left unlisted (the walk failed) let go of their parents.
  ~WorkStack() {
    for (const PendingDir& dir : dirs) {
      if (dir.parent != nullptr) release(dir.parent);
    }
  }
};

// Lists one directory: every entry goes to `visitor`, subdirectories (not
// links to them) are appended to `subdirs`, holding the directory open while
// `work` allows. `relative_offset` is where the
// path below the start path begins in every built path. The entries are read
// with getdents64 into `buffer` (the worker's own) rather than through a
// DIR stream, which would cost two more system calls and an allocation per
// directory; those calls contend for the process's descriptor table.
void list_directory(const PendingDir& pending, WorkStack& work, WalkVisitor& visitor,
                    std::vector<PendingDir>* subdirs, std::vector<char>* buffer) {
  // O_NOFOLLOW: a directory swapped for a link after it was seen stays unfollowed.
  constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  const std::string& dir = pending.path;
  const size_t relative_offset = work.relative_offset;
  int fd;
  if (pending.parent != nullptr) {
    fd = openat(pending.parent->fd, dir.c_str() + dir.rfind('/') + 1, kOpenFlags);
    const int error = errno;
    work.release(pending.parent);
    errno = error;
  } else {
    // By its path, however deep: a tree may nest past PATH_MAX.
    fd = open_path(dir, kOpenFlags);
  }
  if (fd < 0) {
    visitor.visit_error(make_error(dir, "cannot read directory", errno));
    return;
  }
  // Held for the subdirectories, when the first one is found and the limit allows.
  OpenParent* self = nullptr;
  bool asked = false;
  std::string path = dir;
  if (path.back() != '/') path += '/';
  const size_t base = path.size();
  for (;;) {
    ssize_t got = getdents64(fd, buffer->data(), buffer->size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) visitor.visit_error(make_error(dir, "cannot read directory", errno));
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* ent = reinterpret_cast<const struct dirent64*>(buffer->data() + at);
      at += ent->d_reclen;
      const char* name = ent->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      path.resize(base);
      path += name;
      WalkFileType type;
      switch (ent->d_type) {
        case DT_REG:
          type = WalkFileType::Regular;
          break;
        case DT_DIR:
          type = WalkFileType::Directory;
          break;
        case DT_LNK:
          type = WalkFileType::Symlink;
          break;
        case DT_UNKNOWN: {
          // Some file systems do not report types while listing.
          struct stat st;
          if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            visitor.visit_error(make_error(path, "cannot read file type of", errno));
            continue;
          }
          type = type_of_mode(st.st_mode);
          break;
        }
        default:
          type = WalkFileType::Other;
          break;
      }
      std::string_view view = path;
      visitor.visit_entry(
          WalkEntry{view, view.substr(relative_offset), view.substr(base), type, fd});
      if (type != WalkFileType::Directory) continue;
      if (!asked) {
        asked = true;
        if (work.open_parents.fetch_add(1, std::memory_order_relaxed) < work.max_open_parents) {
          self = new OpenParent{fd, 1};  // the one hold of this listing
        } else {
          work.open_parents.fetch_sub(1, std::memory_order_relaxed);
        }
      }
      if (self != nullptr) self->holders.fetch_add(1, std::memory_order_relaxed);
      subdirs->push_back(PendingDir{path, self});
    }
  }
  const bool kept = visitor.keep_directory(fd);
  if (self != nullptr) {
    self->kept = kept;
    work.release(self);
  } else if (!kept) {
    close(fd);
  }
}

void run_worker(WorkStack& work, std::unique_ptr<WalkVisitor> visitor);

// Starts one more worker when directories wait that no idle worker will take
// (the caller takes one itself) and the limit allows: a small tree is walked
// on the calling thread alone. A worker that the pool has no thread for yet
// starts late, or after the walk, and then ends at once. Called with
// `work.mu` held.
void start_worker_if_needed(WorkStack& work) {
  if (work.dirs.size() <= work.waiting + 1 || work.started + 1 >= work.max_threads) return;
  // The pool keeps its tasks const, so a task cannot move a unique_ptr out:
  // it carries the visitor as a pointer and takes ownership when it runs.
  WalkVisitor* visitor = work.builder.build().release();
  try {
    work.tasks.run([&work, visitor] { run_worker(work, std::unique_ptr<WalkVisitor>(visitor)); });
  } catch (...) {
    delete visitor;
    throw;
  }
  ++work.started;
}

void walk_stack(WorkStack& work, WalkVisitor& visitor) {
  std::vector<PendingDir> subdirs;
  std::vector<char> buffer(kListingBuffer);
  for (;;) {
    PendingDir dir;
    {
      std::unique_lock<std::mutex> lock(work.mu);
      ++work.waiting;
      work.cv.wait(lock,
                   [&] { return !work.dirs.empty() || work.outstanding == 0 || work.failure; });
      --work.waiting;
      if (work.dirs.empty() || work.failure) break;
      dir = std::move(work.dirs.back());
      work.dirs.pop_back();
    }
    subdirs.clear();
    list_directory(dir, work, visitor, &subdirs, &buffer);
    std::lock_guard<std::mutex> lock(work.mu);
    for (auto& d : subdirs) work.dirs.push_back(std::move(d));
    work.outstanding += subdirs.size();
    work.outstanding -= 1;
    if (work.outstanding == 0 || subdirs.size() > 1) {
      work.cv.notify_all();
    } else if (subdirs.size() == 1) {
      work.cv.notify_one();
    }
    start_worker_if_needed(work);
  }
}

void run_worker(WorkStack& work, std::unique_ptr<WalkVisitor> visitor) {
  try {
    walk_stack(work, *visitor);
  } catch (const std::bad_alloc&) {
    // An exception may not leave a thread (that aborts the process): it is
    // handed to the caller of walk_parallel instead.
    std::lock_guard<std::mutex> lock(work.mu);
    if (!work.failure) work.failure = std::current_exception();
    work.cv.notify_all();
  }
  // The visitor ends here, on its own thread.
  visitor.reset();
}

std::string_view final_component(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

}  // namespace

size_t default_walker_threads() {
  size_t count = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) count = static_cast<size_t>(CPU_COUNT(&set));
  if (count == 0) count = std::thread::hardware_concurrency();
  if (count == 0) return 1;
  return std::min(count, kMaxWalkerThreads);
}

void walk_parallel(const std::string& start, WalkVisitorBuilder& builder, size_t threads) {
  threads = threads == 0 ? default_walker_threads() : std::min(threads, kMaxWalkerThreads);
  {
    std::unique_ptr<WalkVisitor> start_visitor = builder.build();
    struct stat st;
    if (lstat(start.c_str(), &st) != 0) {
      start_visitor->visit_error(make_error(start, "cannot read", errno));
      return;
    }
    WalkFileType type = type_of_mode(st.st_mode);
    start_visitor->visit_entry(WalkEntry{start, std::string_view(), final_component(start), type});
    if (type != WalkFileType::Directory) return;
  }
  const size_t relative_offset =
      !start.empty() && start.back() == '/' ? start.size() : start.size() + 1;
  WorkStack work(builder, relative_offset, threads);
  work.dirs.push_back(PendingDir{start, nullptr});
  work.outstanding = 1;
  run_worker(work, builder.build());
  // The walk is over, so no worker starts another one any more.
  work.tasks.wait();
  if (work.failure) std::rethrow_exception(work.failure);
}

}  // namespace gyx
