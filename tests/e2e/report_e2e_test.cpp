// The report subcommand: HTML pages from a saved JSON report, the messages
// about what was written, and every way the run can fail.
#include <stdlib.h>

#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "harness.h"

namespace gyx::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kCycle =
    R"({"index": 1, "packages": ["app"], "size": 2, "files": [)"
    R"({"path": "src/app/a.py", "import_lines": [1], "edges": [{"to": "src/app/b.py", "lines": [1]}]},)"
    R"({"path": "src/app/b.py", "import_lines": [3], "edges": [{"to": "src/app/a.py", "lines": [3]}]}]})";

const std::string kTraced =
    R"([{"path": "src/app/c.py", "kind": "file", "files": [{"path": "src/app/c.py", "impacts": [)"
    R"({"cycle_index": 1, "relationship": "reachable", "entry": "src/app/a.py", "from_lines": [2],)"
    R"( "path": [{"from": "src/app/c.py", "to": "src/app/a.py", "lines": [2]}]}]}]},)"
    R"({"path": "src/app/", "kind": "directory", "files": [)"
    R"({"path": "src/app/a.py", "impacts": [{"cycle_index": 1, "relationship": "member", "entry": "src/app/a.py"}]},)"
    R"({"path": "src/app/d.py"}]}])";

// A report with the given cycles (JSON objects joined with ","), more
// top-level members in `extra`, and `reported` cycles in the summary
// (default: the number of cycles).
std::string report_json(const std::string& cycles, const std::string& extra = "", int version = 2,
                        int reported = -1) {
  // When no count is given, the count is the number of times the quoted key "index" occurs in the
  // cycles text. For example, one kCycle gives 1 and two joined cycles give 2. The leading quote
  // keeps "cycle_index" from matching.
  if (reported < 0) {
    reported = 0;
    for (size_t at = 0; (at = cycles.find("\"index\"", at)) != std::string::npos; ++at) ++reported;
  }
  // The `extra` text goes right after the cycles array, so it must begin with ", ". The summary
  // always reports zero suppressed cycles.
  return "{\"version\": " + std::to_string(version) +
         ", \"summary\": {\"cycles_reported\": " + std::to_string(reported) +
         ", \"cycles_suppressed\": 0}, \"cycles\": [" + cycles + "]" + extra + "}\n";
}

// This report has one cycle plus both traced entries, so a run writes a main page and two trace
// pages.
const std::string kFullReport = report_json(kCycle, ", \"traced\": " + kTraced);

const Files kProject = {
    {"gyx.toml", "source-roots = [\"src\"]\n"},
    {"src/app/a.py", "import app.b\n"},
    {"src/app/b.py", "\n\nfrom app import (\n    a,\n)\n"},
    {"r.json", kFullReport},
};

