#include "graph/file_graph.h"

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graph/test_util.h"

namespace gyx {
namespace {

using testing::make_graph;
using testing::neighbours_of;

TEST(FileGraph, NeighbourSetsAreInPathOrderWhateverTheInsertionOrder) {
  FileGraph g;
  for (const char* to : {"a.py", "b.py", "a/z.py", "a/b.py", "b.py"}) g.add_edge("m.py", to);
  EXPECT_EQ(neighbours_of(g, "m.py"),
            (std::vector<std::string>{"a/b.py", "a/z.py", "a.py", "b.py"}));
  EXPECT_EQ(g.edge_count(), 4u);
  // Only the importer becomes a key.
  EXPECT_TRUE(g.contains("m.py"));
  EXPECT_FALSE(g.contains("a.py"));
  EXPECT_EQ(g.size(), 1u);
}

TEST(FileGraph, PathEqualSpellingsNameOneNode) {
  FileGraph g;
  g.add_node("a/b.py");
  g.add_edge("a//b.py", "c.py");
  EXPECT_FALSE(g.add_edge("a/b.py/", "c.py"));
  EXPECT_TRUE(g.add_edge("a/b.py/", "./c.py"));  // ./c.py is another path
  EXPECT_EQ(g.size(), 1u);
  EXPECT_TRUE(g.has_edge("a/b.py", "c.py"));
  EXPECT_EQ(neighbours_of(g, "a/./b.py"), (std::vector<std::string>{"./c.py", "c.py"}));
  // The first spelling seen is kept.
  EXPECT_EQ((*g.begin()).path, "a/b.py");
}

TEST(FileGraph, CopiesAndMovesKeepTheirTexts) {
  FileGraph original = make_graph({{"pkg/a.py", {"pkg/b.py"}}, {"pkg/b.py", {"pkg/a.py"}}});
  FileGraph copy = original;
  copy.add_edge("pkg/b.py", "pkg/c.py");
  EXPECT_FALSE(copy == original);
  EXPECT_EQ(neighbours_of(original, "pkg/b.py"), (std::vector<std::string>{"pkg/a.py"}));

  std::string_view key = (*original.begin()).path;
  FileGraph moved = std::move(original);
  EXPECT_EQ(key, "pkg/a.py");  // views survive the move
  EXPECT_EQ(neighbours_of(moved, "pkg/a.py"), (std::vector<std::string>{"pkg/b.py"}));
  EXPECT_EQ(moved.sorted_keys(), (std::vector<std::string_view>{"pkg/a.py", "pkg/b.py"}));
}

TEST(FileGraph, SortedKeysAreInPathOrder) {
  // Many keys (sorted in parallel), added in random order: plain paths, a
  // module file beside a package directory of the same stem ("p3.py" sorts
  // after "p3/...", unlike in byte order), and spellings that are not plain.
  std::mt19937 rng(5);
  std::set<std::string, path::Less> want;
  for (int i = 0; i < 20000; ++i) {
    // "literal" + std::string&& makes GCC 12 warn of an overlapping memcpy that
    // cannot happen (GCC bug 105651).
#pragma GCC diagnostic push
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
    std::string dir = "p" + std::to_string(rng() % 50);
#pragma GCC diagnostic pop
    std::string p = dir + "/m" + std::to_string(i) + ".py";
    if (i % 7 == 0) p = "./" + p;
    if (i % 11 == 0) p = "/" + p;
    if (i % 13 == 0) p = dir + "//m" + std::to_string(i) + ".py";
    if (i % 17 == 0) p = dir + ".py";
    want.insert(p);
  }
  std::vector<std::string> keys(want.begin(), want.end());
  const std::vector<std::string_view> sorted(want.begin(), want.end());
  for (bool shuffled : {false, true}) {
    if (shuffled) std::shuffle(keys.begin(), keys.end(), rng);
    FileGraph g;
    for (const std::string& p : keys) g.add_edge(p, "zz/not_a_key.py");
    EXPECT_EQ(g.sorted_keys(), sorted) << shuffled;
  }
}

TEST(FileGraph, ACopyAndItsOriginalGrowApartAndOutliveEachOther) {
  auto original = std::make_unique<FileGraph>(make_graph({{"pkg/a.py", {"pkg/b.py"}}}));
  FileGraph copy = *original;
  // Both add texts after the copy: the original in the chunk both share.
  original->add_edge("pkg/a.py", "pkg/from_original.py");
  copy.add_edge("pkg/a.py", "pkg/from_copy.py");
  std::string_view copied_key = (*copy.begin()).path;
  original.reset();
  EXPECT_EQ(copied_key, "pkg/a.py");
  EXPECT_EQ(neighbours_of(copy, "pkg/a.py"),
            (std::vector<std::string>{"pkg/b.py", "pkg/from_copy.py"}));
  EXPECT_FALSE(copy.has_edge("pkg/a.py", "pkg/from_original.py"));
}

TEST(FileGraph, LongAndManyTextsStayIntact) {
  FileGraph g;
  std::vector<std::string> names;
  for (int i = 0; i < 5000; ++i)
    names.push_back("dir/" + std::string(static_cast<size_t>(i % 97) * 7, 'x') + std::to_string(i));
  names.push_back(std::string(100000, 'y'));
  for (const std::string& n : names) g.add_edge("root.py", n);
  // Interning them again finds every one, the long one too, and keeps them intact.
  for (const std::string& n : names) EXPECT_FALSE(g.add_edge("root.py", n));
  g.add_edge("root.py", "after.py");
  names.push_back("after.py");
  auto nbrs = g.neighbours("root.py");
  ASSERT_TRUE(nbrs);
  for (const std::string& n : names) EXPECT_TRUE(nbrs->contains(n)) << n.substr(0, 20);
}

TEST(FileGraph, InterningAllAtOnceNumbersAsOneByOne) {
  // Repeats, path-equal spellings and texts held before the bulk call.
  std::vector<std::string> texts;
  for (int i = 0; i < 3000; ++i) texts.push_back("pkg" + std::to_string(i % 40) + "/m.py");
  texts.insert(texts.end(), {"pkg1//m.py", "./x.py", "x.py", "pkg2/m.py/", "held.py"});
  std::vector<std::string_view> views(texts.begin(), texts.end());
  FileGraph one, all;
  one.intern("held.py");
  all.intern("held.py");
  std::vector<uint32_t> want;
  for (std::string_view v : views) want.push_back(one.intern(v));
  EXPECT_EQ(all.intern_all(views), want);
  ASSERT_EQ(all.pool().size(), one.pool().size());
  for (uint32_t id = 0; id < one.pool().size(); ++id)
    EXPECT_EQ(all.pool().text(id), one.pool().text(id));
}

TEST(EdgeMetadata, KeepsLinesInInsertionOrderPerPair) {
  EdgeMetadata e;
  e.append("a.py", "b.py", 7);
  e.append("a.py", "b.py", 3);
  e.append("a.py", "b.py", 7);
  e.append("b.py", "a.py", 1);
  EXPECT_EQ(testing::lines_of(e, "a.py", "b.py"), (std::vector<uint32_t>{7, 3, 7}));
  EXPECT_EQ(testing::lines_of(e, "a.py/", "b.py"), (std::vector<uint32_t>{7, 3, 7}));
  EXPECT_TRUE(e.lines("a.py", "c.py").empty());
  EXPECT_EQ(e.size(), 2u);
}

}  // namespace
}  // namespace gyx
