// A parallel directory walker: worker threads share a stack of directories
// still to be listed and hand every entry and every error to a visitor of
// their own. No filters of any kind (hidden entries are walked, no ignore
// files are read), symbolic links are never followed, no depth or size limit,
// no sorting: entries arrive in no fixed order.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace gyx {

// File type as seen without following symbolic links.
enum class WalkFileType { Regular, Directory, Symlink, Other };

// Below the start path, `name` is the end of `path` and a NUL byte follows
// it, so `name.data()` can be handed to *at calls with `dir_fd` as it is.
struct WalkEntry {
  std::string_view path;      // the start path joined with `relative`
  std::string_view relative;  // path below the start path; empty for the start path
  std::string_view name;      // final component of `path`
  WalkFileType type;
  // The open directory that holds the entry, valid during the visit (a
  // lookup relative to it is cheaper than one of the whole path); -1 for
  // the start path.
  int dir_fd = -1;
};

// An entry that could not be read: a directory that cannot be opened or
// listed, or an entry whose type cannot be determined.
struct WalkError {
  std::string path;     // as built by the walker (raw bytes)
  std::string message;  // display text naming the path and the system's error
};

// Receives the walk results of one thread. The walk never stops early: every
// entry is delivered and every directory descended into. Entries views are
// valid only during the call.
class WalkVisitor {
 public:
  virtual ~WalkVisitor() = default;
  virtual void visit_entry(const WalkEntry& entry) = 0;
  virtual void visit_error(const WalkError& error) = 0;
  // Called once a listed directory's entries were all visited, with the open
  // directory they named (their `dir_fd`). Returning true takes it over: the
  // walker leaves it open and the visitor must close it. By default it is
  // closed.
  virtual bool keep_directory(int dir_fd) {
    (void)dir_fd;
    return false;
  }
};

// Makes the visitors. `build` is called once per worker thread and once more
// for the visitor that receives the start path itself (and errors about it),
// never by two threads at once; each visitor is destroyed on the thread that
// used it, when its work ends.
class WalkVisitorBuilder {
 public:
  virtual ~WalkVisitorBuilder() = default;
  virtual std::unique_ptr<WalkVisitor> build() = 0;
};

// The default thread count: the processors this process may run on, at most
// 12, and 1 when that number cannot be determined.
size_t default_walker_threads();

// Walks `start` on up to `threads` worker threads (0 means the default; more
// than 12 are capped at 12), the calling thread being the first: another is
// started only while more directories wait than idle workers can take, so a
// small tree costs no thread. Returns when every worker has ended and every
// visitor is destroyed. The
// start path is delivered as an entry; it is descended into only when it is
// itself a directory (a link to a directory is delivered as a link).
// std::bad_alloc thrown by the walk or a visitor on any thread stops the
// walk and is thrown here once every worker has ended.
void walk_parallel(const std::string& start, WalkVisitorBuilder& builder, size_t threads);

}  // namespace gyx