// The file is read in binary mode, so the page text is compared byte for byte, with no newline
// translation.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(E2eReport, MessagesAndExitCodes) {
  // A trace page is named from the output stem, then "_trace_", then the traced path with '/' and
  // '.' turned into '_'. So "src/app/c.py" gives "report_trace_src_app_c_py.html", and the
  // directory "src/app/" loses its trailing separator. The trace messages follow the order of the
  // traced array.
  const std::string written =
      "report written to report.html\n"
      "trace report written to report_trace_src_app_c_py.html\n"
      "trace report written to report_trace_src_app.html\n";
  const std::string deprecated = "warning: --source-root is deprecated; use --root instead\n";
  // Option conflicts aside, every failure here exits 1. The order of checks is pinned: a type
  // error in "traced" beats the version check, and cycle 1's wrong size is reported before cycle
  // 2's repeated index 1. A file stem drops only the last extension, so "cycles.v1.html" gives
  // "cycles.v1". "a/b.py" and "a_b.py" would share a page name, so the second gets "_1". A failing
  // trace write keeps the pages already written and their messages.
  const Case cases[] = {
      {"default output", kProject, {"report", "r.json"}, "", written, 0},
      {"top-level options before the subcommand play no part",
       kProject,
       {"--format", "json", "--strict", "--check-max-cycles", "report", "r.json"},
       "",
       written,
       0},
      {"output in a directory: pages beside it, named by its stem",
       {kProject[3], {"out/", ""}},
       {"report", "r.json", "-o", "out/cycles.v1.html"},
       "",
       "report written to out/cycles.v1.html\n"
       "trace report written to out/cycles.v1_trace_src_app_c_py.html\n"
       "trace report written to out/cycles.v1_trace_src_app.html\n",
       0},
      {"no traces: the main page alone",
       {{"r.json", report_json(kCycle)}},
       {"report", "r.json"},
       "",
       "report written to report.html\n",
       0},
      {"no cycles",
       {{"r.json", report_json("")}},
       {"report", "r.json", "--output", "x.html"},
       "",
       "report written to x.html\n",
       0},
      {"source root alone warns",
       kProject,
       {"report", "r.json", "--source-root", "."},
       "",
       deprecated + written,
       0},
      {"source root with root warns",
       kProject,
       {"report", "r.json", "--root", ".", "--source-root", "src"},
       "",
       deprecated + written,
       0},
      {"colliding page names stay apart",
       {{"r.json",
         report_json(kCycle, R"(, "traced": [{"path": "a/b.py", "kind": "file", "files": []},)"
                             R"({"path": "a_b.py", "kind": "file", "files": []}])")}},
       {"report", "r.json"},
       "",
       "report written to report.html\n"
       "trace report written to report_trace_a_b_py.html\n"
       "trace report written to report_trace_a_b_py_1.html\n",
       0},
      {"missing input",
       {},
       {"report", "missing.json"},
       "",
       "error: failed to read missing.json: No such file or directory\n",
       1},
      {"input is a directory",
       {{"dir/", ""}},
       {"report", "dir"},
       "",
       "error: failed to read dir: Is a directory\n",
       1},
      {"input not UTF-8",
       {{"r.json", "{\"version\": \xff}"}},
       {"report", "r.json"},
       "",
       "error: failed to read r.json: stream did not contain valid UTF-8\n",
       1},
      {"bad JSON",
       {{"r.json", "{\"version\": 2,"}},
       {"report", "r.json"},
       "",
       "error: failed to parse JSON report: syntax error while parsing object key - unexpected end "
       "of input; "
       "expected string literal at line 1 column 14\n",
       1},
      {"a NUL byte after the report",
       {{"r.json", report_json("") + std::string(1, '\0') + "not json"}},
       {"report", "r.json"},
       "",
       "error: failed to parse JSON report: expected end of input, found a NUL byte at line 2 "
       "column 1\n",
       1},
      {"a key met twice, though unknown",
       {{"r.json", report_json("", ", \"x\": 1, \"x\": 2")}},
       {"report", "r.json"},
       "",
       "error: failed to parse JSON report: duplicate field `x` at line 1 column 99\n",
       1},
      {"a number beyond a double under an unknown key is skipped",
       {{"r.json", report_json("", ", \"x\": [1e400, -1e999]")}},
       {"report", "r.json"},
       "",
       "report written to report.html\n",
       0},
      {"the reader is asked before the version",
       {{"r.json", report_json("", ", \"traced\": null", 1)}},
       {"report", "r.json"},
       "",
       "error: failed to parse JSON report: invalid type: null, expected a sequence at line 1 "
       "column 102\n",
       1},
      {"version 1",
       {{"r.json", report_json("", "", 1)}},
       {"report", "r.json"},
       "",
       "error: unsupported report version: 1 (expected 2; regenerate with gyx 0.6.0)\n",
       1},
      {"summary count",
       {{"r.json", report_json(kCycle, "", 2, 2)}},
       {"report", "r.json"},
       "",
       "error: invalid report summary: cycles_reported=2 but cycles array has 1 entries\n",
       1},
      {"cycle indexes 1 and 3",
       {{"r.json",
         report_json(
             kCycle + ", " + std::regex_replace(kCycle, std::regex("\"index\": 1"), "\"index\": 3"),
             "", 2, 2)}},
       {"report", "r.json"},
       "",
       "error: invalid cycle index: expected 2 but found 3\n",
       1},
      {"a wrong size is found before a later wrong index",
       {{"r.json",
         report_json(
             std::regex_replace(kCycle, std::regex("\"size\": 2"), "\"size\": 3") + ", " + kCycle,
             "", 2, 2)}},
       {"report", "r.json"},
       "",
       "error: invalid cycle size for cycle 1: size=3 but files array has 2 entries\n",
       1},
      {"output directory missing",
       kProject,
       {"report", "r.json", "-o", "missing/report.html"},
       "",
       "error: failed to write missing/report.html: No such file or directory\n",
       1},
      {"a trace page that cannot be written",
       {kProject[3], {"report_trace_src_app.html/", ""}},
       {"report", "r.json"},
       "",
       "report written to report.html\n"
       "trace report written to report_trace_src_app_c_py.html\n"
       "error: failed to write report_trace_src_app.html: Is a directory\n",
       1},
  };
  run_cases(cases);
}

