/*
 * Tests walk_parallel through recording visitors. Each Recorder keeps its own thread's deliveries
 * privately and, when it is destroyed, appends them to the shared Log under its mutex, so the log
 * is complete only after walk_parallel returns and every visitor is gone. walk_sorted sorts the
 * merged list because entries arrive in no fixed order. The tests check the delivered entries and
 * types for several thread counts, start paths that are not directories, an unreadable directory
 * seen by an unprivileged child, and a visitor's std::bad_alloc reaching the caller.
 */
#include "discovery/parallel_walker.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "discovery/test_tree.h"

namespace gyx {
namespace {

using testing::TestTree;

// Records every delivery, and how many visitors were made and destroyed.
struct Log {
  // Guards entries and errors, which the destructors of visitors on several worker threads append
  // to.
  std::mutex mu;
  std::vector<std::string> entries;  // "relative:type"
  std::vector<std::string> errors;
  std::atomic<int> built{0};
  std::atomic<int> destroyed{0};
};

class Recorder : public WalkVisitor {
 public:
  explicit Recorder(Log& log) : log_(log) {}
  // The walker destroys each visitor on the thread that used it once its work ends, so this is
  // where a thread's results reach the log, with one lock per visitor rather than one per entry.
  ~Recorder() override {
    std::lock_guard<std::mutex> lock(log_.mu);
    log_.entries.insert(log_.entries.end(), entries_.begin(), entries_.end());
    log_.errors.insert(log_.errors.end(), errors_.begin(), errors_.end());
    ++log_.destroyed;
  }
  void visit_entry(const WalkEntry& e) override {
    // Indexed by the enum's order (Regular, Directory, Symlink, Other), so the two must stay in
    // step; for example "d/e/f.txt" of type Regular becomes "d/e/f.txt:file", and the start path,
    // whose relative is empty, becomes ":dir".
    static const char* names[] = {"file", "dir", "link", "other"};
    entries_.push_back(std::string(e.relative) + ":" + names[static_cast<int>(e.type)]);
    // Checks that name is the tail of path, as the header promises.
    EXPECT_EQ(e.path.substr(e.path.size() - e.name.size()), e.name);
  }
  void visit_error(const WalkError& e) override { errors_.push_back(e.message); }

 private:
  Log& log_;
  std::vector<std::string> entries_;
  std::vector<std::string> errors_;
};

class RecorderBuilder : public WalkVisitorBuilder {
 public:
  explicit RecorderBuilder(Log& log) : log_(log) {}
  std::unique_ptr<WalkVisitor> build() override {
    ++log_.built;
    return std::make_unique<Recorder>(log_);
  }

