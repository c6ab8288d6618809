// Import chains far deeper than any recursion could follow.
#include <string>

#include <gtest/gtest.h>

#include "graph/exclusion.h"
#include "graph/impact.h"
#include "graph/scc.h"

namespace gyx {
namespace {

constexpr int kDepth = 100000;

std::string name(int i) {
  std::string n("m");
  n += std::to_string(i);
  n += ".py";
  return n;
}

TEST(DeepChain, CycleThroughTheWholeChain) {
  // start.py -> m0 -> m1 -> ... -> m99999 -> m0.
  FileGraph g;
  g.add_edge("start.py", name(0));
  for (int i = 0; i < kDepth; ++i) g.add_edge(name(i), name((i + 1) % kDepth));

  SccList sccs = strongly_connected_components(g);
  ASSERT_EQ(sccs.size(), 2u);
  ASSERT_EQ(sccs[0].size(), static_cast<size_t>(kDepth));
  EXPECT_EQ(cycles_from_sccs(g, sccs).size(), 1u);

  InternedGraph ig(g);
  std::vector<uint32_t> node_to_scc = interned_node_to_scc(ig, sccs);
  std::vector<bool> flags = cycle_scc_flags({0}, sccs.size());
  std::vector<bool> mask = interned_nodes_reaching_cycles(ig, node_to_scc, flags);
  auto reached = interned_reachable_cycles(ig, *ig.id("start.py"), node_to_scc, flags, &mask);
  ASSERT_EQ(reached.size(), 1u);
  EXPECT_EQ(reached[0].path, (std::vector<std::string>{"start.py", name(0)}));

  // Excluding the start keeps the cycle: it is its own seed.
  FileGraph kept = apply_exclusions(g, {"start.py"});
  EXPECT_EQ(kept.size(), static_cast<size_t>(kDepth));
}

TEST(DeepChain, OpenChainHasNoCycle) {
  FileGraph g;
  for (int i = 0; i + 1 < kDepth; ++i) g.add_edge(name(i), name(i + 1));
  SccList sccs = strongly_connected_components(g);
  EXPECT_EQ(sccs.size(), static_cast<size_t>(kDepth));
  EXPECT_TRUE(cycles_from_sccs(g, sccs).empty());
  // Everything hangs off the head: excluding it alone drops only it.
  EXPECT_EQ(apply_exclusions(g, {name(0)}).size(), static_cast<size_t>(kDepth - 2));
}

}  // namespace
}  // namespace gyx
