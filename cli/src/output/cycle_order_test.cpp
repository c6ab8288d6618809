/*
 * Tests order_cycles and CycleEdges with table-driven cases and one large generated cross-check.
 * The ordering cases check which input cycle lands at each cycle number, the packages given to
 * each, and that every OrderedCycle borrows its members from the input list. The line cases build
 * an EdgeMetadata by hand, with repeated lines, self-imports and imports of non-members, and
 * compare with exact results; the large case compares CycleEdges with a plain pairwise lookup over
 * the same edges, reusing one CycleEdges across several cycles.
 */
#include "output/cycle_order.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "util/path.h"

namespace gyx {
namespace {

// One file's lines and edges within the cycle `members`, each through a
// fresh `CycleEdges`.
std::vector<uint32_t> collect_import_lines(std::string_view file,
                                           std::span<const std::string> members,
                                           const EdgeMetadata& edges) {
  // A fresh CycleEdges per call, so no marks from an earlier set_cycle can affect the result.
  CycleEdges cycle(edges);
  cycle.set_cycle(members);
  return cycle.import_lines(file);
}

std::vector<JsonEdge> cycle_file_edges(std::string_view file, std::span<const std::string> members,
                                       const EdgeMetadata& edges) {
  CycleEdges cycle(edges);
  cycle.set_cycle(members);
  return cycle.file_edges(file);
}

using Strings = std::vector<std::string>;

TEST(OrderCycles, Order) {
  struct Case {
    const char* name;
    CycleList cycles;
    Strings roots;
    std::vector<size_t> order;      // input positions in cycle-number order
    std::vector<Strings> packages;  // in cycle-number order
  };
  // In the first-package case all three cycles start with package "a", so the file count decides:
  // input 2 (2 files), then 1 (3 files), then 0 (4 files), giving {2, 1, 0}.
  const Case cases[] = {
      {"empty list", {}, {"src"}, {}, {}},
      {"root-level cycles go last; a member without a package does not make a cycle root-level",
       {{"src/a.py", "src/b.py"}, {"src/a.py", "src/pkg/b.py"}},
       {"src"},
       {1, 0},
       {{"pkg"}, {}}},
      {"only the first package counts, then the file count",
       {{"src/a/1.py", "src/a/2.py", "src/a/3.py", "src/a/4.py"},
        {"src/a/x.py", "src/b/y.py", "src/b/z.py"},
        {"src/a/p.py", "src/a/q.py"}},
       {"src"},
       {2, 1, 0},
       {{"a"}, {"a", "b"}, {"a"}}},
      {"packages sorted and unique; cross-package cycle placed by its first package",
       {{"src/x/a.py", "src/y/b.py", "src/y/c.py"},
        {"src/w/a.py", "src/w/b.py"},
        {"src/x/k.py", "src/x/l.py"}},
       {"src"},
       {1, 2, 0},
       {{"w"}, {"x"}, {"x", "y"}}},
      {"root-level cycles by size, equal sizes keep their order",
       {{"src/a.py", "src/b.py", "src/c.py"}, {"src/d.py", "src/e.py"}, {"src/f.py", "src/g.py"}},
       {"src"},
       {1, 2, 0},
       {{}, {}, {}}},
      {"package names compare by bytes: Zeta before alpha, ab before abc",
       {{"src/alpha/a.py", "src/alpha/b.py"},
        {"src/abc/a.py", "src/abc/b.py"},
        {"src/ab/a.py", "src/ab/b.py"},
        {"src/Zeta/a.py", "src/Zeta/b.py"}},
       {"src"},
       {3, 2, 1, 0},
       {{"Zeta"}, {"ab"}, {"abc"}, {"alpha"}}},
      {"longest source root wins; a path under no root keeps its first component",
       {{"src/app/pkg/a.py", "src/app/pkg/b.py"}, {"tools/a.py", "lib/x.py"}},
       {"src", "src/app", "lib"},
       {0, 1},
       {{"pkg"}, {"tools"}}},
  };
  for (const Case& c : cases) {
    std::vector<OrderedCycle> ordered = order_cycles(c.cycles, c.roots);
    ASSERT_EQ(ordered.size(), c.order.size()) << c.name;
    for (size_t i = 0; i < ordered.size(); ++i) {
      // The members are borrowed from the input, not copied.
      EXPECT_EQ(ordered[i].files.data(), c.cycles[c.order[i]].data()) << c.name << " #" << i;
      // The size is checked too, since a span with the right start but the wrong length would
      // still be wrong.
      EXPECT_EQ(ordered[i].files.size(), c.cycles[c.order[i]].size()) << c.name << " #" << i;
      EXPECT_EQ(ordered[i].packages, c.packages[i]) << c.name << " #" << i;
    }
  }
}

TEST(CycleLines, ImportLinesAndEdges) {
  EdgeMetadata edges;
  for (uint32_t line : {7, 3, 7}) edges.append("src/m/a.py", "src/m/c.py", line);
  edges.append("src/m/a.py", "src/m/b.py", 3);
  edges.append("src/m/a.py", "src/m/a.py", 1);    // self-import: not an import line
  edges.append("src/m/a.py", "src/other.py", 2);  // not a member
  edges.append("src/m/b.py", "src/m/b.py", 5);
  // Member order puts b before c, so a's edges list b first, whatever order the pairs were
  // appended in.
  const Strings members = {"src/m/a.py", "src/m/b.py", "src/m/c.py"};
  struct Case {
    const char* file;
    std::vector<uint32_t> lines;
    std::vector<JsonEdge> edges;
  };
  const Case cases[] = {
      {"src/m/a.py", {3, 7}, {{"src/m/b.py", {3}}, {"src/m/c.py", {3, 7}}}},
      // The file is recognised by path equality, not by its spelling.
      {"src//m/a.py", {3, 7}, {{"src/m/b.py", {3}}, {"src/m/c.py", {3, 7}}}},
      {"src/m/b.py", {}, {}},
      {"src/m/c.py", {}, {}},
  };
  // b imports only itself and c imports nothing, so both give empty lines and edges.
  for (const Case& c : cases) {
    EXPECT_EQ(collect_import_lines(c.file, members, edges), c.lines) << c.file;
    EXPECT_EQ(cycle_file_edges(c.file, members, edges), c.edges) << c.file;
  }
  // A self-import cycle: its one file has no import lines.
  const Strings self = {"src/m/b.py"};
  EXPECT_TRUE(collect_import_lines("src/m/b.py", self, edges).empty());
  EXPECT_TRUE(cycle_file_edges("src/m/b.py", self, edges).empty());
}

// The pairwise definition: every other member in member order, looked up by
// path.
std::vector<JsonEdge> naive_file_edges(std::string_view file, const Strings& members,
                                       const EdgeMetadata& edges) {
  std::vector<JsonEdge> result;
  for (const std::string& member : members) {
    // Skips the file itself by path equality, as CycleEdges drops self-pairs.
    if (path::equal(member, file)) continue;
    std::span<const uint32_t> lines = edges.lines(file, member);
    // A pair with no lines gets no entry, the same rule file_edges_of applies.
    if (!lines.empty()) result.push_back(JsonEdge{member, sorted_unique_lines(lines)});
  }
  return result;
}

TEST(CycleLines, LargeCycleMatchesPairwiseLookup) {
  // Members named in an order unlike their ids in the edges' pool, imports
  // added in scrambled order with repeated lines, imports of files outside
  // the cycle, and a second cycle sharing the same `CycleEdges`.
  constexpr uint32_t kFiles = 600;
  auto name = [](uint32_t i) {
    return "src/p" + std::to_string(i % 7) + "/m" + std::to_string(i) + ".py";
  };
  EdgeMetadata edges;
  uint32_t seed = 12345;
  // A fixed seed makes the generated edges the same on every run, so a failure can be reproduced.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) % 1000003u; };
  for (uint32_t k = 0; k < kFiles * 6; ++k) {
    uint32_t from = next() % kFiles, to = next() % (kFiles + 50);  // some targets are no member
    uint32_t line = next() % 40 + 1;
    edges.append(name(from), name(to), line);
    // Every fifth import is appended twice with the same line, so some pairs carry repeated lines.
    if (k % 5 == 0) edges.append(name(from), name(to), line);
  }
  Strings members;
  // Since 37 and 600 share no factor, i * 37 mod 600 reaches every index exactly once; the list is
  // then sorted by name, so member positions differ from the order the names entered the pool.
  for (uint32_t i = 0; i < kFiles; ++i) members.push_back(name((i * 37) % kFiles));
  std::sort(members.begin(), members.end());
  // Three names that are also members of the large cycle, so the marks of both cycles cover some
  // of the same ids.
  const Strings small = {name(3), name(10), name(17)};

  CycleEdges cycle(edges);
  // Large, then small, then large again: each set_cycle must clear the marks of the previous
  // cycle, or stale positions would add wrong edges.
  for (const Strings* list : std::initializer_list<const Strings*>{&members, &small, &members}) {
    cycle.set_cycle(*list);
    for (size_t k = 0; k < list->size(); ++k) {
      const std::string& file = (*list)[k];
      std::vector<JsonEdge> expected = naive_file_edges(file, *list, edges);
      std::vector<uint32_t> expected_lines;
      for (const JsonEdge& edge : expected)
        expected_lines.insert(expected_lines.end(), edge.lines.begin(), edge.lines.end());
      expected_lines = sorted_unique_lines(expected_lines);
      ASSERT_EQ(cycle.file_edges(file), expected) << file;
      ASSERT_EQ(cycle.import_lines(file), expected_lines) << file;
      // k is the file's index in the current list, so the position-based forms must give the same
      // results as the path-based ones.
      ASSERT_EQ(cycle.member_file_edges(k), expected) << file;
      ASSERT_EQ(cycle.member_import_lines(k), expected_lines) << file;
    }
  }
}

}  // namespace
}  // namespace gyx
