/*
 * Drives `parse_cli` through a helper that puts a program name in front, and checks the results
 * with tables. Successful parses are compared field by field with a default `Cli` edited per case.
 * Help and version exits are checked by channel, code, trailing newline and first line. Usage
 * errors are compared on their whole text. A last test walks the help text to confirm the
 * declaration order and the hidden deprecated option.
 */
#include "main/cli.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace gyx {
namespace {

std::variant<Cli, CliExit> parse(std::vector<std::string> args) {
  // The pointers borrow from `args`, which outlives the call; `parse_cli` copies each argument
  // into its own strings.
  std::vector<const char*> argv = {"gyx"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return parse_cli(static_cast<int>(argv.size()), argv.data());
}

// Successful parses: the expected record is the default one changed by `edit`.
struct ParseCase {
  const char* name;
  std::vector<std::string> args;
  // Applied to a default `Cli`, so any field a case does not touch must keep its default.
  std::function<void(Cli&)> edit;
};

TEST(ParseCli, Parses) {
  const ParseCase cases[] = {
      {"nothing", {}, [](Cli&) {}},
      {"json format", {"--format", "json"}, [](Cli& c) { c.format = OutputFormat::Json; }},
      {"human format with =", {"--format=human"}, [](Cli&) {}},
      {"traces split and appended in order",
       {"-t", "a.py,app/", "--trace", "b.py"},
       [](Cli& c) {
         // "-t" and "--trace" feed one list: each value is split, then appended in command-line
         // order.
         c.traces = {"a.py", "app/", "b.py"};
       }},
      {"excludes keep empty and untrimmed pieces",
       {"--exclude", " a,,b ", "--exclude=./c"},
       [](Cli& c) {
         // Pieces keep their spaces and empties: " a,,b " gives " a", "", "b ", and the "=" form
         // adds "./c".
         c.excludes = {" a", "", "b ", "./c"};
       }},
      {"max cycles zero", {"--max-cycles", "0"}, [](Cli& c) { c.max_cycles = 0; }},
      {"max cycles at the 64-bit limit",
       {"--max-cycles", "18446744073709551615"},
       [](Cli& c) { c.max_cycles = 18446744073709551615ull; }},
      {"config keeps its bytes",
       {"--config", "d\xff/gyx.toml"},
       [](Cli& c) { c.config = "d\xff/gyx.toml"; }},
      {"write alone parses", {"--write"}, [](Cli& c) { c.write = true; }},
      {"every flag",
       {"--dump-ignores", "--strict", "--package", "--no-include-ancestor-init", "-v",
        "--dump-cyclic-files", "--write", "--check-cyclic-files", "--check-max-cycles",
        "--show-cyclic-files", "--ignore-derived-ancestor-init", "--include-self-ancestor-init",
        "--local-imports", "--include-string-imports"},
       [](Cli& c) {
         // Every flag given once sets its own bool and nothing else.
         c.dump_ignores = c.strict = c.package = c.no_include_ancestor_init = c.verbose = true;
         c.dump_cyclic_files = c.write = c.check_cyclic_files = c.check_max_cycles = true;
         c.show_cyclic_files = c.ignore_derived_ancestor_init = true;
         c.include_self_ancestor_init = c.local_imports = c.include_string_imports = true;
       }},
      {"report with defaults",
       {"report", "r.json"},
       [](Cli& c) { c.command = Commands{Commands::Report{.input = "r.json"}}; }},
      {"report with every option and a top-level option before it",
       {"--verbose", "report", "r.json", "-o", "out.html", "--root", ".", "--source-root", "src"},
       [](Cli& c) {
         // A top-level option before "report" is converted as usual; the same option after it is a
         // usage error (see the usage-error table).
         c.verbose = true;
         // Aggregate order is input, output, root, source_root.
         c.command = Commands{Commands::Report{"r.json", "out.html", ".", "src"}};
       }},
  };
  for (const ParseCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    Cli want;
    tc.edit(want);
    auto got = parse(tc.args);
    // On failure, the exit text is streamed so the unexpected message shows in the test log.
    ASSERT_TRUE(std::holds_alternative<Cli>(got)) << std::get<CliExit>(got).text;
    EXPECT_EQ(std::get<Cli>(got), want);
  }
}

// Parses that end the process with help or version text on stdout and 0.
struct InfoCase {
  const char* name;
  std::vector<std::string> args;
  // Compared against the exit text up to its first newline.
  std::string first_line;
};

TEST(ParseCli, HelpAndVersion) {
  // "report -h" and "help report" must give the same report help, and "help" alone the top help.
  const InfoCase cases[] = {
      {"version", {"--version"}, "gyx 0.8.3"},
      {"short version", {"-V"}, "gyx 0.8.3"},
      {"help", {"--help"}, "Gyrix \u2014 detect circular imports in Python projects"},
      {"help subcommand", {"help"}, "Gyrix \u2014 detect circular imports in Python projects"},
      {"report help", {"report", "-h"}, "Generate an HTML report from a JSON cycle report"},
      {"help of report", {"help", "report"}, "Generate an HTML report from a JSON cycle report"},
  };
  for (const InfoCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    auto got = parse(tc.args);
    ASSERT_TRUE(std::holds_alternative<CliExit>(got));
    const CliExit& exit = std::get<CliExit>(got);
    EXPECT_TRUE(exit.to_stdout);
    EXPECT_EQ(exit.code, 0);
    ASSERT_FALSE(exit.text.empty());
    EXPECT_EQ(exit.text.back(), '\n');
    EXPECT_EQ(exit.text.substr(0, exit.text.find('\n')), tc.first_line);
  }
}

// Usage errors: the whole text for stderr with 2, so that a change of wording
// (a new version of the option library, say) shows here.
struct UsageErrorCase {
  const char* name;
  std::vector<std::string> args;
  // Without the "error: " prefix; `parse_cli` never adds it.
  std::string message;  // the first line, after the "error: " prefix
  // Without the "Usage: " prefix, which the expected text below puts back.
  std::string usage = "gyx [OPTIONS] [COMMAND]";
};

TEST(ParseCli, UsageErrors) {
  const std::string report = "gyx report [OPTIONS] <INPUT>";
  // The table covers short and long forms counting as one option ("-v" then "--verbose" is a
  // repeat), "--max-cycles=" caught as a missing value before any number conversion, and a leading
  // '-' deciding between unknown option and unknown subcommand. Value bytes for --trace and
  // --exclude are refused by the UTF-8 check before splitting.
  const UsageErrorCase cases[] = {
      {"format is case-sensitive",
       {"--format", "JSON"},
       "invalid value 'JSON' for '--format <FORMAT>' [possible values: human, json]"},
      {"format without value",
       {"--format"},
       "a value is required for '--format' but none was supplied"},
      {"strict twice",
       {"--strict", "--strict"},
       "the argument '--strict' cannot be used multiple times"},
      {"short verbose twice",
       {"-v", "--verbose"},
       "the argument '--verbose' cannot be used multiple times"},
      {"config twice",
       {"--config", "a", "--config", "a"},
       "the argument '--config' cannot be used multiple times"},
      {"max cycles negative",
       {"--max-cycles", "-1"},
       "invalid value '-1' for '--max-cycles <MAX_CYCLES>': expected an unsigned integer"},
      {"max cycles exponent",
       {"--max-cycles", "1e3"},
       "invalid value '1e3' for '--max-cycles <MAX_CYCLES>': expected an unsigned integer"},
      {"max cycles overflow",
       {"--max-cycles", "18446744073709551616"},
       "invalid value '18446744073709551616' for '--max-cycles <MAX_CYCLES>': expected an "
       "unsigned integer"},
      {"max cycles empty",
       {"--max-cycles="},
       "a value is required for '--max-cycles' but none was supplied"},
      {"flag with a value",
       {"--strict=false"},
       "unexpected value 'false' for '--strict' found; no more were expected"},
      {"unknown option", {"--bogus"}, "unexpected argument '--bogus' found"},
      {"unknown subcommand", {"bogus"}, "unrecognized subcommand 'bogus'"},
      {"help of an unknown subcommand",
       {"help", "bogus"},
       "unrecognized subcommand 'bogus'",
       "gyx help [COMMAND]"},
      {"report without input",
       {"report"},
       "the following required argument was not provided: <INPUT>",
       report},
      {"top-level option after report",
       {"report", "r.json", "--verbose"},
       "unexpected argument '--verbose' found",
       report},
      {"report option twice",
       {"report", "r.json", "-o", "a", "--output", "b"},
       "the argument '--output' cannot be used multiple times",
       report},
      {"trace not UTF-8",
       {"--trace", "a\xff.py"},
       "invalid UTF-8 was detected in a value of '--trace <PATH>'"},
      {"exclude not UTF-8",
       {"--exclude", "\xc0\xaf"},
       "invalid UTF-8 was detected in a value of '--exclude <PATH>'"},
      {"exclude encoding a surrogate",
       {"--exclude", "\xed\xa0\x80"},
       "invalid UTF-8 was detected in a value of '--exclude <PATH>'"},
  };
  for (const UsageErrorCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    auto got = parse(tc.args);
    ASSERT_TRUE(std::holds_alternative<CliExit>(got));
    const CliExit& exit = std::get<CliExit>(got);
    EXPECT_FALSE(exit.to_stdout);
    EXPECT_EQ(exit.code, 2);
    // The whole layout is compared: message, blank line, usage line, blank line, hint.
    EXPECT_EQ(exit.text,
              tc.message + "\n\nUsage: " + tc.usage + "\n\nFor more information, try '--help'.\n");
  }
}

// The help lists every option in declaration order and hides --source-root.
TEST(ParseCli, HelpListsOptionsInOrder) {
  // `--help` always yields a `CliExit`, so `std::get` does not throw here.
  const std::string help = std::get<CliExit>(parse({"--help"})).text;
  const char* order[] = {"--config <FILE>",
                         "--dump-ignores",
                         "--strict",
                         "--format <FORMAT>",
                         "--package",
                         "-t, --trace <PATH>",
                         "--exclude <PATH>",
                         "--no-include-ancestor-init",
                         "-v, --verbose",
                         "--dump-cyclic-files",
                         "--write",
                         "--check-cyclic-files",
                         "--check-max-cycles",
                         "--max-cycles <MAX_CYCLES>",
                         "--show-cyclic-files",
                         "--ignore-derived-ancestor-init",
                         "--include-self-ancestor-init",
                         "--local-imports",
                         "--include-string-imports",
                         "-h, --help",
                         "-V, --version"};
  size_t at = 0;
  for (const char* label : order) {
    // Each search starts at the previous match, so the labels must appear in this order.
    size_t found = help.find(label, at);
    ASSERT_NE(found, std::string::npos) << label;
    at = found;
  }
  EXPECT_NE(help.find("[default: human] [possible values: human, json]"), std::string::npos);
  // The newline right after the text shows that the help stays on one line and carries no trailing
  // padding.
  EXPECT_NE(help.find("(deferred/\"local\" imports), not just top-level ones. Opt-in; default off. "
                      "Overrides [parse] local-imports\n"),
            std::string::npos);

  const std::string report = std::get<CliExit>(parse({"report", "--help"})).text;
  // The hidden option is absent from the help even though the parser accepts it.
  EXPECT_EQ(report.find("--source-root"), std::string::npos);
  EXPECT_NE(report.find("<INPUT>"), std::string::npos);
  // The output default shows as the option's note.
  EXPECT_NE(report.find("[default: report.html]"), std::string::npos);
}

}  // namespace
}  // namespace gyx