// Runs `args` in a fresh copy of `files` and returns the pages written.
struct Written {
  // The harness result of the single gyx run.
  RunResult run;
  // Keys are paths relative to the temporary directory, such as "out/report.html", so pages
  // written into subdirectories stay apart.
  std::map<std::string, std::string> pages;  // file name -> text
};

// `cwd` is relative to the fresh directory, and an empty value runs gyx at its top.
Written run_report(const Files& files, const std::vector<std::string>& args,
                   const std::string& cwd = "") {
  TempDir dir;
  write_files(dir.path(), files);
  Written w;
  w.run = run_gyx(dir.path() / cwd, args);
  // The whole tree is walked after the run. Only regular files ending in ".html" count, so a
  // directory named like a page, used to make a write fail, is left out.
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    if (entry.path().extension() == ".html" && entry.is_regular_file()) {
      w.pages[fs::relative(entry.path(), dir.path()).string()] = read(entry.path());
    }
  }
  return w;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(E2eReport, ProjectRoot) {
  const std::string from_proj =
      "<span class=\"diff-lineno\">3</span><span class=\"diff-code\">from app import ( a, )</span>";
  const std::string from_work =
      "<span class=\"diff-lineno\">3</span><span class=\"diff-code\">import app.a</span>";
  const std::string bare = "<span class=\"diff-lineno\">L3</span><span class=\"diff-arrow\">";
  // Two trees with different b.py files, so the quoted line shows which one gyx read. Only "work"
  // has a gyx.toml.
  const Files elsewhere = {{"proj/src/app/b.py", "\n\nfrom app import (\n    a,\n)\n"},
                           {"work/src/app/b.py", "\n\nimport app.a\n"},
                           {"work/r.json", kFullReport},
                           {"work/gyx.toml", "source-roots = [\"src\"]\n"}};
  // `quoted` is the one quotation the main page must contain. The other two must be absent.
  const struct {
    const char* name;
    Files files;
    std::vector<std::string> args;
    std::string cwd;
    std::string quoted;
  } cases[] = {
      {"found through gyx.toml in the working directory",
       kProject,
       {"report", "r.json"},
       "",
       from_proj},
      {"found through gyx.toml above the working directory",
       {kProject[0], kProject[2], {"sub/r.json", kFullReport}},
       {"report", "r.json"},
       "sub",
       from_proj},
      {"no gyx.toml: line numbers only",
       {kProject[2], kProject[3]},
       {"report", "r.json"},
       "",
       bare},
      {"no root given", elsewhere, {"report", "r.json"}, "work", from_work},
      {"root given", elsewhere, {"report", "r.json", "--root", "../proj"}, "work", from_proj},
      {"a root that does not exist",
       elsewhere,
       {"report", "r.json", "--root", "../nowhere"},
       "work",
       bare},
      {"source root alone",
       elsewhere,
       {"report", "r.json", "--source-root", "../proj"},
       "work",
       from_proj},
      {"root wins over source root",
       elsewhere,
       {"report", "r.json", "--root", "../proj", "--source-root", "."},
       "work",
       from_proj},
  };
  // A root that does not exist, or no gyx.toml, still succeeds; the page just falls back to bare
  // line numbers.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Written w = run_report(c.files, c.args, c.cwd);
    EXPECT_EQ(w.run.code, 0) << w.run.err;
    // The main page is written in the working directory, so its key carries the `cwd` prefix.
    const std::string& main = w.pages[(fs::path(c.cwd) / "report.html").string()];
    EXPECT_TRUE(contains(main, c.quoted));
    // Asserting that the other quotations are absent keeps a page that mixes sources from passing.
    for (const std::string* other : {&from_proj, &from_work, &bare}) {
      if (*other != c.quoted) {
        EXPECT_FALSE(contains(main, *other)) << *other;
      }
    }
  }
}

