#include "graph/match.h"

#include <gtest/gtest.h>

namespace gyx {
namespace {

TEST(MatchPath, Table) {
  const OrderedPaths nodes = {"app/a.py", "app/sub/b.py", "application.py", "caf\xC3\xA9/x.py",
                              "bad\xFF/y.py"};
  struct Case {
    const char* query;
    std::optional<PathMatch> want;
  } cases[] = {
      {"app", PathMatch{{"app/a.py", "app/sub/b.py"}, true}},  // node-set (path) order
      {"app/a.py", PathMatch{{"app/a.py"}, false}},
      {"app/a.py/", PathMatch{{"app/a.py/"}, false}},  // file match keeps the query text
      {"app//a.py", PathMatch{{"app//a.py"}, false}},
      {"app/", std::nullopt},  // no node begins with "app//"
      {"ap", std::nullopt},
      {"./app", std::nullopt},
      {"app/sub", PathMatch{{"app/sub/b.py"}, true}},
      {"caf\xC3\xA9", PathMatch{{"caf\xC3\xA9/x.py"}, true}},
      // Ill-formed bytes compare as U+FFFD on both sides.
      {"bad\xFE", PathMatch{{"bad\xFF/y.py"}, true}},
      {"bad\xEF\xBF\xBD", PathMatch{{"bad\xFF/y.py"}, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(match_path(nodes, c.query), c.want) << c.query;
}

}  // namespace
}  // namespace gyx
