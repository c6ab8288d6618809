#include "report/source_lines.h"

#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

namespace gyx::report {
namespace {

namespace fs = std::filesystem;

TEST(SourceLines, Split) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(split_source_lines(""), Lines{});
  EXPECT_EQ(split_source_lines("a\nb"), (Lines{"a", "b"}));
  EXPECT_EQ(split_source_lines("a\nb\n"), (Lines{"a", "b"}));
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
    EXPECT_EQ(code_snippet(lines, c.line), c.snippet) << c.line;
  }
}

class TempTree {
 public:
  TempTree() {
    std::string pattern = (fs::temp_directory_path() / "gyx-source-lines-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempTree() { fs::remove_all(path_); }
  void write(const std::string& rel, const std::string& text) {
    fs::create_directories((path_ / rel).parent_path());
    std::ofstream(path_ / rel, std::ios::binary) << text;
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(SourceLines, ReadsEachFileOnceAndRemembersFailures) {
  TempTree tree;
  tree.write("pkg/a.py", "import b\nimport c\n");
  tree.write("bad.py", "import \xff\n");
  SourceLines sources(tree.path());
  EXPECT_EQ(sources.snippet("pkg/a.py", 2), "import c");
  EXPECT_EQ(sources.snippet("missing.py", 1), std::nullopt);
  EXPECT_EQ(sources.snippet("bad.py", 1), std::nullopt);  // not UTF-8

  // Later changes on disk are not seen: every file was read once.
  tree.write("pkg/a.py", "changed\n");
  tree.write("missing.py", "import now\n");
  tree.write("bad.py", "import fine\n");
  EXPECT_EQ(sources.snippet("pkg/a.py", 1), "import b");
  EXPECT_EQ(sources.snippet("missing.py", 1), std::nullopt);
  EXPECT_EQ(sources.snippet("bad.py", 1), std::nullopt);
  EXPECT_EQ(sources.snippet("pkg/a.py", 3), std::nullopt);  // past the end
}

TEST(SourceLines, WithoutRootNothingIsRead) {
  SourceLines sources(std::nullopt);
  EXPECT_EQ(sources.snippet("/etc/hostname", 1), std::nullopt);
}

}  // namespace
}  // namespace gyx::report
