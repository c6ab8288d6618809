/*
 * Table-driven test of apply_exclusions. Each case filters the same fixed graph and compares the
 * result with an expected graph. The fixed graph holds a test file t.py importing a two-file cycle
 * (app/a.py, app/x.py), where app/x.py also imports lib.py, and a separate two-file cycle
 * u.py/v.py. The case excluding "v.py/" checks that a path-equal spelling names the same file as
 * v.py.
 */
#include "graph/exclusion.h"

#include <gtest/gtest.h>

#include "graph/scc.h"
#include "graph/test_util.h"

namespace gyx {
namespace {

using testing::make_graph;

TEST(Exclusions, Table) {
  const FileGraph graph = make_graph({{"t.py", {"app/a.py"}},
                                      {"app/a.py", {"app/x.py"}},
                                      {"app/x.py", {"app/a.py", "lib.py"}},
                                      {"lib.py", {}},
                                      {"u.py", {"v.py"}},
                                      {"v.py", {"u.py"}}});
  // One row of the table: a label printed on failure, the paths to exclude, and the graph expected
  // back.
  struct Case {
    const char* name;
    PathHashSet excluded;
    FileGraph want;
  } cases[] = {
      {"excluded test file imported by nothing is dropped",
       {"t.py"},
       make_graph({{"app/a.py", {"app/x.py"}},
                   {"app/x.py", {"app/a.py", "lib.py"}},
                   {"lib.py", {}},
                   {"u.py", {"v.py"}},
                   {"v.py", {"u.py"}}})},
      {"excluded file that a kept file imports stays with its imports",
       {"app/x.py"},
       make_graph({{"app/a.py", {"app/x.py"}},
                   {"app/x.py", {"app/a.py", "lib.py"}},
                   {"lib.py", {}},
                   {"t.py", {"app/a.py"}},
                   {"u.py", {"v.py"}},
                   {"v.py", {"u.py"}}})},
      {"two excluded files importing only each other go with their cycle",
       {"u.py", "v.py/"},
       make_graph({{"app/a.py", {"app/x.py"}},
                   {"app/x.py", {"app/a.py", "lib.py"}},
                   {"lib.py", {}},
                   {"t.py", {"app/a.py"}}})},
      {"excluding everything empties the graph",
       {"t.py", "app/a.py", "app/x.py", "lib.py", "u.py", "v.py"},
       FileGraph{}},
      {"nothing excluded", {}, graph},
      {"a file reached only through excluded files stays", {"app/x.py", "lib.py"}, graph},
  };
  // EXPECT_EQ uses FileGraph::operator==, which compares keys and neighbour sets by path equality,
  // so the order in which make_graph adds keys does not matter.
  for (const Case& c : cases) {
    FileGraph got = apply_exclusions(graph, c.excluded);
    EXPECT_EQ(got, c.want) << c.name;
  }
}

}  // namespace
}  // namespace gyx
