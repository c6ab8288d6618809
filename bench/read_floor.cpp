// The floor for a whole gyx run: walks a source root and reads every Python
// file whole, with N threads, and does nothing else. A run of gyx can not be
// faster than this program on the same tree with the same thread count, so
// the ratio of the two wall times says how much the analysis itself costs.
//
// The walk finds what gyx finds: hidden entries are walked, symbolic links are
// never followed, a file counts when it is a regular file whose name has the
// extension "py" (".py" alone has none). Threads share a stack of directories
// to list and read the files of the directories they list, each into a buffer
// of its own that is reused from file to file.
//
// Usage: read_floor DIR [--threads N]
//   N defaults to the processors this process may run on (so `taskset`
//   limits it the way it limits gyx). Prints one line:
//   "files F bytes B seconds S threads N".
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

bool is_python_file_name(std::string_view name) {
  return name.size() > 3 && name.substr(name.size() - 3) == ".py";
}

// Directories still to be listed, and how many threads are listing one (and
// so may still add more). The walk is over when both are zero.
struct WorkStack {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> dirs;
  size_t busy = 0;

  // Takes a directory into `*dir`; false when the walk is over.
  bool pop(std::string* dir) {
    std::unique_lock<std::mutex> lock(mu);
    cv.wait(lock, [this] { return !dirs.empty() || busy == 0; });
    if (dirs.empty()) return false;
    *dir = std::move(dirs.back());
    dirs.pop_back();
    ++busy;
    return true;
  }

  // Ends the listing of one directory, handing over the subdirectories found.
  void done(std::vector<std::string>* found) {
    size_t added = found->size();
    bool over;
    {
      std::lock_guard<std::mutex> lock(mu);
      for (std::string& d : *found) dirs.push_back(std::move(d));
      --busy;
      over = busy == 0 && dirs.empty();
    }
    found->clear();
    // Wake only as many threads as there is new work for, so that idle
    // threads do not all contend for the lock after every directory.
    if (over || added > 1) {
      cv.notify_all();
    } else if (added == 1) {
      cv.notify_one();
    }
  }
};

struct Totals {
  std::atomic<size_t> files{0};
  std::atomic<size_t> bytes{0};
  std::atomic<size_t> errors{0};
};

// Reads the file `name` of the open directory `dir_fd` whole into `*buffer`;
// returns the bytes read, or -1 when it can not be opened or read.
long read_whole(int dir_fd, const char* name, std::vector<char>* buffer) {
  int fd = openat(dir_fd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return -1;
  struct stat st;
  size_t want = fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
  if (buffer->size() < want + 1) buffer->resize(want + 1);
  size_t got = 0;
  for (;;) {
    if (got == buffer->size()) buffer->resize(buffer->size() * 2);  // the file grew
    ssize_t n = read(fd, buffer->data() + got, buffer->size() - got);
    if (n < 0) {
      close(fd);
      return -1;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  return static_cast<long>(got);
}

void list_and_read(const std::string& dir, std::vector<std::string>* subdirs,
                   std::vector<char>* buffer, Totals* totals) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    ++totals->errors;
    return;
  }
  DIR* stream = fdopendir(fd);
  if (stream == nullptr) {
    close(fd);
    ++totals->errors;
    return;
  }
  while (struct dirent* ent = readdir(stream)) {
    const char* name = ent->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    unsigned char type = ent->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st;
      if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        ++totals->errors;
        continue;
      }
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
    }
    if (type == DT_DIR) {
      subdirs->push_back(dir + "/" + name);
    } else if (type == DT_REG && is_python_file_name(name)) {
      long n = read_whole(fd, name, buffer);
      if (n < 0) {
        ++totals->errors;
        continue;
      }
      ++totals->files;
      totals->bytes += static_cast<size_t>(n);
    }
  }
  closedir(stream);
}

size_t available_processors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<size_t>(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

int main(int argc, char** argv) {
  std::string root;
  size_t threads = 0;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--threads" && i + 1 < argc) {
      threads = std::strtoul(argv[++i], nullptr, 10);
    } else if (root.empty() && !arg.starts_with("-")) {
      root = arg;
    } else {
      std::fprintf(stderr, "usage: read_floor DIR [--threads N]\n");
      return 2;
    }
  }
  if (root.empty()) {
    std::fprintf(stderr, "usage: read_floor DIR [--threads N]\n");
    return 2;
  }
  if (threads == 0) threads = available_processors();

  auto start = std::chrono::steady_clock::now();
  WorkStack stack;
  stack.dirs.push_back(root);
  Totals totals;
  auto work = [&] {
    std::string dir;
    std::vector<std::string> subdirs;
    std::vector<char> buffer;
    while (stack.pop(&dir)) {
      list_and_read(dir, &subdirs, &buffer, &totals);
      stack.done(&subdirs);
    }
  };
  std::vector<std::thread> pool;
  for (size_t i = 1; i < threads; ++i) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::printf("files %zu bytes %zu seconds %.4f threads %zu\n", totals.files.load(),
              totals.bytes.load(), seconds, threads);
  if (totals.errors != 0) {
    std::fprintf(stderr, "read_floor: %zu entries could not be read\n", totals.errors.load());
    return 1;
  }
  return 0;
}
