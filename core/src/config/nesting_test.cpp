#include "config/nesting.h"

#include <string>

#include <gtest/gtest.h>

namespace gyx {
namespace {

// The value of a k-component key in a container at depth d sits at depth
// d + k; array elements one deeper than the array; a header component
// counts as two levels, since it may step into an array of tables.
TEST(FindExcessNesting, CountsKeysHeadersArraysAndInlineTables) {
  struct Case {
    const char* text;
    size_t limit;
    bool exceeds;
  } cases[] = {
      {"a.b.c = 1", 3, false},
      {"a.b.c.d = 1", 3, true},
      {"\"a\".'b'.\"c\" . d = 1", 3, true},  // quoted components count
      {"\"a.b.c.d\" = 1", 3, false},         // dots inside a quoted key do not
      {"[a.b]\nc = 1", 5, false},
      {"[a.b]\nc.d = 1", 5, true},
      {"[a.b.c]", 5, true},
      {"[[a.b]]\nc = 1", 5, false},
      {"[[arr]]\n[arr.sub]\nval = 1", 3, true},  // really 4 deep: arr, its entry, sub, val
      {"[a.b]\n[x]\ny.z = 1", 4, false},         // a new header starts again from the root
      {"x = [[1]]", 3, false},
      {"x = [[[1]]]", 3, true},
      {"x = [1, [2, [3]]]", 3, true},
      {"x = {y = {z = 1}}", 3, false},
      {"x = {y = {z = {w = 1}}}", 3, true},
      {"x = {y.z.w = 1}", 3, true},
      {"x = {}\n[a]\nb = 1", 3, false},  // empty inline table closes
      {"x = []\n[a]\nb = 1", 3, false},
      {"x = [\n  {a = 1},\n  {b = 1},\n]\ny = 1", 3, false},
      {"x = [\n  {a = {b = 1}},\n]", 3, true},
      {"x = 1.5\ny = 3.25", 1, false},  // float dots are values
      {"x = \"a.b.c.d.e\" # c.d.e.f\ny = 1", 1, false},
      {"x = \"\"\"\n] } [ \"\" \\\"\"\" \"\"\"\"\ny.z.w.v = 1", 3,
       true},                                  // multi-line string, then resync
      {"x = '''a''''\ny.z.w.v = 1", 3, true},  // closing quotes followed by one more
      {"x = 'a\\'\ny.z = 1", 2, false},        // literal strings have no escapes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(find_excess_nesting(c.text, c.limit).has_value(), c.exceeds);
  }
}

TEST(FindExcessNesting, ReportsWhereTheLimitIsPassed) {
  std::string text = "ok = 1\na.b.c.d = 1";
  std::optional<size_t> at = find_excess_nesting(text, 3);
  ASSERT_TRUE(at.has_value());
  EXPECT_EQ(*at, text.find("c.d") + 1);
}

TEST(FindExcessNesting, HugeInputsDoNotRecurse) {
  std::string dotted = "a";
  for (int i = 0; i < 200000; ++i) dotted += ".a";
  EXPECT_TRUE(find_excess_nesting(dotted + " = 1", kMaxTomlDepth).has_value());
  std::string arrays = "x = " + std::string(200000, '[') + std::string(200000, ']');
  EXPECT_TRUE(find_excess_nesting(arrays, kMaxTomlDepth).has_value());
  std::string many_keys;
  for (int i = 0; i < 20000; ++i) {
    many_keys += 'k';
    many_keys += std::to_string(i);
    many_keys += ".x.y = 1\n";
  }
  EXPECT_FALSE(find_excess_nesting(many_keys, kMaxTomlDepth).has_value());
}

}  // namespace
}  // namespace gyx
