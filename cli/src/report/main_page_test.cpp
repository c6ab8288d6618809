// The main page are compared with golden files in testdata/. After a deliberate
// change to the markup, rewrite them and review the diff:
//     GYX_UPDATE_GOLDEN=1 ctest --test-dir build -R 'MainPage|TracePage'
#include "report/main_page.h"

#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "report/golden_test.h"
#include "report/main_page_assets.h"

namespace gyx::report {
namespace {

namespace fs = std::filesystem;

std::string page_of(const JsonReport& report, const std::optional<fs::path>& root = std::nullopt) {
  return generate_html(report, ReportStats::from_report(report), root, "report", "2026-12-13");
}

JsonCycleFile file(std::string path,
                   std::vector<std::pair<std::string, std::vector<uint32_t>>> edges) {
  JsonCycleFile f{std::move(path), {}, {}};
  for (auto& [to, lines] : edges) {
    f.import_lines.insert(f.import_lines.end(), lines.begin(), lines.end());
    f.edges.push_back({std::move(to), std::move(lines)});
  }
  std::sort(f.import_lines.begin(), f.import_lines.end());
  f.import_lines.erase(std::unique(f.import_lines.begin(), f.import_lines.end()),
                       f.import_lines.end());
  return f;
}

JsonReport report_of(std::vector<JsonCycle> cycles) {
  JsonReport r;
  r.summary = {cycles.size(), 0};
  for (size_t i = 0; i < cycles.size(); ++i) {
    cycles[i].index = i + 1;
    cycles[i].size = cycles[i].files.size();
  }
  r.cycles = std::move(cycles);
  return r;
}

TEST(MainPage, BarWidth) {
  const struct {
    uint64_t count, largest;
    const char* width;
  } cases[] = {
      {1, 1, "100.0"},     {1, 3, "33.3"}, {2, 3, "66.7"},  {29, 100, "29.0"},
      {1, 8, "12.5"},      {1, 16, "6.2"}, {3, 16, "18.8"},  // exact halves go to the even digit
      {1, 1000000, "0.0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(bar_width(c.count, c.largest), c.width) << c.count << "/" << c.largest;
}

// Source files for the quotes: continued imports, a carriage return, blank
// and markup lines, a file that ends inside parentheses, one that is not
// UTF-8; src/gone.py does not exist.
class SourceTree {
 public:
  SourceTree() {
    std::string pattern = (fs::temp_directory_path() / "gyx-main-page-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    fs::create_directories(root_ / "src");
    std::ofstream(root_ / "src/a.py")
        << "import b\n\nfrom c import (\n    x,  \n  y)\r\n  \nif a < b & c: import \"q\"\n";
    std::ofstream(root_ / "src/b.py") << "from d import (e,\n";
    std::ofstream(root_ / "src/bad.py") << "import \xff\n";
  }
  ~SourceTree() { fs::remove_all(root_); }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

TEST(MainPage, Goldens) {
  JsonReport no_cycles;
  no_cycles.summary = {0, 3};

  // Root-level and named packages, markup in names and paths, an edge
  // without lines (no line at all), a file without edges.
  JsonReport cycles = report_of({
      {0, {}, 0, {file("a.py", {{"b.py", {3, 7}}}), file("b.py", {})}},
      {0,
       {"p&q", "z\"y"},
       0,
       {file("p&q/<a>.py", {{"z\"y/b.py", {1}}}), file("z\"y/b.py", {{"p&q/<a>.py", {}}})}},
      {0,
       {"p&q"},
       0,
       {file("p&q/c.py", {{"p&q/d.py", {2}}}), file("p&q/d.py", {{"p&q/c.py", {12}}}),
        file("p&q/e.py", {})}},
  });
  cycles.cyclic_files = {"a.py", "b&.py"};

  // Lines 0 and 8 of a.py and every line of bad.py and gone.py show as bare
  // numbers.
  SourceTree tree;
  JsonReport quotes = report_of({
      {0,
       {},
       0,
       {file("src/a.py", {{"src/b.py", {0, 1, 3, 6, 7, 8}}}),
        file("src/b.py", {{"src/bad.py", {1}}}), file("src/bad.py", {{"src/gone.py", {1}}}),
        file("src/gone.py", {{"src/a.py", {1}}})}},
  });

  // Directories and files, impacted or not, markup in a path and a kind,
  // page names that collide.
  JsonReport traced = report_of({});
  traced.cyclic_files = {"a.py"};
  traced.traced = {
      {"pkg/", "directory", {{"pkg/a.py", {}}, {"pkg/b.py", {}}}},
      {"pkg/a.py", "file", {{"pkg/a.py", {}}}},
      {"app/", "directory", {{"app/a.py", {{1, "member", "app/a.py", {}, {}}}}, {"app/b.py", {}}}},
      {"a<b>.py", "fi\"le", {{"a<b>.py", {{1, "reachable", "x.py", {}, {}}}}}},
      {"pkg_a.py", "file", {{"pkg_a.py", {}}}},
  };

  const struct {
    const char* golden;
    const JsonReport& report;
    std::optional<fs::path> root;
  } cases[] = {
      {"main_page_no_cycles.html", no_cycles, std::nullopt},
      {"main_page_cycles.html", cycles, std::nullopt},
      {"main_page_quotes.html", quotes, tree.root()},
      {"main_page_traced.html", traced, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    testing::expect_golden(c.golden, page_of(c.report, c.root),
                           {{kMainPageStyle, "main_page.css"}, {kMainPageScript, "main_page.js"}});
  }
}

TEST(MainPage, StemWithMarkupIsEscapedInLinks) {
  JsonReport report = report_of({});
  report.traced = {{"a.py", "file", {{"a.py", {}}}}};
  std::string page =
      generate_html(report, ReportStats::from_report(report), std::nullopt, "x\"><b", "d");
  EXPECT_NE(page.find("<a href=\"x&quot;&gt;&lt;b_trace_a_py.html\">a.py</a>"), std::string::npos);
  EXPECT_EQ(page.find("x\"><b"), std::string::npos);
  // A '#' in the output name must not make the rest a fragment.
  page = generate_html(report, ReportStats::from_report(report), std::nullopt, "c#1", "d");
  EXPECT_NE(page.find("<a href=\"c%231_trace_a_py.html\">a.py</a>"), std::string::npos);
}

}  // namespace
}  // namespace gyx::report