TEST(E2eReport, PagesWritten) {
  // A 100000-byte file already sits at the output path, so a page shorter than that must not keep
  // its tail.
  Written w = run_report({kProject[3], {"out/report.html", std::string(100000, 'x')}},
                         {"report", "r.json", "-o", "out/report.html"});
  ASSERT_EQ(w.run.code, 0) << w.run.err;
  // The main page plus one page for each of the two traced entries.
  ASSERT_EQ(w.pages.size(), 3u);
  const std::string& main = w.pages["out/report.html"];
  const std::string& file = w.pages["out/report_trace_src_app_c_py.html"];
  const std::string& directory = w.pages["out/report_trace_src_app.html"];

  // The old content is replaced whole.
  EXPECT_TRUE(main.starts_with("<!DOCTYPE html>\n")) << main.substr(0, 100);
  EXPECT_TRUE(main.ends_with("</body>\n</html>\n"));
  // Links are relative to the main page, so they work from the output directory.
  EXPECT_TRUE(contains(main, "<a href=\"report_trace_src_app_c_py.html\">src/app/c.py</a>"));
  // The directory entry lists a.py, which has a member impact, and d.py, which has none, which
  // gives "1 of 2".
  EXPECT_TRUE(contains(
      main,
      "<a href=\"report_trace_src_app.html\">src/app/</a></td><td>directory</td><td>1 of 2 "
      "files impacted</td>"));
  EXPECT_TRUE(contains(file, "    <h1>src/app/c.py</h1>\n"));
  EXPECT_TRUE(contains(file, "<a href=\"report.html\" class=\"back-link\">"));
  EXPECT_TRUE(contains(file, "    var ALL=[[\"src/app/c.py\",\"r\",\"2\",\"1\",2]];\n"));
  EXPECT_TRUE(contains(directory, "<span class=\"stat-label\">Scanned</span>"));

  // One date, today's, on every page.
  std::smatch date;
  // The date is taken from the main page and then required, unchanged, on both trace pages.
  ASSERT_TRUE(std::regex_search(main, date, std::regex("Generated on (\\d{4}-\\d\\d-\\d\\d)</p>")));
  EXPECT_TRUE(contains(file, "<span>Generated on " + date[1].str() + "</span>"));
  EXPECT_TRUE(contains(directory, "<span>Generated on " + date[1].str() + "</span>"));

  // Self-contained: nothing is fetched from elsewhere.
  for (const auto& [name, text] : w.pages) {
    // This rejects any URL scheme in src or href, CSS imports, url(), and protocol-relative
    // "//host" references.
    EXPECT_FALSE(std::regex_search(
        text, std::regex("(src|href)=\"[a-z]+:|@import|url\\(|//[a-z]", std::regex::icase)))
        << name;
  }
}

TEST(E2eReport, NothingWrittenOnFailure) {
  // A version 1 report fails validation, and the test checks that no HTML file of any name
  // appears.
  Written bad = run_report({{"r.json", report_json("", "", 1)}}, {"report", "r.json"});
  EXPECT_EQ(bad.run.code, 1);
  EXPECT_TRUE(bad.pages.empty());
}

// The date is the local one: zones 26 hours apart never share a date.
TEST(E2eReport, DateInTheLocalTimeZone) {
  // POSIX TZ offsets are inverted: "XXX-14" is UTC+14 and "YYY+12" is UTC-12. Their dates always
  // differ, so a page dated in UTC or in the other zone fails.
  for (const char* zone : {"XXX-14", "YYY+12"}) {
    SCOPED_TRACE(zone);
    // getenv's pointer may not survive setenv, so the old value is copied before TZ is changed.
    const char* saved = getenv("TZ");
    std::string restore = saved ? saved : "";
    // setenv changes this process's environment, which the gyx run is expected to inherit.
    setenv("TZ", zone, 1);
    // tzset makes localtime_r below use the new TZ rather than a cached zone.
    tzset();
    auto today = [] {
      std::time_t now = std::time(nullptr);
      std::tm local{};
      localtime_r(&now, &local);
      char text[16];
      std::strftime(text, sizeof text, "%Y-%m-%d", &local);
      return std::string(text);
    };
    // Dates taken before and after the run bracket it, so a run that crosses midnight still
    // matches one of them.
    std::string before = today();
    Written w = run_report({{"r.json", report_json("")}}, {"report", "r.json"});
    std::string after = today();
    // TZ is restored, or removed if it was unset, so later tests see the original zone.
    if (saved) {
      setenv("TZ", restore.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
    const std::string& main = w.pages["report.html"];
    EXPECT_TRUE(contains(main, "Generated on " + before + "</p>") ||
                contains(main, "Generated on " + after + "</p>"))
        << before;
  }
}

}  // namespace
}  // namespace gyx::e2e
