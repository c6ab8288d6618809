#include "util/path.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace gyx::path {
namespace {

TEST(PathOrder, SortsComponentByComponent) {
  std::vector<std::string> paths = {"a.py", "a/b.py", "b",        "a/b/c.py", "..",
                                    ".",    "/",      "a-b/x.py", "a/"};
  std::sort(paths.begin(), paths.end(), Less{});
  // "a" and "a/" are equal and stable_sort is not needed: both precede a-b.
  std::vector<std::string> want = {"/",      ".",        "..",   "a/", "a/b/c.py",
                                   "a/b.py", "a-b/x.py", "a.py", "b"};
  EXPECT_EQ(paths, want);
}

TEST(PathOrder, CompareTable) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  } cases[] = {
      {"a/b.py", "a.py", -1},  // component "a" before "a.py"
      {"a.py", "a/b.py", 1},
      {"a", "a/b", -1},           // proper prefix first
      {"a//b.py", "a/b.py", 0},   // repeated separator
      {"a/b.py/", "a/b.py", 0},   // trailing separator
      {"a/./b.py", "a/b.py", 0},  // inner "." dropped
      {"./a.py", "a.py", -1},     // leading "." is a component and sorts first
      {"/a", "./a", -1},          // "/" before "."
      {"./a", "../a", -1},        // "." before ".."
      {"../a", "a", -1},          // ".." before named
      {"/", "", 1},
      {"", "", 0},
      {"a\\b", "a/b", 1},     // backslash is an ordinary character
      {"a/../b", "a/-", -1},  // ".." before any named component
      {"src/app/z.py", "src/app/__init__.py", 1},
      {"//a", "/a", 0},  // repeated root separator
      {"./", ".", 0},
      {".//a/", "./a", 0},
      {"a/.", "a", 0},
      {"/./a", "/a", 0},
      {"a/./../b", "a/../b", 0},
      {"a/x", "a-b", -1},  // '-' sorts before '/' as a byte, not as a component end
      {"a!/x", "a/x", 1},
      {"a\xC3\xA9.py", "ab.py", 1},  // bytes compare unsigned
      {"x/..", "x/.-", -1},          // ".." is no named component even at the end
      {"x/./b", "x/.c", 1},          // an inner "." is dropped before comparing
  };
  for (const auto& c : cases) {
    int got = compare(c.a, c.b);
    int sign = (got > 0) - (got < 0);
    EXPECT_EQ(sign, c.want) << c.a << " vs " << c.b;
    EXPECT_EQ(equal(c.a, c.b), c.want == 0) << c.a << " vs " << c.b;
    if (c.want == 0) {
      EXPECT_EQ(hash(c.a), hash(c.b)) << c.a << " vs " << c.b;
    }
  }
}

TEST(PathOrder, PlainTable) {
  struct Case {
    const char* p;
    bool plain;
  } cases[] = {
      {"src/app/a.py", true}, {"a", true},    {".hidden/x.py", true}, {"a/...", true},
      {"a\\b", true},         {"", false},    {"/a", false},          {"./a", false},
      {"../a", false},        {"a/", false},  {"a//b", false},        {"a/./b", false},
      {"a/../b", false},      {"a/.", false}, {"..", false},          {".", false},
      {"a/..", false},        {"./", false},  {"a/.b/..c", true},     {"a/b/c.py", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_plain(c.p), c.plain) << c.p;
}

// The plain comparison, which looks for the first difference a word at a
// time, orders as comparing component lists does, wherever the first
// difference falls (every offset of a long path, separators and bytes above
// 0x7F included) and whichever path is a prefix of the other.
TEST(PathOrder, PlainComparisonAtEveryOffset) {
  auto components = [](std::string_view p) {
    std::vector<std::string> out;
    for (size_t start = 0;;) {
      size_t slash = p.find('/', start);
      out.emplace_back(p.substr(start, slash - start));
      if (slash == std::string_view::npos) return out;
      start = slash + 1;
    }
  };
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  const std::string base = "azure/mgmt/network/v2021_02_01/operations/_virtual_hub.py";
  for (size_t i = 0; i < base.size(); ++i) {
    for (char c : {'/', 'a', 'z', '_', '.', '\x80', '\xFF'}) {
      std::string other = base;
      other[i] = c;
      if (!is_plain(other)) continue;
      for (size_t cut : {base.size(), i + 1}) {
        const std::string a = base.substr(0, cut);
        const std::string b = other.substr(0, cut);
        const std::vector<std::string> ca = components(a), cb = components(b);
        const int want = ca < cb ? -1 : (cb < ca ? 1 : 0);
        EXPECT_EQ(sign(compare_plain(a, b)), want) << a << " vs " << b;
        EXPECT_EQ(sign(compare_plain(b, a)), -want) << b << " vs " << a;
        EXPECT_EQ(compare_plain(a, base), a == base ? 0 : -1) << a;
      }
    }
  }
}

TEST(PathHash, SeparatesComponentBoundaries) {
  EXPECT_NE(hash("ab/c"), hash("a/bc"));
  EXPECT_NE(hash("./a"), hash("a"));
  EXPECT_NE(hash("/a"), hash("a"));
}

}  // namespace
}  // namespace gyx::path
