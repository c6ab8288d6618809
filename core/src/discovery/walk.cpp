#include "discovery/walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_sort.h>

#include "discovery/descriptor_share.h"
#include "discovery/module_name.h"
#include "discovery/parallel_walker.h"
#include "util/path.h"
#include "util/path_text.h"

namespace gyx {
namespace {

// The most directories one discovery leaves open for reading their files.
// Each costs the kernel a few hundred bytes; past the budget, files are
// opened by their whole path.
constexpr long kMaxKeptDirectories = 16384;

// Descriptors left to the rest of the run whatever the budget: the standard
// streams, the walker's and the readers' own (one per thread) and the pool's.
constexpr long kReservedDescriptors = 64;

// How many directories a discovery may leave open: at most half of the
// descriptors the process may have, less those the rest of the run needs.
long kept_directory_budget() {
  return descriptor_share(2, kReservedDescriptors, kMaxKeptDirectories);
}

// Makes room in the process's descriptor table for `budget` kept
// directories, the walker's own open ones and some to spare (none when
// nothing is kept). Growing the table while other threads run makes the
// kernel wait for every processor to pass a quiescent state, milliseconds
// each time it doubles, while every thread that opens a file waits too: it
// is grown once, here, before the walker threads open the directories that
// the walk keeps. A table already that large costs two system calls.
void reserve_descriptors(long budget) {
  if (budget <= 0) return;
  const long count = budget + 512;
  int base = open("/", O_PATH | O_CLOEXEC);
  if (base < 0) return;
  int high = fcntl(base, F_DUPFD_CLOEXEC, static_cast<int>(count));
  if (high >= 0) close(high);
  close(base);
}

// A Python file found by the walk: its path inside the root, its size and
// the open directory holding it (-1 when that was not kept).
struct FoundFile {
  std::string relative;
  uint64_t size = 0;
  int dir_fd = -1;
};

// The walk state of one source root, shared by its collectors.
struct WalkState {
  const std::string& root;              // the walked root path P
  std::atomic<long>& directory_budget;  // directories the run may still keep open
  std::mutex files_mu;
  std::vector<FoundFile> files;       // in no fixed order
  std::vector<int> kept_directories;  // the files' open directories; under files_mu
  std::mutex error_mu;
  std::optional<std::pair<std::string, std::string>> first_error;  // (root, error text)
  bool out_of_memory = false;  // a collector could not hand its files over; under files_mu

  WalkState(const std::string& r, std::atomic<long>& budget) : root(r), directory_budget(budget) {}
  // Directories not handed on to the result (the walk failed) are closed.
  ~WalkState() {
    for (int fd : kept_directories) close(fd);
  }
};

// One per walker thread: collects Python files privately, without locking,
// and hands them to the shared list when its thread is done.
class Collector : public WalkVisitor {
 public:
  explicit Collector(WalkState& state) : state_(state) {}

  ~Collector() override {
    if (collected_.empty()) return;
    std::lock_guard<std::mutex> lock(state_.files_mu);
    auto& files = state_.files;
    auto& kept = state_.kept_directories;
    try {
      files.insert(files.end(), std::make_move_iterator(collected_.begin()),
                   std::make_move_iterator(collected_.end()));
      kept.insert(kept.end(), kept_.begin(), kept_.end());
      kept_.clear();
    } catch (const std::bad_alloc&) {
      // A destructor may not throw (that aborts): discover throws it again.
      state_.out_of_memory = true;
    }
    for (int fd : kept_) close(fd);
  }

  void visit_entry(const WalkEntry& entry) override {
    if (entry.type != WalkFileType::Regular || !is_python_file_name(entry.name)) return;
    // The start path itself is never a collected file: a root is a directory.
    if (entry.relative.empty()) return;
    // The size lets the parse start the largest files first. The entry was
    // just listed, so the lookup relative to its directory is cheap; a file
    // that cannot be examined gets no size and fails later, when it is read.
    struct stat st;
    uint64_t size = 0;
    if (fstatat(entry.dir_fd, entry.name.data(), &st, AT_SYMLINK_NOFOLLOW) == 0)
      size = static_cast<uint64_t>(st.st_size);
    collected_.push_back(FoundFile{std::string(entry.relative), size, entry.dir_fd});
  }

  // A directory that holds Python files stays open while the budget lasts:
  // its files are then opened relative to it, one path component each.
  // Entries of one directory are visited together, so its files are the
  // last ones collected.
  bool keep_directory(int dir_fd) override {
    auto mine = collected_.end();
    while (mine != collected_.begin() && std::prev(mine)->dir_fd == dir_fd) --mine;
    if (mine == collected_.end()) return false;
    if (state_.directory_budget.fetch_sub(1, std::memory_order_relaxed) > 0) {
      kept_.push_back(dir_fd);
      return true;
    }
    for (auto it = mine; it != collected_.end(); ++it) it->dir_fd = -1;
    return false;
  }

