// Inputs that are endless, larger than memory or written to attack the
// terminal: gyx must end with one error line and exit code 1, and echo
// nothing from a file that could drive the terminal.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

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

// A configuration the user names may come from a pipe, as `--config <(...)`
// gives it (a path under /dev/fd), or from a FIFO that a writer feeds; such
// a file is read, but cannot be written.
TEST(E2eHostileInput, ConfigurationFromAPipeIsReadNotWritten) {
  TempDir dir;
  write_files(dir.path(), {{"src/a.py", "import b\n"}, {"src/b.py", "import a\n"}});
  // The project root of a configuration under /dev/fd is /dev/fd: the
  // source root is given whole.
  const std::string config = "source-roots = [\"" + (dir.path() / "src").string() + "\"]\n";
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);  // not close-on-exec: gyx inherits the reading end
  ASSERT_EQ(write(fds[1], config.data(), config.size()), static_cast<ssize_t>(config.size()));
  close(fds[1]);
  const RunResult piped = run_gyx(dir.path(), {"--config", "/dev/fd/" + std::to_string(fds[0])});
  close(fds[0]);
  const std::string root = dir.path().string();
  EXPECT_EQ(piped.out,
            "\n--- dependency cycles (1) ---\n\n(root-level) (1 cycle)\n\ncycle 1 (2 files)\n  " +
                root + "/src/a.py (import at line 1)\n  " + root +
                "/src/b.py (import at line 1)\n");
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(piped.code, 0);

  const std::string fifo = (dir.path() / "cfg.fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  // The writer waits for gyx to open the FIFO, as a shell's would.
  std::thread writer([&] {
    const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    const std::string text = "source-roots = [\"src\"]\n";
    if (write(fd, text.data(), text.size()) < 0) ADD_FAILURE() << "cannot feed the FIFO";
    close(fd);
  });
  const RunResult written =
      run_gyx(dir.path(), {"--config", "cfg.fifo", "--dump-ignores", "--write"});
  // Should gyx not have opened it, opening it here lets the writer go.
  const int release = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  writer.join();
  close(release);
  EXPECT_EQ(written.out, "");
  EXPECT_EQ(written.err,
            "error: failed to write cfg.fifo: config file I/O error: not a regular file\n");
  EXPECT_EQ(written.code, 1);
}

// Makes `levels` nested directories named `name` in `dir`, relative to each
// new one, as no path could reach the deepest (a path stops at PATH_MAX),
// and writes `files` into the deepest. Returns the path of the deepest
// below `dir`.
std::string make_deep_directories(const fs::path& dir, const std::string& name, int levels,
                                  const Files& files) {
  std::string relative;
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int level = 0; level < levels && fd >= 0; ++level) {
    mkdirat(fd, name.c_str(), 0755);
    const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = next;
    relative += (level == 0 ? "" : "/") + name;
  }
  if (fd < 0) throw std::runtime_error("cannot make the deep directories");
  for (const auto& [file, text] : files) {
    const int out = openat(fd, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || write(out, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
      throw std::runtime_error("cannot write " + file);
    close(out);
  }
  close(fd);
  return relative;
}

// Files nested past PATH_MAX are found and read, however few descriptors
// the process may keep open: here none for directories held open, so every
// directory and file is opened by its path.
TEST(E2eHostileInput, SourcesDeeperThanPathMaxUnderALowDescriptorLimit) {
  TempDir dir;
  write_files(dir.path(), {kProject[0], {"src/", ""}});
  const std::string name(200, 'd');  // 30 levels: about 6 KB
  const std::string module = [&] {
    std::string dotted = name;
    for (int level = 1; level < 30; ++level) dotted += "." + name;
    return dotted;
  }();
  const std::string deep = make_deep_directories(
      dir.path() / "src", name, 30,
      {{"a.py", "import " + module + ".b\n"}, {"b.py", "import " + module + ".a\n"}});
  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old_limit), 0);
  rlimit limit = old_limit;
  limit.rlim_cur = std::min<rlim_t>(128, old_limit.rlim_cur);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  const RunResult got = run_gyx(dir.path(), {});
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old_limit), 0);
  EXPECT_EQ(got.out, "\n--- dependency cycles (1) ---\n\npackage: " + name +
                         " (1 cycle)\n\ncycle 1 (2 files)\n  src/" + deep +
                         "/a.py (import at line 1)\n  src/" + deep + "/b.py (import at line 1)\n");
  EXPECT_EQ(got.err, "");
  EXPECT_EQ(got.code, 0);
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
      {"a bidirectional control in a file name, which would show the name reversed",
       {kProject[0], {"src/c\xe2\x80\xaeyp.txt.py", "\xff"}},
       {},
       no_cycles,
       "  warning: could not read <ROOT>/src/c\\xe2\\x80\\xaeyp.txt.py: invalid UTF-8 at byte "
       "offset 0\n",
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
