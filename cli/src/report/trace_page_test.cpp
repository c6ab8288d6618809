// The trace pages are compared with golden files in testdata/. After a deliberate
// change to the markup, rewrite them and review the diff:
//     GYX_UPDATE_GOLDEN=1 ctest --test-dir build -R 'MainPage|TracePage'
#include "report/trace_page.h"

#include <gtest/gtest.h>

#include "report/golden_test.h"
#include "report/trace_page_assets.h"

namespace gyx::report {
namespace {

JsonImpactEntry member(uint64_t cycle) {
  return {cycle, "member", "", {}, {}};
}
JsonImpactEntry reach(uint64_t cycle, std::vector<uint32_t> lines) {
  return {cycle, "reachable", "", lines, {}};
}

const IndexToSize kSizes = {{1, 2}, {2, 2}, {3, 4}, {4, 3}};

TEST(TracePage, Goldens) {
  const struct {
    const char* golden;
    JsonTrace trace;
  } cases[] = {
      // A clean notice and no file list.
      {"trace_page_clean_directory.html",
       {"pkg/", "directory", {{"pkg/a.py", {}}, {"pkg/b.py", {}}}}},
      // A file list of no rows, with its script.
      {"trace_page_clean_file.html", {"pkg/a.py", "file", {{"pkg/a.py", {}}}}},
      // One cycle: singular figures, no tables.
      {"trace_page_one_cycle.html",
       {"pkg/",
        "directory",
        {{"pkg/a.py", {member(1)}}, {"pkg/b.py", {reach(1, {4, 2})}}, {"pkg/c.py", {}}}}},
      // Two cycles of one size: the table by cycle only; a member of one and
      // a reacher of the other.
      {"trace_page_two_cycles.html",
       {"pkg/a.py", "file", {{"pkg/a.py", {member(2), reach(1, {7}), reach(2, {3})}}}}},
      // Sizes 0 (a cycle missing from the sizes), 2 (two cycles) and 4 (one).
      {"trace_page_sizes.html",
       {"p/",
        "directory",
        {{"p/a.py", {reach(1, {1}), reach(2, {1})}},
         {"p/b.py", {reach(3, {2})}},
         {"p/c.py", {member(1)}},
         {"p/d.py", {reach(1, {5})}},
         {"p/e.py", {reach(5, {1}), reach(3, {1})}}}}},
      // A cycle missing from the sizes: size 0, no distribution.
      {"trace_page_unknown_cycle.html", {"x.py", "file", {{"x.py", {reach(9, {1})}}}}},
      // Other kinds and relationships: all files are rows, no figure for
      // the unknown relationship.
      {"trace_page_other_kinds.html",
       {"q.py", "module", {{"q.py", {{4, "other", "", {}, {}}}}, {"r.py", {}}}}},
      // A path that needs escaping in the markup and in the script.
      {"trace_page_escaped_path.html", {"a\\b\"<c>.py", "file", {{"a\\b\"<c>.py", {member(3)}}}}},
      {"trace_page_markup_in_path.html", {"a&b/<x>.py", "file", {{"a&b/<x>.py", {}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    testing::expect_golden(
        c.golden, trace_page(c.trace, "2026-12-13", "report.html", kSizes),
        {{kTracePageStyle, "trace_page.css"}, {kTracePageScript, "trace_page.js"}});
  }
}

TEST(TracePage, SizeBarWidthsAreTruncated) {
  // 29 cycles of size 2 and 100 of size 3: 0.29 * 100 lies just below 29.
  JsonTrace trace{"p/", "directory", {}};
  IndexToSize sizes;
  for (uint64_t c = 1; c <= 129; ++c) {
    sizes[c] = c <= 29 ? 2 : 3;
    trace.files.push_back({"p/f" + std::to_string(c) + ".py", {member(c)}});
  }
  std::string page;
  write_trace_page_body(page, trace, "report.html", sizes);
  EXPECT_NE(page.find("style=\"width:28%\""), std::string::npos);
  EXPECT_EQ(page.find("style=\"width:29%\""), std::string::npos);
  EXPECT_NE(page.find("style=\"width:100%\""), std::string::npos);
}

TEST(TracePage, MainPageNameIsEscapedInLinks) {
  JsonTrace trace{"p/", "directory", {{"p/a.py", {member(1), reach(2, {})}}}};
  std::string page = trace_page(trace, "d", "a\"b<.html", kSizes);
  EXPECT_NE(page.find("<a href=\"a&quot;b&lt;.html\" class=\"back-link\">"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"a&quot;b&lt;.html#cycle-1\" class=\"cycle-ref\">"),
            std::string::npos);
  EXPECT_NE(page.find("report=\"a\\\"b\\u003c.html\";"), std::string::npos);
  EXPECT_EQ(page.find("a\"b<"), std::string::npos);
  // Every link back, the script's included, is encoded as a link.
  page = trace_page(trace, "d", "c#1.html", kSizes);
  EXPECT_NE(page.find("<a href=\"c%231.html\" class=\"back-link\">"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"c%231.html#cycle-1\" class=\"cycle-ref\">"), std::string::npos);
  EXPECT_NE(page.find("report=\"c%231.html\";"), std::string::npos);
}

TEST(TracePage, IndexToSize) {
  JsonReport report;
  report.cycles = {{1, {}, 2, {}}, {2, {}, 5, {}}};
  EXPECT_EQ(index_to_size(report), (IndexToSize{{1, 2}, {2, 5}}));
}

}  // namespace
}  // namespace gyx::report
