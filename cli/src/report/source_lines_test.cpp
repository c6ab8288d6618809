/*
 * Tests split_source_lines, code_snippet and the SourceLines cache: how text is cut into lines,
 * how a 1-based line is joined with the lines that close its bracket into one snippet, and which
 * paths a SourceLines built on a root may quote. The file tests build real trees in a fresh
 * temporary directory through TempTree, adding symlinks and a FIFO. They check that a file's first
 * result, failure included, is reused for every later lookup.
 */
#include "report/source_lines.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

namespace gyx::report {
namespace {

namespace fs = std::filesystem;

TEST(SourceLines, Split) {
  using Lines = std::vector<std::string>;
  // Empty input gives no lines. A final line feed adds no empty last line, yet two bare line feeds
  // still give two empty lines.
  EXPECT_EQ(split_source_lines(""), Lines{});
  EXPECT_EQ(split_source_lines("a\nb"), (Lines{"a", "b"}));
  EXPECT_EQ(split_source_lines("a\nb\n"), (Lines{"a", "b"}));
  // Only "\n" ends a line, and a "\r" right before it is dropped. A lone "\r" stays in the text,
  // so "b\rc\r" is one line.
  EXPECT_EQ(split_source_lines("a\r\n\r\nb\rc\r"), (Lines{"a", "", "b\rc\r"}));
  EXPECT_EQ(split_source_lines("\n\n"), (Lines{"", ""}));
}

TEST(SourceLines, Snippets) {
  const std::vector<std::string> lines = {
      "import a",              // 1
      "   from b import (  ",  // 2
      "\t  c,",                // 3
      "    d)  # done",        // 4
      "",                      // 5
      "from e import (f)",     // 6
      "\u00a0x = g(\u3000",    // 7: no-break and ideographic spaces
      "  h,",                  // 8
  };
  // Each case pairs a line number with the snippet expected for it, or nullopt where none may come
  // back.
  const struct {
    uint32_t line;
    std::optional<std::string> snippet;
  } cases[] = {
      {0, std::nullopt}, {1, "import a"},   {2, "from b import ( c, d)  # done"},
      {3, "c,"},         {5, ""},           {6, "from e import (f)"},
      {7, "x = g( h,"},  // runs to the end of the file
      {8, "h,"},         {9, std::nullopt},
  };
  for (const auto& c : cases) {
    // Streaming the line number labels a failing case.
    EXPECT_EQ(code_snippet(lines, c.line), c.snippet) << c.line;
  }
}

// A uniquely named directory that is deleted with everything in it when the object goes out of
// scope.
class TempTree {
 public:
  TempTree() {
    std::string pattern = (fs::temp_directory_path() / "gyx-source-lines-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs the string's writable buffer, not a copy.
    path_ = mkdtemp(pattern.data());
  }
  ~TempTree() { fs::remove_all(path_); }
  void write(const std::string& rel, const std::string& text) {
    fs::create_directories((path_ / rel).parent_path());
    // Binary mode keeps the bytes as given, such as "\xff" and line endings.
    std::ofstream(path_ / rel, std::ios::binary) << text;
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(SourceLines, ReadsEachFileOnceAndRemembersFailures) {
  TempTree tree;
  tree.write("pkg/a.py", "import b\nimport c\n");
  // The byte 0xff cannot occur in UTF-8, so this file must be rejected.
  tree.write("bad.py", "import \xff\n");
  SourceLines sources(tree.path());
  EXPECT_EQ(sources.snippet("pkg/a.py", 2), "import c");
  EXPECT_EQ(sources.snippet("missing.py", 1), std::nullopt);
  EXPECT_EQ(sources.snippet("bad.py", 1), std::nullopt);  // not UTF-8

  // Later changes on disk are not seen: every file was read once.
  tree.write("pkg/a.py", "changed\n");
  // These rewrites come after the first lookups. A file that was missing or rejected stays so,
  // because its failure was cached.
  tree.write("missing.py", "import now\n");
  tree.write("bad.py", "import fine\n");
  EXPECT_EQ(sources.snippet("pkg/a.py", 1), "import b");
  EXPECT_EQ(sources.snippet("missing.py", 1), std::nullopt);
  EXPECT_EQ(sources.snippet("bad.py", 1), std::nullopt);
  EXPECT_EQ(sources.snippet("pkg/a.py", 3), std::nullopt);  // past the end
}

// A report may name any path: only regular files under the root, both
// resolved, are quoted.
TEST(SourceLines, OnlyFilesUnderTheRootAreRead) {
  TempTree tree;
  tree.write("proj/src/a.py", "import inside\n");
  tree.write("outside/secret.py", "TOP SECRET\n");
  const fs::path root = tree.path() / "proj";
  // Link targets are relative to the link's own directory, so "a.py" names src/a.py.
  fs::create_symlink("a.py", root / "src/link_in.py");
  fs::create_symlink("../../outside/secret.py", root / "src/link_out.py");
  fs::create_symlink("../../outside", root / "src/dir_out");
  // A second name for the root, used below to check that the root is resolved too.
  fs::create_symlink("proj", tree.path() / "proj_link");
  const std::string secret = (tree.path() / "outside/secret.py").string();
  const std::string inside = (root / "src/a.py").string();
  const struct {
    const char* name;
    std::string file;
    bool quoted;
  } cases[] = {
      {"a plain path", "src/a.py", true},
      {"'..' that stays under the root", "src/../src/./a.py", true},
      {"a link to a file under the root", "src/link_in.py", true},
      {"an absolute path under the root", inside, true},
      {"an absolute path elsewhere", secret, false},
      {"'..' out of the root", "../outside/secret.py", false},
      {"a link out of the root", "src/link_out.py", false},
      {"through a linked directory out of the root", "src/dir_out/secret.py", false},
      {"a directory", "src", false},
      {"the root itself", ".", false},
  };
  // The root, too, is resolved: given through a link it holds the same files.
  for (const fs::path& given : {root, tree.path() / "proj_link"}) {
    // The same cases must hold whether the root is given directly or through the link.
    SourceLines sources(given);
    for (const auto& c : cases) {
      EXPECT_EQ(sources.snippet(c.file, 1).has_value(), c.quoted) << c.name << " from " << given;
    }
  }
}

// Opening a FIFO for reading blocks until a writer comes. The lookup runs in
// a child process that an alarm ends, so a regression fails instead of
// hanging the suite.
TEST(SourceLines, FifoIsNeverOpened) {
  TempTree tree;
  fs::create_directories(tree.path() / "src");
  // mkfifo returns 0 on success. A FIFO both as a plain path and through a link must be refused
  // without being opened.
  ASSERT_EQ(mkfifo((tree.path() / "src/pipe.py").c_str(), 0600), 0);
  fs::create_symlink("pipe.py", tree.path() / "src/pipe_link.py");
  // The child exits with 1 if either lookup quoted something, else 0. If the open blocks, the
  // alarm kills the child with SIGALRM, which is not ExitedWithCode(0), so the test fails.
  EXPECT_EXIT(
      {
        alarm(10);
        SourceLines sources(tree.path());
        bool quoted = sources.snippet("src/pipe.py", 1) || sources.snippet("src/pipe_link.py", 1);
        std::_Exit(quoted ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(SourceLines, WithoutRootNothingIsRead) {
  // With no root, even an absolute path is never read.
  SourceLines sources(std::nullopt);
  EXPECT_EQ(sources.snippet("/etc/hostname", 1), std::nullopt);
}

}  // namespace
}  // namespace gyx::report
