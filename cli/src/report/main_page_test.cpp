#include "report/main_page.h"

#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "report/main_page_assets.h"

namespace gyx::report {
namespace {

namespace fs = std::filesystem;

// The lines of `page` from the line that starts with `first` up to, not
// including, the line that starts with `end` (or to the end of the page).
std::string section(const std::string& page, std::string_view first, std::string_view end) {
  auto at = [&](std::string_view line, size_t pos) {
    std::string needle(1, '\n');
    needle.append(line);
    return page.find(needle, pos);
  };
  size_t from = at(first, 0);
  if (from == std::string::npos) return "<missing>";
  size_t to = at(end, from + 1);
  return page.substr(from + 1, to == std::string::npos ? std::string::npos : to - from);
}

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

TEST(MainPage, NoCycles) {
  JsonReport report;
  report.summary = {0, 3};
  std::string page = page_of(report);
  EXPECT_TRUE(page.starts_with(
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "    <meta charset=\"utf-8\">\n"
      "    <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "    <title>Gyrix - Circular Import Report</title>\n"
      "    <style>\n" +
      std::string(kMainPageStyle) +
      "    </style>\n"
      "</head>\n"
      "<body>\n"
      "    <span id=\"top\"></span>\n"
      "    <h1>Circular Import Report</h1>\n"
      "    <p class=\"date\">Generated on 2026-12-13</p>\n"
      "    <nav class=\"toc\">\n"
      "        <div class=\"toc-title\">Jump to</div>\n"
      "        <ul class=\"toc-list\">\n"
      "            <li><a href=\"#summary\">Summary</a></li>\n"
      "            <li><a href=\"#all-cycles\">All Cycles</a></li>\n"
      "        </ul>\n"
      "    </nav>\n"
      "    <span id=\"summary\" class=\"section-anchor\"></span>\n"
      "\n"
      "    <div class=\"cards\">\n"
      "        <div class=\"card\"><div class=\"card-value\">0</div><div "
      "class=\"card-label\">Cycles Detected</div></div>\n"
      "        <div class=\"card\"><div class=\"card-value\">3</div><div "
      "class=\"card-label\">Cycles Suppressed</div></div>\n"
      "        <div class=\"card\"><div class=\"card-value\">0</div><div "
      "class=\"card-label\">Files Involved</div></div>\n"
      "    </div>\n"
      "    <span id=\"pkg-freq\" class=\"section-anchor\"></span>\n"
      "\n"
      "    <h2>Package Frequency</h2>\n"
      "    <table class=\"sortable\">\n"
      "        <tr><th class=\"sortable\">Package</th><th class=\"sortable\" "
      "data-sort-type=\"number\">Cycles</th><th "
      "class=\"bar-cell\"></th></tr>\n"
      "    </table>\n"
      "    <span id=\"size-dist\" class=\"section-anchor\"></span>\n"
      "\n"
      "    <h2>Cycle Size Distribution</h2>\n"
      "    <table class=\"sortable\">\n"
      "        <tr><th class=\"sortable\" data-sort-type=\"number\">Cycle Size (files)</th><th "
      "class=\"sortable\" "
      "data-sort-type=\"number\">Count</th><th class=\"bar-cell\"></th></tr>\n"
      "    </table>\n"
      "    <span id=\"all-cycles\" class=\"section-anchor\"></span>\n"
      "\n"
      "    <h2>All Cycles</h2>\n"
      "    <div class=\"search-container\"><input type=\"text\" id=\"pkg-search\" "
      "class=\"search-input\" "
      "placeholder=\"Filter by package...\"><button id=\"pkg-search-clear\" "
      "class=\"search-clear\">&times;</button></div>\n"
      "    <div id=\"pkg-search-count\" class=\"search-count\"></div>\n"
      "    <table id=\"cycles-table\" class=\"sortable\">\n"
      "        <tr><th class=\"sortable\" data-sort-type=\"number\">#</th><th "
      "class=\"sortable\">Packages</th><th "
      "class=\"sortable\" data-sort-type=\"number\">Size</th><th "
      "class=\"sortable\">Files</th></tr>\n"
      "    </table>\n"
      "<script>\n"))
      << page.substr(0, 6000);
  EXPECT_TRUE(page.ends_with("<script>\n" + std::string(kMainPageScript) +
                             "</script>\n</body>\n</html>\n"));
}

TEST(MainPage, CycleRowsAndBars) {
  JsonReport report = report_of({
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
  std::string page = page_of(report);
  EXPECT_EQ(section(page, "    <h2>Package Frequency", "    </table>"),
            "    <h2>Package Frequency</h2>\n"
            "    <table class=\"sortable\">\n"
            "        <tr><th class=\"sortable\">Package</th><th class=\"sortable\" "
            "data-sort-type=\"number\">Cycles</th><th "
            "class=\"bar-cell\"></th></tr>\n"
            "        <tr><td>p&amp;q</td><td>2</td><td class=\"bar-cell\"><div class=\"bar\" "
            "style=\"width: 100.0%\"></div></td></tr>\n"
            "        <tr><td>(root-level)</td><td>1</td><td class=\"bar-cell\"><div class=\"bar\" "
            "style=\"width: 50.0%\"></div></td></tr>\n"
            "        <tr><td>z&quot;y</td><td>1</td><td class=\"bar-cell\"><div class=\"bar\" "
            "style=\"width: 50.0%\"></div></td></tr>\n");
  EXPECT_EQ(section(page, "        <tr><td>2</td>", "    </table>"),
            "        <tr><td>2</td><td>2</td><td class=\"bar-cell\"><div class=\"bar\" "
            "style=\"width: 100.0%\"></div></td></tr>\n"
            "        <tr><td>3</td><td>1</td><td class=\"bar-cell\"><div class=\"bar\" "
            "style=\"width: 50.0%\"></div></td></tr>\n");
  EXPECT_EQ(
      section(page, "        <tr id=\"cycle-1\"", "    </table>"),
      "        <tr id=\"cycle-1\" data-packages=\"(root-level)\" "
      "class=\"cycle-row\"><td>1</td><td><span "
      "class=\"pkg-tag\">(root-level)</span></td><td>2</td><td class=\"files\">a.py <span "
      "class=\"line-nums\">(L3, L7)</span><br>b.py</td></tr>\n"
      "        <tr class=\"cycle-detail\" style=\"display:none\"><td colspan=\"4\"><div "
      "class=\"diff-view\">\n"
      "            <div class=\"diff-file\"><div class=\"diff-header\">a.py</div>\n"
      "                <div class=\"diff-line\"><span class=\"diff-lineno\">L3</span><span "
      "class=\"diff-arrow\">&rarr;</span> b.py</div>\n"
      "                <div class=\"diff-line\"><span class=\"diff-lineno\">L7</span><span "
      "class=\"diff-arrow\">&rarr;</span> b.py</div>\n"
      "            </div>\n"
      "            <div class=\"diff-file\"><div class=\"diff-header\">b.py</div>\n"
      "                <div class=\"diff-empty\">no outgoing imports in cycle</div>\n"
      "            </div>\n"
      "        </div></td></tr>\n"
      "        <tr id=\"cycle-2\" data-packages=\"p&amp;q,z&quot;y\" "
      "class=\"cycle-row\"><td>2</td><td><span "
      "class=\"pkg-tag\">p&amp;q</span><span class=\"pkg-tag\">z&quot;y</span></td><td>2</td><td "
      "class=\"files\">p&amp;q/&lt;a&gt;.py <span "
      "class=\"line-nums\">(L1)</span><br>z&quot;y/b.py</td></tr>\n"
      "        <tr class=\"cycle-detail\" style=\"display:none\"><td colspan=\"4\"><div "
      "class=\"diff-view\">\n"
      "            <div class=\"diff-file\"><div class=\"diff-header\">p&amp;q/&lt;a&gt;.py</div>\n"
      "                <div class=\"diff-line\"><span class=\"diff-lineno\">L1</span><span "
      "class=\"diff-arrow\">&rarr;</span> z&quot;y/b.py</div>\n"
      "            </div>\n"
      "            <div class=\"diff-file\"><div class=\"diff-header\">z&quot;y/b.py</div>\n"
      "            </div>\n"  // an edge without lines gives no line
      "        </div></td></tr>\n"
      "        <tr id=\"cycle-3\" data-packages=\"p&amp;q\" "
      "class=\"cycle-row\"><td>3</td><td><span "
      "class=\"pkg-tag\">p&amp;q</span></td><td>3</td><td class=\"files\">p&amp;q/c.py <span "
      "class=\"line-nums\">(L2)</span><br>p&amp;q/d.py <span "
      "class=\"line-nums\">(L12)</span><br>p&amp;q/e.py</td></tr>\n"
      "        <tr class=\"cycle-detail\" style=\"display:none\"><td colspan=\"4\"><div "
      "class=\"diff-view\">\n"
      "            <div class=\"diff-file\"><div class=\"diff-header\">p&amp;q/c.py</div>\n"
      "                <div class=\"diff-line\"><span class=\"diff-lineno\">L2</span><span "
      "class=\"diff-arrow\">&rarr;</span> p&amp;q/d.py</div>\n"
      "            </div>\n"
      "            <div class=\"diff-file\"><div class=\"diff-header\">p&amp;q/d.py</div>\n"
      "                <div class=\"diff-line\"><span class=\"diff-lineno\">L12</span><span "
      "class=\"diff-arrow\">&rarr;</span> p&amp;q/c.py</div>\n"
      "            </div>\n"
      "            <div class=\"diff-file\"><div class=\"diff-header\">p&amp;q/e.py</div>\n"
      "                <div class=\"diff-empty\">no outgoing imports in cycle</div>\n"
      "            </div>\n"
      "        </div></td></tr>\n");
  EXPECT_EQ(section(page, "            <li>", "        </ul>"),
            "            <li><a href=\"#summary\">Summary</a></li>\n"
            "            <li><a href=\"#pkg-freq\">Package Frequency</a></li>\n"
            "            <li><a href=\"#size-dist\">Cycle Sizes</a></li>\n"
            "            <li><a href=\"#all-cycles\">All Cycles</a></li>\n");
}

TEST(MainPage, QuotesSourceLines) {
  std::string pattern = (fs::temp_directory_path() / "gyx-main-page-XXXXXX").string();
  fs::path root = mkdtemp(pattern.data());
  fs::create_directories(root / "src");
  std::ofstream(root / "src/a.py")
      << "import b\n\nfrom c import (\n    x,  \n  y)\r\n  \nif a < b & c: import \"q\"\n";
  std::ofstream(root / "src/b.py") << "from d import (e,\n";
  std::ofstream(root / "src/bad.py") << "import \xff\n";
  JsonReport report = report_of({
      {0,
       {},
       0,
       {file("src/a.py", {{"src/b.py", {0, 1, 3, 6, 7, 8}}}),
        file("src/b.py", {{"src/bad.py", {1}}}), file("src/bad.py", {{"src/gone.py", {1}}}),
        file("src/gone.py", {{"src/a.py", {1}}})}},
  });
  std::string page = page_of(report, root);
  fs::remove_all(root);
  auto line = [](const char* no, const char* code, const char* to) {
    return "                <div class=\"diff-line\"><span class=\"diff-lineno\">" +
           std::string(no) + "</span><span class=\"diff-code\">" + code +
           "</span> <span class=\"diff-arrow\">&rarr;</span> " + to + "</div>\n";
  };
  auto bare = [](const char* no, const char* to) {
    return "                <div class=\"diff-line\"><span class=\"diff-lineno\">L" +
           std::string(no) + "</span><span class=\"diff-arrow\">&rarr;</span> " + to + "</div>\n";
  };
  std::string expected =
      "            <div class=\"diff-file\"><div class=\"diff-header\">src/a.py</div>\n" +
      bare("0", "src/b.py") + line("1", "import b", "src/b.py") +
      line("3", "from c import ( x, y)", "src/b.py") + line("6", "", "src/b.py") +
      line("7", "if a &lt; b &amp; c: import &quot;q&quot;", "src/b.py") + bare("8", "src/b.py") +
      "            </div>\n"
      "            <div class=\"diff-file\"><div class=\"diff-header\">src/b.py</div>\n" +
      line("1", "from d import (e,", "src/bad.py") +  // no ')' up to the end of the file
      "            </div>\n"
      "            <div class=\"diff-file\"><div class=\"diff-header\">src/bad.py</div>\n" +
      bare("1", "src/gone.py") +
      "            </div>\n"
      "            <div class=\"diff-file\"><div class=\"diff-header\">src/gone.py</div>\n" +
      bare("1", "src/a.py") + "            </div>\n";
  EXPECT_EQ(section(page, "            <div class=\"diff-file\">", "        </div></td></tr>"),
            expected);
}

TEST(MainPage, CyclicFilesAndImpactIndex) {
  JsonReport report = report_of({});
  report.cyclic_files = {"a.py"};
  report.traced = {
      {"pkg/", "directory", {{"pkg/a.py", {}}, {"pkg/b.py", {}}}},
      {"pkg/a.py", "file", {{"pkg/a.py", {}}}},
      {"app/", "directory", {{"app/a.py", {{1, "member", "app/a.py", {}, {}}}}, {"app/b.py", {}}}},
      {"a<b>.py", "fi\"le", {{"a<b>.py", {{1, "reachable", "x.py", {}, {}}}}}},
      {"pkg_a.py", "file", {{"pkg_a.py", {}}}},
  };
  std::string page = page_of(report);
  EXPECT_EQ(section(page, "            <li>", "        </ul>"),
            "            <li><a href=\"#summary\">Summary</a></li>\n"
            "            <li><a href=\"#all-cycles\">All Cycles</a></li>\n"
            "            <li><a href=\"#cyclic-files\">Known Cyclic Files</a></li>\n"
            "            <li><a href=\"#cycle-impact\">Cycle Impact</a></li>\n");
  EXPECT_EQ(section(page, "    <span id=\"cyclic-files\"", "    <span id=\"cycle-impact\""),
            "    <span id=\"cyclic-files\" class=\"section-anchor\"></span>\n"
            "\n"
            "    <h2>Known Cyclic Files <a href=\"#top\" class=\"back-top\">↑ top</a></h2>\n"
            "    <p>1 file participating in a cycle</p>\n"
            "    <div class=\"search-container\"><input type=\"text\" id=\"cyclic-search\" "
            "class=\"search-input\" "
            "placeholder=\"Filter files…\"><button id=\"cyclic-search-clear\" "
            "class=\"search-clear\">&times;</button></div>\n"
            "    <div id=\"cyclic-search-count\" class=\"search-count\"></div>\n"
            "    <ul id=\"cyclic-files-list\" class=\"cyclic-list\">\n"
            "        <li class=\"cyclic-file\">a.py</li>\n"
            "    </ul>\n");
  EXPECT_EQ(section(page, "    <span id=\"cycle-impact\"", "<script>"),
            "    <span id=\"cycle-impact\" class=\"section-anchor\"></span>\n"
            "\n"
            "    <h2>Cycle Impact <a href=\"#top\" class=\"back-top\">↑ top</a></h2>\n"
            "    <table>\n"
            "        <tr><th>Path</th><th>Kind</th><th>Impact</th><th></th></tr>\n"
            "        <tr class=\"impact-index-row\"><td><a "
            "href=\"report_trace_pkg.html\">pkg/</a></td><td>directory</td>"
            "<td><span style=\"color:#888\">0 of 2 files</span></td><td><a "
            "href=\"report_trace_pkg.html\" "
            "class=\"traces-link-sm\">details ↗</a></td></tr>\n"
            "        <tr class=\"impact-index-row\"><td><a "
            "href=\"report_trace_pkg_a_py.html\">pkg/a.py</a></td><td>file</td>"
            "<td><span style=\"color:#888\">not impacted</span></td><td><a "
            "href=\"report_trace_pkg_a_py.html\" "
            "class=\"traces-link-sm\">details ↗</a></td></tr>\n"
            "        <tr class=\"impact-index-row\"><td><a "
            "href=\"report_trace_app.html\">app/</a></td><td>directory</td>"
            "<td>1 of 2 files impacted</td><td><a href=\"report_trace_app.html\" "
            "class=\"traces-link-sm\">details ↗</a></td></tr>\n"
            "        <tr class=\"impact-index-row\"><td><a "
            "href=\"report_trace_a_b__py.html\">a&lt;b&gt;.py</a></td>"
            "<td>fi&quot;le</td><td>impacted</td><td><a href=\"report_trace_a_b__py.html\" "
            "class=\"traces-link-sm\">details ↗</a></td></tr>\n"
            "        <tr class=\"impact-index-row\"><td><a "
            "href=\"report_trace_pkg_a_py_4.html\">pkg_a.py</a></td><td>file</td>"
            "<td><span style=\"color:#888\">not impacted</span></td><td><a "
            "href=\"report_trace_pkg_a_py_4.html\" "
            "class=\"traces-link-sm\">details ↗</a></td></tr>\n"
            "    </table>\n");

  report.cyclic_files = {"a.py", "b&.py"};
  page = page_of(report);
  EXPECT_NE(page.find("\n    <p>2 files participating in a cycle</p>\n"), std::string::npos);
  EXPECT_NE(page.find("\n        <li class=\"cyclic-file\">b&amp;.py</li>\n"), std::string::npos);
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
