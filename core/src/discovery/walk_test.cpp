/*
 * Tests discover on scratch trees. run builds a Config holding only source_roots and captures
 * either the result or the error in an Outcome; paths_of and modules_of reduce a root's files to
 * comparable lists. The cases cover an empty config, invalid roots, which files are collected,
 * path order and module names, how the entry's spelling shapes file paths, root order, roots that
 * are links, non-UTF-8 names, error text, unreadable directories seen by an unprivileged child,
 * independence from the thread count, and agreement with a std::filesystem listing of a Python
 * standard library.
 */
#include "discovery/walk.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "discovery/test_tree.h"
#include "util/path.h"

namespace gyx {
namespace {

using testing::TestTree;

struct Outcome {
  bool ok = false;
  DiscoveryResult result;
  DiscoveryError error;
};

// Only one of result and error is filled. The other keeps its default, which InvalidRoots relies
// on when it checks for empty roots. A threads value of 0 selects the walker's default.
Outcome run(const std::string& project_root, std::vector<std::string> roots, size_t threads = 0) {
  Config config;
  config.source_roots = std::move(roots);
  Outcome o;
  Result<DiscoveryResult, DiscoveryError> found = discover(config, project_root, threads);
  o.ok = found.ok();
  if (o.ok) {
    o.result = std::move(found).value();
  } else {
    o.error = found.error();
  }
  return o;
}

std::vector<std::string> paths_of(const SourceRoot& root) {
  std::vector<std::string> out;
  for (const auto& f : root.files) out.push_back(f.path);
  return out;
}

std::vector<std::string> modules_of(const SourceRoot& root) {
  std::vector<std::string> out;
  for (const auto& f : root.files) out.push_back(f.module);
  return out;
}

TEST(Discover, NoSourceRoots) {
  TestTree tree;
  // With no roots nothing is walked, and the call succeeds with no SourceRoot.
  Outcome o = run(tree.root(), {});
  ASSERT_TRUE(o.ok);
  EXPECT_TRUE(o.result.roots.empty());
}

TEST(Discover, InvalidRoots) {
  TestTree tree;
  tree.write("src/a.py");
  tree.write("afile.py");
  tree.symlink("nowhere", "dangling");
  tree.symlink("afile.py", "filelink");
  struct Case {
    std::vector<std::string> roots;
    const char* bad;
    const char* reason;
  } cases[] = {
      {{"src", "missing"}, "missing", "does not exist"},  // nothing of src survives
      {{"afile.py"}, "afile.py", "not a directory"},
      {{"dangling"}, "dangling", "does not exist"},
      {{"filelink"}, "filelink", "not a directory"},
      {{"missing", "afile.py"}, "missing", "does not exist"},  // first failure ends it
  };
  for (const auto& c : cases) {
    // In the first case "src" is valid, yet the failure returns no partial roots.
    Outcome o = run(tree.root(), c.roots);
    ASSERT_FALSE(o.ok) << c.bad;
    EXPECT_TRUE(o.result.roots.empty()) << c.bad;
    EXPECT_EQ(o.error.kind, DiscoveryError::Kind::InvalidRoot);
    EXPECT_EQ(o.error.path, tree.path(c.bad));
    EXPECT_EQ(o.error.reason, c.reason);
    EXPECT_EQ(to_string(o.error), "invalid source root '" + tree.path(c.bad) + "': " + c.reason);
  }
}

TEST(Discover, WhichFilesAreCollected) {
  TestTree tree;
  tree.write("real/target.py");
  tree.write("src/.hidden/x.py");
  tree.write("src/.venv/lib/y.py");
  // Ignore files that would exclude everything are present to show that none are read: hidden
  // directories are still collected.
  tree.write("src/.gitignore", "*.py\n.hidden/\n.venv/\n");
  tree.write("src/.git/info/exclude", "*\n");
  tree.write("src/.ignore", "*\n");
  tree.write("src/b.tar.py");
  tree.write("src/a.pyi");
  tree.write("src/A.PY");
  tree.write("src/.py");
  tree.write("src/a.py~");
  tree.write("src/dir.py/inner.py");  // a directory named like a source is walked, not collected
  // Links, even to a .py file or with a .py name, are typed Symlink rather than Regular and are
  // skipped, as is the FIFO.
  tree.symlink("../real/target.py", "src/l.py");
  tree.symlink("../real", "src/linked");  // never entered
  tree.symlink("missing.py", "src/dangling.py");
  ASSERT_EQ(mkfifo(tree.path("src/fifo.py").c_str(), 0644), 0);

  Outcome o = run(tree.root(), {"src"});
  ASSERT_TRUE(o.ok) << to_string(o.error);
  ASSERT_EQ(o.result.roots.size(), 1u);
  EXPECT_EQ(o.result.roots[0].path, tree.path("src"));
  std::vector<std::string> want_paths = {"src/.hidden/x.py", "src/.venv/lib/y.py", "src/b.tar.py",
                                         "src/dir.py/inner.py"};
  // Leading-dot components stay in module names, and only the final ".py" is dropped, so
  // "b.tar.py" becomes "b.tar".
  std::vector<std::string> want_modules = {".hidden.x", ".venv.lib.y", "b.tar", "dir.py.inner"};
  EXPECT_EQ(paths_of(o.result.roots[0]), want_paths);
  EXPECT_EQ(modules_of(o.result.roots[0]), want_modules);
}

TEST(Discover, PathOrderAndModuleNames) {
  TestTree tree;
  for (const char* f : {"src/a.py", "src/a-b/c.py", "src/a/b.py", "src/__init__.py",
                        "src/pkg/__init__.py", "src/x/b.c.py", "src/x/b/c.py"}) {
    // Each file's content is its own path, so its size equals the length of its path, as checked
    // below.
    tree.write(f, f);  // sizes differ from file to file
  }
  Outcome o = run(tree.root(), {"src"});
  ASSERT_TRUE(o.ok);
  const SourceRoot& root = o.result.roots.at(0);
  // The order compares paths component by component: "a" precedes "a-b" and "a.py", and "x/b/c.py"
  // precedes "x/b.c.py", whereas plain byte order would put "a-b/c.py" first because '-' sorts
  // before '/'.
  std::vector<std::string> want_paths = {"src/__init__.py", "src/a/b.py",          "src/a-b/c.py",
                                         "src/a.py",        "src/pkg/__init__.py", "src/x/b/c.py",
                                         "src/x/b.c.py"};
  // __init__ files take their package's name, so the root's own becomes "". Both "x/b/c.py" and
  // "x/b.c.py" give "x.b.c", and both are kept.
  std::vector<std::string> want_modules = {"", "a.b", "a-b.c", "a", "pkg", "x.b.c", "x.b.c"};
  EXPECT_EQ(paths_of(root), want_paths);
  EXPECT_EQ(modules_of(root), want_modules);
  for (const PythonFile& file : root.files) EXPECT_EQ(file.size, file.path.size()) << file.path;
}

TEST(Discover, PathPrefixFollowsTheEntry) {
  TestTree tree;
  tree.write("src/pkg/mod.py");
  const std::string abs = tree.path("src");
  struct Case {
    std::string entry;
    std::string root_path;
    std::string file_path;
    std::string module;
  } cases[] = {
      {"src", tree.path("src"), "src/pkg/mod.py", "pkg.mod"},
      {"src/", tree.path("src/"), "src/pkg/mod.py", "pkg.mod"},
      {"src//", tree.path("src//"), "src/pkg/mod.py", "pkg.mod"},
      {"./src", tree.path("./src"), "./src/pkg/mod.py", "pkg.mod"},
      {".", tree.path("."), "src/pkg/mod.py", "src.pkg.mod"},
      {"./", tree.path("./"), "src/pkg/mod.py", "src.pkg.mod"},
      {"", tree.root() + "/", "src/pkg/mod.py", "src.pkg.mod"},
      {abs, abs, abs + "/pkg/mod.py", "pkg.mod"},  // absolute entry replaces the project root
  };
  // File paths carry the prefix derived from the entry. "src/" and "src//" reduce to "src",
  // "./src" is kept as written, and ".", "./" and "" give no prefix, so the walked relative path
  // stands alone and names the module from "src" down.
  for (const auto& c : cases) {
    Outcome o = run(tree.root(), {c.entry});
    ASSERT_TRUE(o.ok) << c.entry << ": " << to_string(o.error);
    ASSERT_EQ(o.result.roots.size(), 1u);
    EXPECT_EQ(o.result.roots[0].path, c.root_path) << c.entry;
    ASSERT_EQ(o.result.roots[0].files.size(), 1u) << c.entry;
    EXPECT_EQ(o.result.roots[0].files[0].path, c.file_path) << c.entry;
    EXPECT_EQ(o.result.roots[0].files[0].module, c.module) << c.entry;
  }
}

TEST(Discover, RootsInConfigOrderEvenWhenTheyShareADirectory) {
  TestTree tree;
  tree.write("src/m.py");
  tree.write("lib/n.py");
  // "./src" names the same directory as "src" but is a separate root, and its files carry the
  // "./src" prefix.
  Outcome o = run(tree.root(), {"src", "lib", "./src"});
  ASSERT_TRUE(o.ok);
  ASSERT_EQ(o.result.roots.size(), 3u);
  EXPECT_EQ(paths_of(o.result.roots[0]), std::vector<std::string>{"src/m.py"});
  EXPECT_EQ(paths_of(o.result.roots[1]), std::vector<std::string>{"lib/n.py"});
  EXPECT_EQ(paths_of(o.result.roots[2]), std::vector<std::string>{"./src/m.py"});
}

TEST(Discover, RootThatIsALinkYieldsNoFiles) {
  TestTree tree;
  tree.write("real/x.py");
  // stat follows the link, so the root passes the directory check, but the walker delivers the
  // start path as a link and never enters it.
  tree.symlink("real", "src");
  Outcome o = run(tree.root(), {"src"});
  ASSERT_TRUE(o.ok);
  ASSERT_EQ(o.result.roots.size(), 1u);
  EXPECT_EQ(o.result.roots[0].path, tree.path("src"));
  EXPECT_TRUE(o.result.roots[0].files.empty());
}

// Module names are text: files whose path inside the root is not UTF-8 are
// left out (nothing can import them) and the rest of the root is intact.
TEST(Discover, NonUtf8NamesAreSkipped) {
  TestTree tree;
  tree.write("src/good.py");
  // Both 0xFF and 0xFE are invalid in UTF-8. The module name comes from the whole relative path,
  // so every file below "bad\xFE" is dropped too.
  tree.write("src/\xFF.py");
  tree.write("src/bad\xFE/x.py");
  tree.write("src/z/ok.py");
  Outcome o = run(tree.root(), {"src"});
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(paths_of(o.result.roots.at(0)),
            (std::vector<std::string>{"src/good.py", "src/z/ok.py"}));
}

TEST(DiscoveryError, PrintableFormsShowPathsAsText) {
  DiscoveryError invalid{DiscoveryError::Kind::InvalidRoot, "proj/s\xFFrc", "does not exist", ""};
  // The invalid byte is shown as U+FFFD, which is encoded as EF BF BD.
  EXPECT_EQ(to_string(invalid), "invalid source root 'proj/s\xEF\xBF\xBDrc': does not exist");
  DiscoveryError walk{DiscoveryError::Kind::Walk, "proj/src", "",
                      "cannot read directory 'x': denied"};
  EXPECT_EQ(to_string(walk),
            "error walking source root 'proj/src': cannot read directory 'x': denied");
}

// Permission bits bind only in an unprivileged process; 4 threads exercise the parallel walk.
std::string discover_unprivileged(const std::string& project_root, std::vector<std::string> roots) {
  return testing::run_unprivileged([&] {
    Outcome o = run(project_root, roots, 4);
    return o.ok ? std::string("ok") : to_string(o.error);
  });
}

TEST(Discover, UnlistableDirectoryFailsTheWalk) {
  TestTree tree;
  chmod(tree.root().c_str(), 0755);  // the unprivileged child must reach the tree
  tree.write("src/a.py");
  tree.write("src/deep/er/locked/x.py");
  tree.write("src/z.py");
  tree.write("top/m.py");
  chmod(tree.path("src/deep/er/locked").c_str(), 0);
  // Stat on "top" needs only search permission on its parent, so the root is valid; the failure
  // comes when the walk lists it.
  chmod(tree.path("top").c_str(), 0);
  // The error is reported only after the whole root is walked, and the files that were found are
  // not returned.
  EXPECT_EQ(discover_unprivileged(tree.root(), {"src"}),
            "error walking source root '" + tree.path("src") + "': cannot read directory '" +
                tree.path("src/deep/er/locked") + "': Permission denied");
  // A root that exists but cannot be listed is a walk error too.
  EXPECT_EQ(discover_unprivileged(tree.root(), {"top"}),
            "error walking source root '" + tree.path("top") + "': cannot read directory '" +
                tree.path("top") + "': Permission denied");
}

// Whatever the thread count and timing, the same tree gives the same result.
TEST(Discover, ResultDoesNotDependOnThreads) {
  TestTree tree;
  std::vector<std::string> want;
  // There are 12 × 8 = 96 directories, and those with b of 0, 3 or 6 gain an extra ".r" level.
  // Each holds five .py files and one .pyi, giving 480 expected paths.
  for (int a = 0; a < 12; ++a) {
    for (int b = 0; b < 8; ++b) {
      std::string dir =
          "src/p" + std::to_string(a) + "/q" + std::to_string(b) + (b % 3 ? "" : "/.r");
      for (int f = 0; f < 6; ++f) {
        std::string file = dir + "/m" + std::to_string(f) + (f == 5 ? ".pyi" : ".py");
        tree.write(file);
        if (f != 5) want.push_back(file);
      }
    }
  }
  // path::Less is relied on to give the same order as discover's sort.
  std::sort(want.begin(), want.end(), path::Less{});
  // 0 selects the default count; each count is repeated to vary thread timing.
  for (size_t threads : {1, 2, 3, 5, 8, 12, 0}) {
    for (int repeat = 0; repeat < 4; ++repeat) {
      Outcome o = run(tree.root(), {"src"}, threads);
      ASSERT_TRUE(o.ok);
      ASSERT_EQ(paths_of(o.result.roots.at(0)), want) << threads << " threads";
    }
  }
}

// A real tree, against an independent listing: regular files named *.py,
// links not followed, sorted in path order.
TEST(Discover, MatchesAnIndependentListingOfARealTree) {
  // The standard library of the tests' Python (GYX_REFERENCE_PYTHON, the
  // one the differential tests run), wherever it lives.
  std::string root;
  // GYX_PYTHON comes from the build. It is single-quoted so the shell passes it as one word.
  const std::string command = std::string("'") + GYX_PYTHON +
                              "' -c 'import sysconfig; print(sysconfig.get_paths()[\"stdlib\"])'";
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char line[4096];
    if (fgets(line, sizeof line, pipe)) root = line;
    pclose(pipe);
  }
  while (!root.empty() && root.back() == '\n') root.pop_back();
  ASSERT_TRUE(std::filesystem::is_directory(root))
      << GYX_PYTHON << " names no standard library: '" << root << "'";
  std::vector<std::string> want;
  namespace fs = std::filesystem;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    // Links are neither collected nor descended into, matching the walker. This is checked first
    // because is_regular_file follows links.
    if (it->is_symlink()) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && it->path().extension() == ".py" && it->path().stem() != "") {
      want.push_back(it->path().string());
    }
  }
  std::sort(want.begin(), want.end(), path::Less{});
  for (size_t threads : {1, 4, 12}) {
    // An absolute entry replaces the project root, so the file paths come out absolute, like the
    // iterator's.
    Outcome o = run("/", {root}, threads);
    ASSERT_TRUE(o.ok) << to_string(o.error);
    EXPECT_EQ(paths_of(o.result.roots.at(0)), want) << threads << " threads";
  }
}

}  // namespace
}  // namespace gyx
