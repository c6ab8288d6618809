// Run start-up: option combinations, configuration loading, overrides, the
// budget check, the ineffective-setting warning and the exclude merge.
#include <sys/wait.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "harness.h"
#include "output/json_fixture_test.h"

namespace gyx::e2e {
namespace {

// Messages shared by several cases below. Conflicts between options exit 2, while failures to read
// exit 1.
const char* kWriteNeedsDump = "error: --write requires --dump-cyclic-files or --dump-ignores\n";
const char* kWriteWithCheck = "error: --write cannot be combined with --check-cyclic-files\n";
const char* kWriteNeedsConfig =
    "error: --write requires an existing gyx.toml, but none was found\n";
const char* kTwoChecks = "error: --check-max-cycles cannot be combined with --check-cyclic-files\n";
const char* kNoBudget =
    "error: --check-max-cycles requires --max-cycles or [cycles] max-cycles in gyx.toml\n";

// Two files under the source root import each other, which makes exactly one cycle.
const Files kConfigured = {
    {"gyx.toml", "source-roots = [\"src\"]\n"},
    {"src/a.py", "import b\n"},
    {"src/b.py", "import a\n"},
};

TEST(E2eStartup, OptionCombinations) {
  // The order of checks is pinned. A missing dump is reported before the check conflict. The
  // cyclic-files conflict is reported even with both checks given. A --config naming a missing
  // file passes the option checks and only then fails to read.
  const Case cases[] = {
      {"write without a dump, before the check conflict",
       kConfigured,
       {"--write", "--check-cyclic-files"},
       "",
       kWriteNeedsDump,
       2},
      {"write with the cyclic-files check",
       kConfigured,
       {"--write", "--dump-ignores", "--check-max-cycles", "--check-cyclic-files"},
       "",
       kWriteWithCheck,
       2},
      {"write without a configuration file",
       {{"src/a.py", ""}},
       {"--write", "--dump-cyclic-files"},
       "",
       kWriteNeedsConfig,
       2},
      {"write with a missing --config passes the checks and fails to read",
       kConfigured,
       {"--write", "--dump-ignores", "--config", "missing.toml"},
       "",
       "error: failed to read config file: No such file or directory\n",
       1},
      {"both checks",
       kConfigured,
       {"--check-max-cycles", "--check-cyclic-files"},
       "",
       kTwoChecks,
       2},
      {"both checks in JSON mode",
       kConfigured,
       {"--check-max-cycles", "--check-cyclic-files", "--format", "json"},
       "",
       kTwoChecks,
       2},
  };
  run_cases(cases);
}

TEST(E2eStartup, Configuration) {
  // The exclude case shows merging in order, file entries first and then command-line entries,
  // with repeats dropped. So "a","b" then "b,c","a","./a" gives a, b, c, ./a; "./a" is not treated
  // as "a". A check given with a dump runs the check.
  const Case cases[] = {
      {"configuration that is not UTF-8",
       {{"gyx.toml", "source-roots = [\"\xff\"]\n"}},
       {},
       "",
       "error: failed to read config file: stream did not contain valid UTF-8\n",
       1},
      {"configuration that is a directory",
       {{"gyx.toml/", ""}},
       {"--config", "gyx.toml"},
       "",
       "error: failed to read config file: Is a directory\n",
       1},
      {"a broken file is reported before the missing budget",
       {{"gyx.toml", "\xfe"}},
       {"--check-max-cycles"},
       "",
       "error: failed to read config file: stream did not contain valid UTF-8\n",
       1},
      {"no budget anywhere", {{"src/a.py", ""}}, {"--check-max-cycles"}, "", kNoBudget, 2},
      {"budget from the file",
       {{"gyx.toml", "source-roots = [\"src\"]\n[cycles]\nmax-cycles = 1\n"},
        {"src/a.py", "import b\n"},
        {"src/b.py", "import a\n"}},
       {"--check-max-cycles"},
       "",
       "cycle count 1 within max-cycles 1\n",
       0},
      {"the command line replaces the file's budget",
       {{"gyx.toml", "source-roots = [\"src\"]\n[cycles]\nmax-cycles = 10\n"},
        {"src/a.py", "import b\n"},
        {"src/b.py", "import a\n"}},
       {"--check-max-cycles", "--max-cycles", "0"},
       "",
       "cycle count 1 exceeds max-cycles 0\n",
       1},
      {"found in a parent directory; paths stay project-root-relative",
       {{"gyx.toml", "source-roots = [\"lib\"]\n"},
        {"lib/a.py", "import b\n"},
        {"lib/b.py", "import a\n"},
        {"sub/deeper/", ""}},
       {},
       "\n--- dependency cycles (1) ---\n\n(root-level) (1 cycle)\n\ncycle 1 (2 files)\n"
       "  lib/a.py (import at line 1)\n  lib/b.py (import at line 1)\n",
       "",
       0,
       "sub/deeper"},
      {"self-ancestor edges without ancestor edges warn, also in JSON mode",
       {{"gyx.toml", "source-roots = [\"src\"]\n[resolve]\ninclude-ancestor-init = false\n"},
        {"src/", ""}},
       {"--include-self-ancestor-init", "--format", "json"},
       gyx::testing::no_cycles_output(),
       "warning: --include-self-ancestor-init / [resolve] include-self-ancestor-init has no effect "
       "when "
       "include-ancestor-init is disabled\n",
       0},
      {"exclude lists merged, first occurrence kept",
       {{"gyx.toml", "source-roots = [\"src\"]\nexclude = [\"a\", \"b\"]\n"}, {"src/x.py", ""}},
       {"--exclude", "b,c", "--exclude", "a", "--exclude", "./a"},
       "\n--- dependency cycles (0) ---\n",
       "warning: exclude path 'a' matched no first-party files\n"
       "warning: exclude path 'b' matched no first-party files\n"
       "warning: exclude path 'c' matched no first-party files\n"
       "warning: exclude path './a' matched no first-party files\n",
       0},
      {"discovery failure",
       {{"gyx.toml", "source-roots = [\"src\", \"nope\"]\n"}, {"src/a.py", ""}},
       {},
       "",
       "discovery error: invalid source root '<ROOT>/nope': does not exist\n",
       1},
      {"a check wins over a dump",
       kConfigured,
       {"--dump-ignores", "--write", "--check-max-cycles", "--max-cycles", "1"},
       "",
       "cycle count 1 within max-cycles 1\n",
       0},
  };
  run_cases(cases);
}

// Runs the shell commands `script` in `dir`, with gyx's path in $GYX; both
// streams of the commands are collected together, in the order written.
RunResult run_shell(const std::filesystem::path& dir, const std::string& script) {
  // GYX_BINARY is pasted in as a string literal. The brace group with 2>&1 sends both streams of
  // every command into the one pipe, so everything lands in `out`.
  std::string command =
      "cd '" + dir.string() + "' && GYX='" GYX_BINARY "' && { " + script + "; } 2>&1";
  RunResult result;
  FILE* pipe = popen(command.c_str(), "r");
  // If popen fails, the default result is returned unchanged.
  if (!pipe) return result;
  char buf[4096];
  // Reads until end of file, appending only the bytes actually read.
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) result.out.append(buf, n);
  int status = pclose(pipe);
  // A run ended by a signal gets -1 instead of an exit status.
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(E2eStartup, WorkingDirectoryGone) {
  TempDir dir;
  // The shell enters "gone" and then deletes it, so gyx starts in a working directory that no
  // longer exists.
  RunResult got = run_shell(dir.path(), "mkdir gone && cd gone && rmdir ../gone && \"$GYX\"");
  EXPECT_EQ(got.out, "error: failed to determine current directory: No such file or directory\n");
  EXPECT_EQ(got.code, 1);
}

// Standard output and standard error sent to one pipe: every warning stands
// where the run reached when it was written, between the verbose lines.
TEST(E2eStartup, MergedStreamsKeepTheirOrder) {
  TempDir dir;
  // Turning include-ancestor-init off makes the self-ancestor flag warn. The broken b.py adds a
  // parse warning in the middle of the verbose listing.
  write_files(dir.path(),
              {{"gyx.toml", "source-roots = [\"src\"]\n[resolve]\ninclude-ancestor-init = false\n"},
               {"src/a.py", "import b\n"},
               {"src/b.py", "def (:\n"},
               {"src/c.py", "import a\n"}});
  RunResult got =
      run_shell(dir.path(), "\"$GYX\" -v --include-self-ancestor-init --exclude a.py --trace x.py");
  // Each snippet must be found after the end of the one before it, so both presence and order are
  // checked.
  const char* in_order[] = {
      "found config: <ROOT>/gyx.toml\n",
      "warning: --include-self-ancestor-init",
      "Config {\n",
      "\n  a:\n    import  (b)\n",
      "  warning: parse error in b: ",
      "\n  c:\n    import  (a)\n",
      "\n--- dependency graph ---\n",
      "warning: 'a.py' matched no files; paths are project-root-relative",
      "warning: exclude path 'a.py' matched no first-party files\n",
      "\n--- dependency cycles (0) ---\n",
      "warning: trace path 'x.py' matched no first-party files\n",
      "\n--- cycle impact ---\n",
  };
  size_t at = 0;
  for (std::string snippet : in_order) {
    // "found config: " is 14 characters long, so the 6-character "<ROOT>" after it is swapped for
    // the real directory path.
    if (snippet.starts_with("found config: <ROOT>")) snippet.replace(14, 6, dir.path().string());
    size_t found = got.out.find(snippet, at);
    EXPECT_NE(found, std::string::npos) << "missing or out of order: " << snippet << "\nin:\n"
                                        << got.out;
    // When a snippet is missing, the search position stays where it was, so the snippets after it
    // are still checked.
    if (found != std::string::npos) at = found + snippet.size();
  }
  EXPECT_EQ(got.code, 0);
}

}  // namespace
}  // namespace gyx::e2e
