/*
 * Checks the names derived from the output path, and the trace page names, against tables of
 * expected texts. The tables cover trailing separators, roots, non-UTF-8 bytes, Unicode numerals
 * and names that collide.
 */
#include "report/page_names.h"

#include <gtest/gtest.h>

namespace gyx::report {
namespace {

// Each row gives all three derived values for one output path, so a change to the shared trimming
// shows in every function. A bare name gets an empty directory (the working directory), while ""
// and "/" give ".".
TEST(PageNames, FromTheOutputPath) {
  const struct {
    const char* output;
    const char* stem;
    const char* directory;
    const char* link;
  } cases[] = {
      {"report.html", "report", "", "report.html"},
      {"out/report.html", "report", "out", "report.html"},
      {"site/cycles", "cycles", "site", "cycles"},
      {"a.b.html", "a.b", "", "a.b.html"},
      {".html", ".html", "", ".html"},
      {"x.", "x", "", "x."},
      {"/abs/dir/r.htm", "r", "/abs/dir", "r.htm"},
      {"/r.html", "r", "/", "r.html"},
      {"./r.html", "r", ".", "r.html"},
      {"out//r.html", "r", "out", "r.html"},
      {"out/r.html/", "r", "out", "r.html"},
      {"out/r.html/.", "r", "out", "r.html"},
      {"", "report", ".", "report.html"},
      {"/", "report", ".", "report.html"},
      {".", "report", "", "report.html"},
      {"out/..", "report", "out", "report.html"},
      {"out/\xff.html", "report", "out", "report.html"},  // not UTF-8
      {"ü.html", "ü", "", "ü.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    EXPECT_EQ(stem(c.output), c.stem);
    // trace_directory returns a path, which is compared here with the expected text.
    EXPECT_EQ(trace_directory(c.output), c.directory);
    EXPECT_EQ(report_link(c.output), c.link);
  }
}

TEST(PageNames, TracePageFilename) {
  const struct {
    const char* path;
    size_t index;
    const char* name;
  } cases[] = {
      {"pkg/mod.py", 0, "report_trace_pkg_mod_py.html"},
      {"app/sub/", 1, "report_trace_app_sub.html"},
      {"__init__.py", 0, "report_trace_init___py.html"},  // inner underscores stay
      {"pkg/ümlaut.py", 0, "report_trace_pkg_ümlaut_py.html"},
      {"a b-c.d", 0, "report_trace_a_b_c_d.html"},
      {"x²/Ⅻ/٣", 0, "report_trace_x²_Ⅻ_٣.html"},  // No, Nl and Nd count as numeric
      {"a\xff"
       "b",
       0, "report_trace_a_b.html"},  // an ill-formed byte is one character
      {"../_/", 2, "report_trace_2.html"},
      {"", 7, "report_trace_7.html"},
  };
  // A letter or numeral keeps its own bytes in the slug, so ü, ², Ⅻ and ٣ appear unchanged in the
  // file name.
  for (const auto& c : cases) {
    EXPECT_EQ(trace_page_filename("report", c.index, c.path), c.name) << c.path;
  }
  // The stem is used exactly as passed, with no derivation from an output path.
  EXPECT_EQ(trace_page_filename("cycles", 0, "a.py"), "cycles_trace_a_py.html");
}

// a/b.py, a_b.py and a-b.py all slug to a_b_py, so the second and fourth take their own index as
// suffix. a_b_py_1 then meets the second's suffixed name and gets _4.
TEST(PageNames, CollidingNamesAreMadeDistinct) {
  std::vector<JsonTrace> traced = {
      {"a/b.py", "file", {}}, {"a_b.py", "file", {}},   {"c.py", "file", {}},
      {"a-b.py", "file", {}}, {"a_b_py_1", "file", {}},
  };
  std::vector<std::string> expected = {
      "r_trace_a_b_py.html",   "r_trace_a_b_py_1.html",   "r_trace_c_py.html",
      "r_trace_a_b_py_3.html", "r_trace_a_b_py_1_4.html",
  };
  EXPECT_EQ(trace_page_names("r", traced), expected);
  // A name that the suffix would make equal to a later plain name.
  traced = {{"x", "file", {}}, {"x", "file", {}}, {"x_1", "file", {}}};
  expected = {"r_trace_x.html", "r_trace_x_1.html", "r_trace_x_1_2.html"};
  EXPECT_EQ(trace_page_names("r", traced), expected);
}

}  // namespace
}  // namespace gyx::report
