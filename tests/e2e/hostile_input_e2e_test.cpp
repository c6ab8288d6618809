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

// One statement of 16 MiB, as generated modules hold (tables, data
// literals): gyx parses it in memory of about its size, so 256 MiB of
// address space suffice. A sanitizer reserves far more address space than
// that for itself: under one the limit is left out.
TEST(E2eHostileInput, HugeStatementRunsInBoundedMemory) {
  std::string plus = "x = 1";
  while (plus.size() < (size_t{16} << 20)) plus += "+1";
  plus += "\n";
#ifdef GYX_SANITIZED
  constexpr size_t kAddressSpace = 0;
#else
  constexpr size_t kAddressSpace = size_t{256} << 20;
#endif
  const Case cases[] = {
      {.name = "a 16 MiB '+1' chain under 256 MiB of address space",
       .files = {kProject[0], {"src/big.py", plus}},
       .out = "\n--- dependency cycles (0) ---\n",
       .address_space = kAddressSpace},
  };
  run_cases(cases);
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
  const std::string cycle =
      R"({"index": 1, "packages": ["app"], "size": 2, "files": [)"
      R"({"path": "src/app/a.py\u0000.txt", "import_lines": [1], "edges": [{"to": "src/app/b.py", "lines": [1]}]},)"
      R"({"path": "src/app/b.py", "import_lines": [1], "edges": [{"to": "src/app/a.py\u0000.txt", "lines": [1]}]}]})";
  write_files(
      dir.path(),
      {{"src/app/a.py", "import app.b\n"},
       {"src/app/b.py", "import app.a\n"},
       {"r.json", R"({"version": 2, "summary": {"cycles_reported": 1, "cycles_suppressed": 0},)"
                  R"( "cycles": [)" +
                      cycle + "]}\n"}});
  const RunResult got = run_gyx(dir.path(), {"report", "r.json", "--root", "."});
  EXPECT_EQ(got.err, "report written to report.html\n");
  EXPECT_EQ(got.code, 0);
  std::ifstream in(dir.path() / "report.html", std::ios::binary);
  std::stringstream page;
  page << in.rdbuf();
  // b.py is quoted; the path with the NUL byte is unreadable, so its line
  // shows as a bare number.
  EXPECT_NE(page.str().find("<span class=\"diff-code\">import app.a</span>"), std::string::npos);
  EXPECT_EQ(page.str().find("<span class=\"diff-code\">import app.b</span>"), std::string::npos);
  EXPECT_NE(page.str().find("<span class=\"diff-lineno\">L1</span>"), std::string::npos);
}

}  // namespace
}  // namespace gyx::e2e
