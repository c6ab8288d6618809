// The command line as a user meets it: version, help and usage errors.
#include <gtest/gtest.h>

#include "harness.h"

namespace gyx::e2e {
namespace {

// Every top-level usage error expects its one error line followed by this tail; errors inside the
// report subcommand expect kReportUsageTail instead, whose usage line names report and its
// required <INPUT>, so the two must not be swapped.
const std::string kUsageTail =
    "\nUsage: gyx [OPTIONS] [COMMAND]\n\nFor more information, try '--help'.\n";
const std::string kReportUsageTail =
    "\nUsage: gyx report [OPTIONS] <INPUT>\n\nFor more information, try '--help'.\n";

// Usage errors expect empty standard output, one error line plus the usage tail on standard error,
// and exit code 2; --version and -V expect the same single line and exit code 0.
TEST(E2eCommandLine, VersionAndUsageErrors) {
  // The closed-pipe case is the only one expecting exit code 1, with the broken-pipe message and
  // no usage tail. A --verbose given after report's input is rejected with report's tail rather
  // than taken as a top-level flag.
  const Case cases[] = {
      {"version", {}, {"--version"}, "gyx 0.8.3\n", "", 0},
      {"short version", {}, {"-V"}, "gyx 0.8.3\n", "", 0},
      {"format is case-sensitive",
       {},
       {"--format", "JSON"},
       "",
       "error: invalid value 'JSON' for '--format <FORMAT>' [possible values: human, json]\n" +
           kUsageTail,
       2},
      {"repeated flag",
       {},
       {"--strict", "--strict"},
       "",
       "error: the argument '--strict' cannot be used multiple times\n" + kUsageTail,
       2},
      {"max cycles must be an unsigned integer",
       {},
       {"--max-cycles", "1e3"},
       "",
       "error: invalid value '1e3' for '--max-cycles <MAX_CYCLES>': expected an unsigned "
       "integer\n" +
           kUsageTail,
       2},
      {"unknown option",
       {},
       {"--bogus"},
       "",
       "error: unexpected argument '--bogus' found\n" + kUsageTail,
       2},
      {"unknown subcommand",
       {},
       {"bogus"},
       "",
       "error: unrecognized subcommand 'bogus'\n" + kUsageTail,
       2},
      {"report without input",
       {},
       {"report"},
       "",
       "error: the following required argument was not provided: <INPUT>\n" + kReportUsageTail,
       2},
      {"top-level option after report",
       {},
       {"report", "r.json", "--verbose"},
       "",
       "error: unexpected argument '--verbose' found\n" + kReportUsageTail,
       2},
      {"trace that is not UTF-8",
       {},
       {"-t", "a.py", "--trace", "b\xff.py"},
       "",
       "error: invalid UTF-8 was detected in a value of '--trace <PATH>'\n" + kUsageTail,
       2},
      {"help on a closed pipe",
       {},
       {"--help"},
       "",
       "error: failed printing to standard output: Broken pipe\n",
       1,
       "",
       true},
  };
  run_cases(cases);
}

// The help output itself: listed in order, report's without --source-root.
TEST(E2eCommandLine, Help) {
  TempDir dir;
  RunResult top = run_gyx(dir.path(), {"--help"});
  EXPECT_EQ(top.code, 0);
  EXPECT_TRUE(top.out.starts_with("Gyrix \u2014 detect circular imports in Python projects\n"));
  EXPECT_NE(top.out.find("  -t, --trace <PATH>  "), std::string::npos);
  // The help subcommand must produce exactly the text of --help, here and for report below.
  EXPECT_EQ(run_gyx(dir.path(), {"help"}).out, top.out);

  RunResult report = run_gyx(dir.path(), {"report", "--help"});
  EXPECT_EQ(report.code, 0);
  EXPECT_EQ(report.err, "");
  // Any occurrence of "source-root" fails this, so report's help must not name it even inside
  // another option's description.
  EXPECT_EQ(report.out.find("source-root"), std::string::npos);
  EXPECT_EQ(run_gyx(dir.path(), {"help", "report"}).out, report.out);
}

}  // namespace
}  // namespace gyx::e2e
