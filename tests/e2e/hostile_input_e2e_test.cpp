// Inputs that are endless, larger than memory or written to attack the
// terminal: gyx must end with one error line and exit code 1, and echo
// nothing from a file that could drive the terminal.
#include <sys/resource.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "harness.h"

namespace gyx::e2e {
namespace {

namespace fs = std::filesystem;

const Files kProject = {{"gyx.toml", "source-roots = [\"src\"]\n"}, {"src/a.py", ""}};

std::string read_page(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream page;
  page << in.rdbuf();
  return page.str();
}

// A report of one cycle between src/app/a.py and src/app/b.py; `a_lines`
// and `b_lines` are the JSON arrays of their import lines.
std::string two_file_report(const std::string& a, const std::string& a_lines, const std::string& b,
                            const std::string& b_lines) {
  auto file = [](const std::string& path, const std::string& to, const std::string& lines) {
    return R"({"path": ")" + path + R"(", "import_lines": )" + lines + R"(, "edges": [{"to": ")" +
           to + R"(", "lines": )" + lines + "}]}";
  };
  return R"({"version": 2, "summary": {"cycles_reported": 1, "cycles_suppressed": 0},)"
         R"( "cycles": [{"index": 1, "packages": ["app"], "size": 2, "files": [)" +
         file(a, b, a_lines) + ", " + file(b, a, b_lines) + "]}]}\n";
}

TEST(E2eHostileInput, EndlessInputsAreReadNoFurtherThanTheBound) {
  const Case cases[] = {
      {"configuration from /dev/zero",
       kProject,
       {"--config", "/dev/zero"},
       "",
       "error: failed to read config file: file is larger than 256 MiB\n",
       1},
      {"configuration from /dev/urandom",
       kProject,
       {"--config", "/dev/urandom"},
       "",
       "error: failed to read config file: file is larger than 256 MiB\n",
       1},
      {"report from /dev/zero",
       kProject,
       {"report", "/dev/zero"},
       "",
       "error: failed to read /dev/zero: file is larger than 256 MiB\n",
       1},
  };
  run_cases(cases);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define GYX_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define GYX_SANITIZED 1
#endif
#endif

TEST(E2eHostileInput, OutOfMemoryEndsWithAnErrorLine) {
#ifdef GYX_SANITIZED
  GTEST_SKIP() << "a sanitizer needs more address space than the limit leaves";
#else
  // gyx inherits the limit: reading 256 MiB of zeros runs out of memory
  // before the size bound is reached.
  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &old_limit), 0);
  rlimit limit = old_limit;
  limit.rlim_cur = rlim_t{160} << 20;
  ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
  TempDir dir;
  write_files(dir.path(), kProject);
  const RunResult config = run_gyx(dir.path(), {"--config", "/dev/zero"});
  const RunResult report = run_gyx(dir.path(), {"report", "/dev/zero"});
  ASSERT_EQ(setrlimit(RLIMIT_AS, &old_limit), 0);
  for (const RunResult* got : {&config, &report}) {
    EXPECT_EQ(got->out, "");
    EXPECT_EQ(got->err, "error: out of memory\n");
    EXPECT_EQ(got->code, 1);
  }
#endif
}