 private:
  Log& log_;
};

// The log must be fresh, and sorting is only done after walk_parallel returns, when every Recorder
// has merged its entries.
std::vector<std::string> walk_sorted(const std::string& start, size_t threads, Log* log) {
  RecorderBuilder builder(*log);
  walk_parallel(start, builder, threads);
  std::sort(log->entries.begin(), log->entries.end());
  return log->entries;
}

TEST(ParallelWalker, DeliversEveryEntryOnceWithoutFollowingLinks) {
  TestTree tree;
  tree.write("root/a.py");
  tree.write("root/.hidden/b.py");
  tree.write("root/d/e/f.txt");
  tree.write("elsewhere/x.py");
  tree.symlink("../elsewhere", "root/d/link");
  tree.symlink("gone", "root/dangling");
  // A FIFO is neither a file, a directory nor a link, so it is delivered as "other".
  ASSERT_EQ(mkfifo(tree.path("root/pipe").c_str(), 0644), 0);
  std::vector<std::string> want = {
      ":dir",  ".hidden:dir", ".hidden/b.py:file", "a.py:file",   "dangling:link",
      "d:dir", "d/e:dir",     "d/e/f.txt:file",    "d/link:link", "pipe:other"};
  std::sort(want.begin(), want.end());
  // 40 is above the cap of 12, so that run checks the clamp.
  for (size_t threads : {1, 2, 7, 40}) {
    Log log;
    EXPECT_EQ(walk_sorted(tree.path("root"), threads, &log), want) << threads;
    EXPECT_TRUE(log.errors.empty());
    // One visitor per worker (at most 12 workers, started as directories
    // wait), one for the start path.
    EXPECT_GE(log.built, 2);
    // For 40 threads this bound is 12 + 1 = 13.
    EXPECT_LE(log.built, static_cast<int>(std::min<size_t>(threads, 12)) + 1);
    EXPECT_EQ(log.destroyed, log.built);  // all gone when the walk returns
  }
}

TEST(ParallelWalker, StartPathThatIsNoDirectory) {
  TestTree tree;
  tree.write("real/x.py");
  tree.symlink("real", "link");
  tree.write("file.py");
  struct Case {
    const char* start;
    std::vector<std::string> entries;
    size_t errors;
  } cases[] = {
      {"link", {":link"}, 0},  // a link to a directory is not entered
      {"file.py", {":file"}, 0},
      {"missing", {}, 1},
  };
  // "missing" cannot be examined, so it yields one error and no entry at all.
  for (const auto& c : cases) {
    Log log;
    EXPECT_EQ(walk_sorted(tree.path(c.start), 4, &log), c.entries) << c.start;
    EXPECT_EQ(log.errors.size(), c.errors) << c.start;
  }
}

// An unlistable directory is reported once and the rest is still walked.
TEST(ParallelWalker, ErrorsDoNotStopTheWalk) {
  TestTree tree;
  // The root is opened to others, so the child running as "nobody" can reach the tree.
  chmod(tree.root().c_str(), 0755);
  tree.write("root/a/locked/hidden.py");
  tree.write("root/a/b.py");
  tree.write("root/z/y/x.py");
  // With mode 0, "locked" is still listed by its parent and delivered as a dir, but its own
  // listing fails, so hidden.py never appears.
  chmod(tree.path("root/a/locked").c_str(), 0);
  std::string got = testing::run_unprivileged([&] {
    Log log;
    std::string out;
    for (const auto& e : walk_sorted(tree.path("root"), 3, &log)) out += e + " ";
    for (const auto& e : log.errors) out += "| " + e;
    return out;
  });
  // The expected text is the sorted entries, each followed by a space, then one "| " error.
  EXPECT_EQ(
      got,
      ":dir a/b.py:file a/locked:dir a:dir z/y/x.py:file z/y:dir z:dir | cannot read directory '" +
          tree.path("root/a/locked") + "': Permission denied");
}

// A visitor that runs out of memory on one file.
class Exhausted : public WalkVisitor {
 public:
  void visit_entry(const WalkEntry& e) override {
    // big.py sits two levels down, so the throw happens on whichever thread lists root/c/deeper.
    if (e.name == "big.py") throw std::bad_alloc();
  }
  void visit_error(const WalkError&) override {}
};

class ExhaustedBuilder : public WalkVisitorBuilder {
 public:
  std::unique_ptr<WalkVisitor> build() override { return std::make_unique<Exhausted>(); }
};

TEST(ParallelWalker, OutOfMemoryOnAWorkerReachesTheCaller) {
  // An exception that left a worker thread would abort the process; the
  // caller gets it instead, with every thread ended, whatever the count.
  TestTree tree;
  for (const char* dir : {"a", "b", "c", "d"}) tree.write(std::string("root/") + dir + "/x.py");
  tree.write("root/c/deeper/big.py");
  // With 1 thread the throw happens on the calling thread; with 3 threads it may happen on a
  // started worker.
  for (size_t threads : {1, 3}) {
    ExhaustedBuilder builder;
    EXPECT_THROW(walk_parallel(tree.path("root"), builder, threads), std::bad_alloc) << threads;
  }
}

}  // namespace
}  // namespace gyx