  void visit_error(const WalkError& error) override {
    std::lock_guard<std::mutex> lock(state_.error_mu);
    if (!state_.first_error) state_.first_error.emplace(state_.root, error.message);
  }

 private:
  WalkState& state_;
  std::vector<FoundFile> collected_;
  std::vector<int> kept_;  // directories kept open for collected files
};

class CollectorBuilder : public WalkVisitorBuilder {
 public:
  explicit CollectorBuilder(WalkState& state) : state_(state) {}
  std::unique_ptr<WalkVisitor> build() override { return std::make_unique<Collector>(state_); }

 private:
  WalkState& state_;
};

bool is_directory(const std::string& path, bool* exists) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    *exists = false;
    return false;
  }
  *exists = true;
  return S_ISDIR(st.st_mode);
}

}  // namespace

OpenDirectories::~OpenDirectories() {
  // Thousands of directories close faster on every thread than on one.
  tbb::parallel_for(tbb::blocked_range<size_t>(0, fds_.size(), 256),
                    [&](const tbb::blocked_range<size_t>& r) {
                      for (size_t i = r.begin(); i != r.end(); ++i) close(fds_[i]);
                    });
}

void reserve_discovery_descriptors() {
  reserve_descriptors(kept_directory_budget());
}

void close_directories(DiscoveryResult* discovery) {
  for (SourceRoot& root : discovery->roots) {
    for (PythonFile& file : root.files) file.dir_fd = -1;
  }
  discovery->directories.reset();
}

Result<DiscoveryResult, DiscoveryError> discover(const Config& config,
                                                 std::string_view project_root,
                                                 size_t walker_threads) {
  DiscoveryResult found;
  const long budget = kept_directory_budget();
  std::atomic<long> directory_budget{budget};
  reserve_descriptors(budget);
  std::vector<int> kept_directories;
  // Closes what was kept so far when a later root fails.
  struct CloseKept {
    std::vector<int>& fds;
    ~CloseKept() {
      for (int fd : fds) close(fd);
    }
  } close_kept{kept_directories};
  for (const std::string& entry : config.source_roots) {
    std::string root = join_path(project_root, entry);
    bool exists = false;
    if (!is_directory(root, &exists)) {
      // Ask again: the first answer may have been a passing failure.
      is_directory(root, &exists);
      return failure(DiscoveryError{DiscoveryError::Kind::InvalidRoot, root,
                                    exists ? "not a directory" : "does not exist", ""});
    }

    WalkState state(root, directory_budget);
    CollectorBuilder builder(state);
    walk_parallel(root, builder, walker_threads);
    if (state.out_of_memory) throw std::bad_alloc();
    if (state.first_error) {
      return failure(DiscoveryError{DiscoveryError::Kind::Walk, std::move(state.first_error->first),
                                    "", std::move(state.first_error->second)});
    }

    kept_directories.insert(kept_directories.end(), state.kept_directories.begin(),
                            state.kept_directories.end());
    state.kept_directories.clear();
    std::vector<FoundFile>& paths = state.files;
    // The walker's paths below a root are plain, so the cheap comparison
    // gives path order. A large tree is sorted and named in parallel; a small
    // one stays on this thread (below the grain, nothing is split).
    tbb::parallel_sort(paths.begin(), paths.end(), [](const FoundFile& a, const FoundFile& b) {
      return path::compare_plain(a.relative, b.relative) < 0;
    });
    std::vector<std::optional<std::string>> modules(paths.size());
    tbb::parallel_for(tbb::blocked_range<size_t>(0, paths.size(), 4096),
                      [&](const tbb::blocked_range<size_t>& r) {
                        for (size_t i = r.begin(); i != r.end(); ++i)
                          modules[i] = module_name_for_path(paths[i].relative);
                      });

    std::string_view prefix = source_root_prefix(entry);
    SourceRoot source_root;
    source_root.path = root;
    source_root.files.reserve(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
      std::string& relative = paths[i].relative;
      std::optional<std::string>& module = modules[i];
      if (!module) continue;  // not UTF-8: unnameable, see the header
      PythonFile file;
      file.module = std::move(*module);
      file.size = paths[i].size;
      file.dir_fd = paths[i].dir_fd;
      if (prefix.empty()) {
        file.path = std::move(relative);
      } else {
        file.path.reserve(prefix.size() + 1 + relative.size());
        file.path.append(prefix).append("/").append(relative);
      }
      source_root.files.push_back(std::move(file));
    }
    found.roots.push_back(std::move(source_root));
  }
  if (!kept_directories.empty()) {
    found.directories = std::make_shared<const OpenDirectories>(std::move(kept_directories));
    kept_directories.clear();
  }
  return found;
}

}  // namespace gyx