TEST(E2eHostileInput, ControlCharactersFromFilesAreEscaped) {
  const std::string no_cycles = "\n--- dependency cycles (0) ---\n";
  const Case cases[] = {
      {"a syntax error quotes its line with ESC, BEL and NUL escaped",
       {{"gyx.toml", "source-roots = [\"src\"]\nx = 1 \x1b]0;title\x07 \x1b[31mred" +
                         std::string(1, '\0') + "\n"}},
       {},
       "",
       "error: failed to parse config file: line 2, column 7: Error while parsing key-value pair: "
       "expected a "
       "comment or whitespace, saw '\\u001B'\n"
       "    x = 1 \\x1b]0;title\\x07 \\x1b[31mred\\x00\n"
       "          ^^^^\n",
       1},
      {"a validation message shows the entry escaped",
       {{"gyx.toml", "source-roots = [\"src\"]\nexclude = [\"/a\\u001b[2J\\u009b1m\"]\n"}},
       {},
       "",
       "error: failed to parse config file: exclude entry must be a relative path, got absolute: "
       "/a\\x1b[2J\\xc2\\x9b1m\n",
       1},
      {"file names in parse and read warnings",
       {kProject[0], {"src/b\x07.py", "def (:\n"}, {"src/c\x1b[31m.py", "\xff"}},
       {},
       no_cycles,
       "  warning: parse error in b\\x07: invalid Python syntax: '(' was never closed at byte "
       "offset 4\n"
       "  warning: could not read <ROOT>/src/c\\x1b[31m.py: invalid UTF-8 at byte offset 0\n",
       0},
      {"a character of the source quoted in a parse error",
       {kProject[0], {"src/d.py", "x = \xc2\x9b\n"}},
       {},
       no_cycles,
       "  warning: parse error in d: invalid Python syntax: invalid character '\\xc2\\x9b' "
       "(U+009B) at byte offset 4\n",
       0},
      {"paths of the human report, which is meant for a terminal too",
       {{"gyx.toml", "source-roots = [\"s\\u001b]0;t\\u0007\"]\n"},
        {"s\x1b]0;t\x07/a.py", "import b\n"},
        {"s\x1b]0;t\x07/b.py", "import a\n"}},
       {},
       "\n--- dependency cycles (1) ---\n\n(root-level) (1 cycle)\n\ncycle 1 (2 files)\n"
       "  s\\x1b]0;t\\x07/a.py (import at line 1)\n  s\\x1b]0;t\\x07/b.py (import at line 1)\n",
       "",
       0},
      {"exclude entries from the file in warnings",
       {{"gyx.toml", "source-roots = [\"src\"]\nexclude = [\"x\\r\\u001b[2K\"]\n"}, kProject[1]},
       {},
       no_cycles,
       "warning: exclude path 'x\\x0d\\x1b[2K' matched no first-party files\n",
       0},
  };
  run_cases(cases);
}

// A NUL byte ends a path for the system, so a report path holding one would
// quote the lines of another file.
TEST(E2eHostileInput, ReportPathWithANulByteQuotesNothing) {
  TempDir dir;
  write_files(
      dir.path(),
      {{"src/app/a.py", "import app.b\n"},
       {"src/app/b.py", "import app.a\n"},
       {"r.json", two_file_report("src/app/a.py\\u0000.txt", "[1]", "src/app/b.py", "[1]")}});
  const RunResult got = run_gyx(dir.path(), {"report", "r.json", "--root", "."});
  EXPECT_EQ(got.err, "report written to report.html\n");
  EXPECT_EQ(got.code, 0);
  const std::string page = read_page(dir.path() / "report.html");
  // b.py is quoted; the path with the NUL byte is unreadable, so its line
  // shows as a bare number.
  EXPECT_NE(page.find("<span class=\"diff-code\">import app.a</span>"), std::string::npos);
  EXPECT_EQ(page.find("<span class=\"diff-code\">import app.b</span>"), std::string::npos);
  EXPECT_NE(page.find("<span class=\"diff-lineno\">L1</span>"), std::string::npos);
}

// A quote runs on while its parentheses stay open. A report that names
// every line of a file where each line opens one must not make every quote
// run to the end of the file; an import list of hundreds of lines is still
// quoted whole.
TEST(E2eHostileInput, ReportPageGrowsWithItsInputsNotTheirSquare) {
  constexpr int kOpenLines = 4000;
  std::string opening, every_line = "[";
  for (int i = 1; i <= kOpenLines; ++i) {
    opening += "x = f(\n";
    every_line += (i > 1 ? ", " : "") + std::to_string(i);
  }
  every_line += "]";
  std::string import_list = "from app import (\n", quote = "from app import (";
  for (int i = 0; i < 300; ++i) {
    import_list += "    name" + std::to_string(i) + ",\n";
    quote += " name" + std::to_string(i) + ",";
  }
  import_list += ")\n";
  quote += " )";
  const std::string report = two_file_report("src/app/a.py", every_line, "src/app/b.py", "[1]");

  TempDir dir;
  write_files(dir.path(),
              {{"src/app/a.py", opening}, {"src/app/b.py", import_list}, {"r.json", report}});
  const RunResult got = run_gyx(dir.path(), {"report", "r.json", "--root", "."});
  ASSERT_EQ(got.code, 0) << got.err;
  const std::string page = read_page(dir.path() / "report.html");
  // Each named line costs a few bytes of JSON and a row of some 150 bytes
  // of markup: generous, yet far below the square (some 60 MB here).
  const size_t inputs = opening.size() + import_list.size() + report.size();
  EXPECT_LE(page.size(), 64 * inputs);
  EXPECT_NE(page.find("<span class=\"diff-code\">" + quote + "</span>"), std::string::npos);
}

}  // namespace
}  // namespace gyx::e2e
