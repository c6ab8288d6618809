#include "report/trace_page.h"

#include <gtest/gtest.h>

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

// The body up to the line that opens the script, and the data array.
struct Body {
  std::string head;
  std::string data;
  bool has_script = false;
};

Body body_of(const JsonTrace& trace, const IndexToSize& sizes = kSizes) {
  std::string page;
  write_trace_page_body(page, trace, "report.html", sizes);
  Body body;
  size_t script = page.find("    <script>\n");
  body.head = page.substr(0, script);
  if (script == std::string::npos) return body;
  body.has_script = true;
  size_t start = page.find("    var ALL=") + 12;
  body.data = page.substr(start, page.find(";\n", start) - start);
  EXPECT_TRUE(page.ends_with(std::string(kTracePageScript) + "    })();\n    </script>\n"));
  EXPECT_NE(page.find("\n    var filtered=ALL, sortCol=null, sortAsc=true, page=0, PAGE=50, "
                      "report=\"report.html\";\n"),
            std::string::npos);
  return body;
}

const std::string kFiles =
    "    <p class=\"section-label\">Files</p>\n"
    "    <div id=\"vlist-wrap\">\n"
    "        <div class=\"vlist-toolbar\"><input id=\"vlist-search\" type=\"text\" "
    "placeholder=\"Filter files…\" "
    "class=\"vlist-search-input\"><span id=\"vlist-count\" class=\"vlist-count\"></span></div>\n"
    "        <table class=\"impact-table\" id=\"vlist-table\">\n"
    "            <thead><tr><th data-sort=\"str\" data-col=\"0\">File</th><th data-sort=\"num\" "
    "data-col=\"2\" "
    "class=\"num\">Import lines</th><th data-sort=\"num\" data-col=\"3\" "
    "class=\"num\">Cycles</th><th "
    "data-sort=\"num\" data-col=\"4\" class=\"num\">Max SCC</th></tr></thead>\n"
    "        </table>\n"
    "        <div id=\"vlist-sentinel\"></div>\n"
    "    </div>\n";

std::string stat(const char* cls, uint64_t value, const char* label) {
  return "        <div class=\"stat" + std::string(cls) + "\"><span class=\"stat-value\">" +
         std::to_string(value) + "</span><span class=\"stat-label\">" + label + "</span></div>\n";
}

std::string stats(std::initializer_list<std::string> figures) {
  std::string text = "    <div class=\"stats\">\n";
  for (const std::string& f : figures) text += f;
  return text + "    </div>\n";
}

const std::string kByCycleHead =
    "    <p class=\"section-label\">By cycle</p>\n"
    "    <table class=\"dist-table\" id=\"dist-by-cycle\">\n"
    "        <thead><tr><th data-sort=\"num\">Cycle</th><th data-sort=\"num\" class=\"num\">SCC "
    "size</th><th "
    "data-sort=\"num\" class=\"num\" title=\"Files that are part of this cycle\">In cycle</th><th "
    "data-sort=\"num\" "
    "class=\"num\" title=\"Files whose import chain leads into this cycle\">Leads into "
    "cycle</th><th "
    "data-sort=\"num\" class=\"num\">Total</th></tr></thead>\n"
    "        <tbody>\n";
const std::string kDash = "<span style=\"color:#ccc\">—</span>";

std::string by_cycle_row(uint64_t c, uint64_t size, uint64_t members, uint64_t reachers) {
  auto cell = [](const char* cls, uint64_t n) {
    return n > 0 ? "<span class=\"" + std::string(cls) + "\">" + std::to_string(n) + "</span>"
                 : kDash;
  };
  std::string id = std::to_string(c);
  return "            <tr><td><a href=\"report.html#cycle-" + id + "\" class=\"cycle-ref\">cycle " +
         id + "</a></td><td class=\"dist-num\">" + std::to_string(size) +
         "</td><td class=\"dist-num\">" + cell("dist-members", members) +
         "</td><td class=\"dist-num\">" + cell("dist-reachable", reachers) +
         "</td><td class=\"dist-num\">" + std::to_string(members + reachers) + "</td></tr>\n";
}

const std::string kSizeHead =
    "    <p class=\"section-label\">SCC size distribution</p>\n"
    "    <table class=\"dist-table\" id=\"dist-by-size\">\n"
    "        <thead><tr><th data-sort=\"num\">SCC size (files in cycle)</th><th data-sort=\"num\" "
    "class=\"num\">Cycles</th><th class=\"dist-bar-cell\"></th></tr></thead>\n"
    "        <tbody>\n";

std::string size_row(uint64_t size, uint64_t cycles, uint64_t width) {
  return "            <tr><td>" + std::to_string(size) + "</td><td class=\"dist-num\">" +
         std::to_string(cycles) +
         "</td><td class=\"dist-bar-cell\"><div class=\"dist-bar-track\"><div "
         "class=\"dist-bar-fill\" "
         "style=\"width:" +
         std::to_string(width) + "%\"></div></div></td></tr>\n";
}

const std::string kTableEnd = "        </tbody>\n    </table>\n";

