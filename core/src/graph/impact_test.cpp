#include "graph/impact.h"

#include <gtest/gtest.h>

#include "graph/test_util.h"

namespace gyx {
namespace {

using testing::make_graph;

// Everything a trace needs for one graph, with every cycle flagged.
struct Traces {
  explicit Traces(FileGraph graph)
      : g(std::move(graph)), ig(g), sccs(strongly_connected_components(g)) {
    node_to_scc = interned_node_to_scc(ig, sccs);
    std::set<size_t> cycle_sccs;
    for (size_t i = 0; i < sccs.size(); ++i) {
      if (sccs[i].size() > 1) cycle_sccs.insert(i);
    }
    flags = cycle_scc_flags(cycle_sccs, sccs.size());
    mask = interned_nodes_reaching_cycles(ig, node_to_scc, flags);
  }
  std::vector<ReachableCycle> from(std::string_view file, bool use_mask) const {
    return interned_reachable_cycles(ig, *ig.id(file), node_to_scc, flags,
                                     use_mask ? &mask : nullptr);
  }
  size_t scc_of(std::string_view file) const { return node_to_scc[*ig.id(file)]; }

  FileGraph g;
  InternedGraph ig;
  SccList sccs;
  std::vector<uint32_t> node_to_scc;
  std::vector<bool> flags;
  std::vector<bool> mask;
};

TEST(Reachability, Table) {
  // Cycle C1: y.py <-> z.py; cycle C2: x/a.py <-> x/b.py; cycle C3: q/a.py <-> q/b.py.
  Traces t(make_graph({
      {"y.py", {"z.py"}},
      {"z.py", {"y.py"}},
      {"x/a.py", {"x/b.py"}},
      {"x/b.py", {"x/a.py", "q/a.py"}},
      {"q/a.py", {"q/b.py"}},
      {"q/b.py", {"q/a.py"}},
      {"s.py", {"m/a.py", "m/b.py"}},
      {"m/a.py", {"z.py"}},
      {"m/b.py", {"y.py"}},
      {"two.py", {"x/b.py", "x/a.py"}},
      {"lone.py", {"leaf.py"}},
      {"leaf.py", {}},
      {"self.py", {"self.py"}},
      {"selfuser.py", {"self.py"}},
  }));
  struct Case {
    const char* seed;
    std::vector<ReachableCycle> want;
  } cases[] = {
      {"lone.py", {}},
      {"selfuser.py", {}},  // a self-import is not a flagged cycle here
      // Both members two steps away: the chain through m/a.py wins, so the
      // entry is z.py although y.py comes first in path order.
      {"s.py", {{"z.py", {"s.py", "m/a.py", "z.py"}, t.scc_of("y.py"), false}}},
      {"two.py",
       {{"x/a.py", {"two.py", "x/a.py"}, t.scc_of("x/a.py"), false},
        {"q/a.py", {"two.py", "x/b.py", "q/a.py"}, t.scc_of("q/a.py"), false}}},
      {"x/b.py",
       {{"x/b.py", {"x/b.py"}, t.scc_of("x/a.py"), true},
        {"q/a.py", {"x/b.py", "q/a.py"}, t.scc_of("q/a.py"), false}}},
  };
  for (const Case& c : cases) {
    std::vector<ReachableCycle> want = c.want;
    std::sort(want.begin(), want.end(), [](const auto& a, const auto& b) { return a.scc < b.scc; });
    EXPECT_EQ(t.from(c.seed, false), want) << c.seed;
    EXPECT_EQ(t.from(c.seed, true), want) << c.seed << " (masked)";
  }
}

TEST(Reachability, MaskAndFlags) {
  Traces t(make_graph({{"a.py", {"b.py"}},
                       {"b.py", {"a.py"}},
                       {"c.py", {"a.py"}},
                       {"d.py", {"e.py"}},
                       {"e.py", {}}}));
  EXPECT_EQ(t.mask, (std::vector<bool>{true, true, true, false, false}));
  // A mask that rules the seed out answers at once.
  std::vector<bool> none(t.ig.size(), false);
  EXPECT_TRUE(
      interned_reachable_cycles(t.ig, *t.ig.id("c.py"), t.node_to_scc, t.flags, &none).empty());
  // An unflagged SCC is never listed.
  std::vector<bool> no_flags = cycle_scc_flags({}, t.sccs.size());
  EXPECT_TRUE(
      interned_reachable_cycles(t.ig, *t.ig.id("c.py"), t.node_to_scc, no_flags, nullptr).empty());
  // Flags grow to the largest index; paths that are not nodes are ignored.
  EXPECT_EQ(cycle_scc_flags({1, 4}, 2), (std::vector<bool>{false, true, false, false, true}));
  EXPECT_EQ(interned_node_to_scc(t.ig, {{"zzz.py"}, {"e.py"}})[*t.ig.id("e.py")], 1u);
  EXPECT_EQ(interned_node_to_scc(t.ig, {{"zzz.py"}, {"e.py"}})[*t.ig.id("a.py")], kNoId);
}

}  // namespace
}  // namespace gyx