TEST(TracePage, Bodies) {
  const struct {
    const char* name;
    JsonTrace trace;
    std::string head;
    std::string data;  // "-" for no script
  } cases[] = {
      {"a directory that no cycle impacts",
       {"pkg/", "directory", {{"pkg/a.py", {}}, {"pkg/b.py", {}}}},
       "    <div class=\"clean-notice\">No cycles impact this path.</div>\n",
       "-"},
      {"a file that no cycle impacts", {"pkg/a.py", "file", {{"pkg/a.py", {}}}}, kFiles, "[]"},
      {"one cycle: singular, no tables",
       {"pkg/",
        "directory",
        {{"pkg/a.py", {member(1)}}, {"pkg/b.py", {reach(1, {4, 2})}}, {"pkg/c.py", {}}}},
       stats({stat("", 1, "Cycle"), stat("", 2, "Impacted"), stat("", 3, "Scanned"),
              stat(" stat-member", 1, "In cycle"),
              stat(" stat-reachable", 1, "Leads into cycle")}) +
           kFiles,
       "[[\"pkg/a.py\",\"m\",\"\",\"1\",2],[\"pkg/b.py\",\"r\",\"2,4\",\"1\",2]]"},
      {"two cycles of one size: by cycle only; member of one, reacher of the other",
       {"pkg/a.py", "file", {{"pkg/a.py", {member(2), reach(1, {7}), reach(2, {3})}}}},
       stats(
           {stat("", 2, "Cycles"), stat("", 1, "Impacted"), stat(" stat-member", 1, "In cycle")}) +
           kByCycleHead + by_cycle_row(1, 2, 0, 1) + by_cycle_row(2, 2, 1, 0) + kTableEnd + kFiles,
       "[[\"pkg/a.py\",\"m\",\"3,7\",\"1,2\",2]]"},
      {"sizes 2 (three cycles) and 4 (one)",
       {"p/",
        "directory",
        {{"p/a.py", {reach(1, {1}), reach(2, {1})}},
         {"p/b.py", {reach(3, {2})}},
         {"p/c.py", {member(1)}},
         {"p/d.py", {reach(1, {5})}},
         {"p/e.py", {reach(5, {1}), reach(3, {1})}}}},
       stats({stat("", 4, "Cycles"), stat("", 5, "Impacted"), stat("", 5, "Scanned"),
              stat(" stat-member", 1, "In cycle"),
              stat(" stat-reachable", 4, "Leads into cycle")}) +
           kByCycleHead + by_cycle_row(1, 2, 1, 2) + by_cycle_row(2, 2, 0, 1) +
           by_cycle_row(3, 4, 0, 2) + by_cycle_row(5, 0, 0, 1) + kTableEnd + kSizeHead +
           size_row(0, 1, 50) + size_row(2, 2, 100) + size_row(4, 1, 50) + kTableEnd + kFiles,
       "[[\"p/a.py\",\"r\",\"1\",\"1,2\",2],[\"p/b.py\",\"r\",\"2\",\"3\",4],[\"p/"
       "c.py\",\"m\",\"\",\"1\",2],"
       "[\"p/d.py\",\"r\",\"5\",\"1\",2],[\"p/e.py\",\"r\",\"1\",\"3,5\",4]]"},
      {"a cycle missing from the sizes: size 0, no scc",
       {"x.py", "file", {{"x.py", {reach(9, {1})}}}},
       stats({stat("", 1, "Cycle"), stat("", 1, "Impacted"),
              stat(" stat-reachable", 1, "Leads into cycle")}) +
           kFiles,
       "[[\"x.py\",\"r\",\"1\",\"9\",0]]"},
      {"other kinds and relationships: all files are rows, no figure for the unknown relationship",
       {"q.py", "module", {{"q.py", {{4, "other", "", {}, {}}}}, {"r.py", {}}}},
       stats({stat("", 1, "Cycle"), stat("", 1, "Impacted")}) + kFiles,
       "[[\"q.py\",\"r\",\"\",\"4\",3]]"},
      {"a path that needs script escaping",
       {"a\\b\"<c>.py", "file", {{"a\\b\"<c>.py", {member(3)}}}},
       stats({stat("", 1, "Cycle"), stat("", 1, "Impacted"), stat(" stat-member", 1, "In cycle")}) +
           kFiles,
       "[[\"a\\\\b\\\"\\u003cc>.py\",\"m\",\"\",\"3\",4]]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Body body = body_of(c.trace);
    EXPECT_EQ(body.head, c.head);
    EXPECT_EQ(body.has_script, c.data != "-");
    if (body.has_script) {
      EXPECT_EQ(body.data, c.data);
    }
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
  EXPECT_NE(page.find(kSizeHead + size_row(2, 29, 28) + size_row(3, 100, 100) + kTableEnd),
            std::string::npos);
}

TEST(TracePage, WholePage) {
  JsonTrace trace{"a&b/<x>.py", "file", {{"a&b/<x>.py", {}}}};
  std::string page = trace_page(trace, "2026-12-13", "out.html", {});
  std::string body;
  write_trace_page_body(body, trace, "out.html", {});
  EXPECT_EQ(
      page,
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "    <meta charset=\"utf-8\">\n"
      "    <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "    <title>Gyrix — a&amp;b/&lt;x&gt;.py</title>\n"
      "    <style>\n" +
          std::string(kTracePageStyle) +
          "    </style>\n"
          "</head>\n"
          "<body>\n"
          "    <h1>a&amp;b/&lt;x&gt;.py</h1>\n"
          "    <div class=\"subtitle\"><span>Generated on 2026-12-13</span><a href=\"out.html\" "
          "class=\"back-link\">← back to report</a></div>\n" +
          body + "</body>\n</html>\n");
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
