/*
 * Turns the process arguments into a `Cli` record, or into a `CliExit` carrying help, version or a
 * usage error. One option table drives both the parser declarations and the hand-built help text,
 * so a row's position fixes where it appears in the help. `parse_cli` declares the command line
 * and refuses any "--flag=value" before the parser sees it. It then runs the parser over the
 * reversed arguments and dispatches: the `help` subcommand yields help text; otherwise the
 * top-level values are converted and checked, then the `report` values are read when that
 * subcommand was given. Every value is declared as raw text, so failed conversions share one
 * usage-error layout.
 */
#include "main/cli.h"

#include <charconv>
#include <string_view>

#include <CLI/CLI.hpp>

#include "util/result.h"
#include "util/utf8.h"

namespace gyx {
namespace {

// Passed to the parser as the top-level name and compared against a level's name in `reword` to
// tell the top level from a subcommand.
constexpr const char* kName = "gyx";
constexpr const char* kAbout = "Gyrix \u2014 detect circular imports in Python projects";
constexpr const char* kVersion = "0.8.3";
constexpr const char* kReportAbout = "Generate an HTML report from a JSON cycle report";
constexpr const char* kHelpAbout = "Print this message or the help of the given subcommand(s)";
// Each usage line ends with its newline; `usage_error` places it between blank lines.
constexpr const char* kTopUsage = "Usage: gyx [OPTIONS] [COMMAND]\n";
constexpr const char* kReportUsage = "Usage: gyx report [OPTIONS] <INPUT>\n";
constexpr const char* kHelpUsage = "Usage: gyx help [COMMAND]\n";

// One declared option. The table order is the declaration order, which is
// also the order of the help listing.
struct OptionSpec {
  const char* long_name;   // "--config"
  const char* short_name;  // "-t", or "" for none
  const char* value_name;  // "FILE", or nullptr for a flag
  const char* help;        // "" for none
  const char* note;        // default and accepted values shown in the help, or ""
  // Only a repeatable option may occur more than once; `declare` turns this into the parser's
  // multi-option policy.
  bool repeatable;
  // A hidden option is still parsed but left out of the help listing and out of the column width.
  bool hidden;
};

// `check_flags_have_no_value` also scans this table to learn which long names are flags (null
// `value_name`).
constexpr OptionSpec kTopOptions[] = {
    {"--config", "", "FILE", "", "", false, false},
    {"--dump-ignores", "", nullptr, "", "", false, false},
    {"--strict", "", nullptr, "", "", false, false},
    {"--format", "", "FORMAT", "", "[default: human] [possible values: human, json]", false, false},
    {"--package", "", nullptr,
     "Only report cycles where all files belong to the same top-level package", "", false, false},
    {"--trace", "-t", "PATH",
     "Report cycles that impact the given file or directory path(s), relative to a source root "
     "(e.g. `app/mod.py` or `app/sub/`). Repeatable and/or comma-separated. When omitted, output "
     "is identical to today",
     "", true, false},
    {"--exclude", "", "PATH",
     "Exclude paths (files or directories) from analysis seeds. Excluded files reachable via "
     "imports from non-excluded files are still reported. Repeatable and/or comma-separated. "
     "Unioned with `exclude` in config",
     "", true, false},
    {"--no-include-ancestor-init", "", nullptr,
     "Do not record import edges to ancestor package __init__.py files (importing `a.b.c` "
     "normally also depends on `a` and `a.b`)",
     "", false, false},
    {"--verbose", "-v", nullptr, "Show detailed intermediate output (discovery, imports, graph)",
     "", false, false},
    {"--dump-cyclic-files", "", nullptr,
     "Print the sorted set of files participating in any cycle as a pasteable TOML fragment "
     "(human) or JSON object (--format json), then exit",
     "", false, false},
    {"--write", "", nullptr,
     "Write the dump output directly into gyx.toml instead of printing to stdout. Requires "
     "--dump-cyclic-files or --dump-ignores",
     "", false, false},
    {"--check-cyclic-files", "", nullptr,
     "Compare the configured [cycles] cyclic-files list against the freshly-computed "
     "cyclic-files set; exit 0 if identical, 1 if any difference (with a human diff on stderr). "
     "Independent of --format",
     "", false, false},
    {"--check-max-cycles", "", nullptr,
     "Fail (exit 1) if the number of detected cycles exceeds a budget. The budget comes from "
     "`--max-cycles` or `[cycles] max-cycles` in gyx.toml. Exit 2 if no budget is set or if "
     "combined with `--check-cyclic-files`. Short-circuits the normal report",
     "", false, false},
    {"--max-cycles", "", "MAX_CYCLES",
     "Budget on the number of cycles allowed (e.g. `9` = allow up to 9 cycles, fail on the "
     "10th). Overrides `[cycles] max-cycles` in config. Only meaningful with `--check-max-cycles`",
     "", false, false},
    {"--show-cyclic-files", "", nullptr,
     "Include the cyclic-files set as an optional top-level `cyclic_files` array in the JSON "
     "report. No-op in human mode",
     "", false, false},
    {"--ignore-derived-ancestor-init", "", nullptr,
     "Direct-fallback baseline: keep direct-only SCC members; for cycles entirely absent from "
     "that baseline (derived ancestor-init closes the loop), include all SCC members from the "
     "normal report. Overrides [cycles] ignore-derived-ancestor-init in config. Baseline-only; "
     "does not affect the normal cycle report",
     "", false, false},
    {"--include-self-ancestor-init", "", nullptr,
     "Detect self/in-tree cycles that close through an eager parent __init__.py (e.g. "
     "`P/__init__.py -> P.child -> P`). Opt-in; default off. Overrides [resolve] "
     "include-self-ancestor-init",
     "", false, false},
    {"--local-imports", "", nullptr,
     "Include imports nested inside functions, methods, classes, and control-flow blocks "
     "(deferred/\"local\" imports), not just top-level ones. Opt-in; default off. Overrides "
     "[parse] local-imports",
     "", false, false},
    {"--include-string-imports", "", nullptr,
     "Also treat string literals that look like module paths as imports (e.g. "
     "importlib.import_module(\"a.b.c\")). Respects --local-imports for whether strings nested "
     "inside functions/classes are scanned. Opt-in; default off. Overrides [parse] "
     "string-imports; configure the minimum dots with [parse] string-imports-min-dots",
     "", false, false},
};

// `--source-root` is hidden, so the report help omits it while the parser still accepts it.
constexpr OptionSpec kReportOptions[] = {
    {"--output", "-o", "OUTPUT", "Output HTML file path", "[default: report.html]", false, false},
    {"--root", "", "ROOT",
     "Project root for reading import lines. If provided, the report shows actual import "
     "statements in the diff view",
     "", false, false},
    {"--source-root", "", "SOURCE_ROOT", "Deprecated: use --root instead", "", false, true},
};

// Kept out of both tables: the parser declares these flags itself through `set_help_flag` and
// `set_version_flag`, and these rows only feed the help listing and the flag-value check.
constexpr OptionSpec kHelpFlag = {"--help", "-h", nullptr, "Print help", "", false, false};
constexpr OptionSpec kVersionFlag = {"--version", "-V", nullptr, "Print version", "", false, false};

// "-t, --trace <PATH>" with room for a short name, as the help lists it.
std::string option_label(const OptionSpec& spec) {
  // Four spaces stand in for a missing short name, so "    --config <FILE>" lines up with "-t,
  // --trace <PATH>".
  std::string label = *spec.short_name ? std::string(spec.short_name) + ", " : "    ";
  label += spec.long_name;
  if (spec.value_name) label += std::string(" <") + spec.value_name + ">";
  return label;
}

// The "Options:" block: one line per visible option, texts in one column.
std::string option_lines(std::vector<const OptionSpec*> specs) {
  // The width counts visible labels only, so the hidden `--source-root` cannot push the text
  // column right.
  size_t width = 0;
  for (const OptionSpec* spec : specs) {
    if (!spec->hidden) width = std::max(width, option_label(*spec).size());
  }
  std::string out = "Options:\n";
  for (const OptionSpec* spec : specs) {
    if (spec->hidden) continue;
    std::string text = spec->help;
    // A note follows the help after one space, or stands alone when there is no help, as with
    // `--format`, whose line shows only its note.
    if (*spec->note) text += (text.empty() ? "" : " ") + std::string(spec->note);
    std::string line = "  " + option_label(*spec);
    // The text starts two spaces after the longest label; a line with no text gets no trailing
    // padding.
    if (!text.empty()) line += std::string(width - option_label(*spec).size() + 2, ' ') + text;
    out += line + "\n";
  }
  return out;
}

std::string top_help() {
  std::vector<const OptionSpec*> specs;
  for (const OptionSpec& spec : kTopOptions) specs.push_back(&spec);
  specs.push_back(&kHelpFlag);
  // Help and version come after the table rows, matching the order the help test expects.
  specs.push_back(&kVersionFlag);
  return std::string(kAbout) + "\n\n" + kTopUsage + "\nCommands:\n  report  " + kReportAbout +
         "\n  help    " + kHelpAbout + "\n\n" + option_lines(specs);
}

std::string report_help() {
  std::vector<const OptionSpec*> specs;
  for (const OptionSpec& spec : kReportOptions) specs.push_back(&spec);
  specs.push_back(&kHelpFlag);
  return std::string(kReportAbout) + "\n\n" + kReportUsage +
         "\nArguments:\n  <INPUT>  Path to the JSON report file (produced by --format json)\n\n" +
         option_lines(specs);
}

std::string help_help() {
  return std::string(kHelpAbout) + "\n\n" + kHelpUsage +
         "\nArguments:\n  [COMMAND]  The subcommand whose help to print\n";
}

CliExit usage_error(const std::string& message, const char* usage) {
  // `to_stdout` false and code 2; the message carries no "error: " prefix.
  return CliExit{message + "\n\n" + usage + "\nFor more information, try '--help'.\n", false, 2};
}

// Declares one option to the parser. Every value is kept as raw text and
// converted after parsing, so that conversion errors read alike.
void declare(CLI::App& app, const OptionSpec& spec) {
  // The parser takes its names as one comma-separated string, e.g. "-t,--trace".
  std::string names = *spec.short_name ? std::string(spec.short_name) + "," : "";
  names += spec.long_name;
  CLI::Option* opt = spec.value_name ? app.add_option(names) : app.add_flag(names);
  // `allow_extra_args(false)` lets each occurrence take exactly one value, so in "--trace a b" the
  // "b" is not swallowed as a second value.
  if (spec.value_name) opt->type_name(spec.value_name)->allow_extra_args(false);
  opt->disable_flag_override();
  // With Throw, a second occurrence makes the parser raise an error that `reword` turns into
  // "cannot be used multiple times"; TakeAll keeps every occurrence in order.
  opt->multi_option_policy(spec.repeatable ? CLI::MultiOptionPolicy::TakeAll
                                           : CLI::MultiOptionPolicy::Throw);
}

const std::string* single_value(const CLI::Option* opt) {
  // Null when the option was not given; otherwise the first result, which is the only one for any
  // option declared with the Throw policy.
  return opt->count() ? &opt->results().front() : nullptr;
}

// Appends every value of a repeatable option, each split at ','. False when
// a value is not UTF-8.
bool split_values(const std::vector<std::string>& values, std::vector<std::string>* out) {
  for (const std::string& value : values) {
    // The whole value is checked before splitting. On a bad value, pieces of earlier values are
    // already appended, but the caller then returns a usage error and drops the record.
    if (!is_valid_utf8(value)) return false;
    size_t start = 0;
    for (;;) {
      // No trimming and no dropping: " a,,b " gives " a", "", "b ", and an empty value gives one
      // empty piece.
      size_t comma = value.find(',', start);
      // On the last piece `comma` is npos, and `substr` clamps the oversized length to the end of
      // the string.
      out->push_back(value.substr(start, comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  return true;
}

std::optional<size_t> parse_size(const std::string& text) {
  // `from_chars` on an unsigned type refuses a sign, so "-1" fails. "1e3" fails because `end`
  // stops at 'e', and a number past the `size_t` maximum fails with an out-of-range error.
  if (text.empty()) return std::nullopt;
  size_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The parser would read "--strict=false" as a switch-off; a flag takes no
// value at all, so any "--flag=..." is refused up front.
Status<std::string> check_flags_have_no_value(const std::vector<std::string>& reversed_args) {
  // The arguments arrive reversed, so walking from `rbegin` visits them in command-line order;
  // anything after "--" is positional and is not checked.
  for (auto it = reversed_args.rbegin(); it != reversed_args.rend(); ++it) {
    if (*it == "--") break;
    size_t eq = it->find('=');
    // Only the long "--name=value" form is checked; short flags and "--name value" are left to the
    // parser.
    if (!it->starts_with("--") || eq == std::string::npos) continue;
    std::string_view name = std::string_view(*it).substr(0, eq);
    // Only top-level names are consulted; every option in the report table takes a value.
    bool is_flag = name == kHelpFlag.long_name || name == kVersionFlag.long_name;
    for (const OptionSpec& spec : kTopOptions)
      is_flag |= !spec.value_name && name == spec.long_name;
    if (is_flag) {
      return failure("unexpected value '" + it->substr(eq + 1) + "' for '" + std::string(name) +
                     "' found; no more were expected");
    }
  }
  return {};
}

// The parser's own texts for the commonest mistakes, reworded to name the
// argument the way the help lists it.
std::string reword(const CLI::ParseError& e, const CLI::App* level) {
  // The text before the first ':' is taken as the option name; when there is no colon, `substr(0,
  // npos)` gives the whole text.
  std::string what = e.what();
  size_t colon = what.find(':');
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) && what.find("At Most") != std::string::npos) {
    return "the argument '" + what.substr(0, colon) + "' cannot be used multiple times";
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) && what.find("missing") != std::string::npos) {
    return "a value is required for '" + what.substr(0, colon) + "' but none was supplied";
  }
  // Inside `report`, the only required argument is the positional input, so every required error
  // there means <INPUT>.
  if (dynamic_cast<const CLI::RequiredError*>(&e) && level->get_name() == "report") {
    return "the following required argument was not provided: <INPUT>";
  }
  if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
    std::vector<std::string> extras = level->remaining();
    // At the top level, a leftover word without a leading '-' is taken as a subcommand name:
    // "bogus" gives "unrecognized subcommand", "--bogus" gives "unexpected argument". Under
    // `report`, every leftover is an unexpected argument.
    if (!extras.empty() && level->get_name() == kName && !extras.front().starts_with('-')) {
      return "unrecognized subcommand '" + extras.front() + "'";
    }
    if (!extras.empty()) return "unexpected argument '" + extras.front() + "' found";
  }
  // Any other parser error keeps the parser's own text.
  return what;
}

// The declared command line: the top-level options and the `report` and
// `help` subcommands. Declared once and parsed once; the pointers point into
// `app`, which owns them.
struct Declared {
  // The subcommand and option pointers below are filled by `declare_command_line` and stay valid
  // only while this `app` lives.
  CLI::App app{kAbout, kName};
  CLI::App* report = nullptr;
  CLI::Option* report_input = nullptr;
  CLI::App* help = nullptr;
  CLI::Option* help_target = nullptr;
};

void declare_command_line(Declared* d) {
  CLI::App& app = d->app;
  app.set_help_flag("-h,--help");
  app.set_version_flag("-V,--version", std::string(kName) + " " + kVersion);
  // At most one subcommand and none required, so `report` and `help` cannot both be given.
  app.require_subcommand(0, 1);
  // Replaces the parser's help layout with the hand-built texts, chosen by the name of the level
  // being shown; the name and mode arguments are ignored.
  app.formatter(std::make_shared<CLI::FormatterLambda>(
      [](const CLI::App* shown, std::string, CLI::AppFormatMode) {
        if (shown->get_name() == "report") return report_help();
        if (shown->get_name() == "help") return help_help();
        return top_help();
      }));

  for (const OptionSpec& spec : kTopOptions) declare(app, spec);

  d->report = app.add_subcommand("report", kReportAbout);
  // Required, so a bare `report` raises the required error that `reword` rewrites.
  d->report_input = d->report->add_option("input")->required()->type_name("INPUT");
  for (const OptionSpec& spec : kReportOptions) declare(*d->report, spec);

  d->help = app.add_subcommand("help", kHelpAbout);
  // Optional, so a bare `help` prints the top-level help.
  d->help_target = d->help->add_option("command");
}

// Runs the parser over the arguments. Returns the exit for --help, --version
// and usage errors, or nothing when the arguments were taken.
std::optional<CliExit> parse_arguments(Declared& d, int argc, const char* const* argv) {
  std::vector<std::string> args;
  // Skipping index 0 drops the program name; "gyx -t a" becomes {"a", "-t"}.
  for (int i = argc - 1; i >= 1; --i) args.emplace_back(argv[i]);  // CLI11 wants them reversed
  // Runs before the parser so that a flag with a value never reaches it.
  if (Status<std::string> flags = check_flags_have_no_value(args); !flags.ok()) {
    return usage_error(flags.error(), kTopUsage);
  }
  try {
    d.app.parse(args);
  } catch (const CLI::CallForHelp&) {
    // `help()` goes through the formatter declared above, so the texts match `top_help`,
    // `report_help` and `help_help`.
    return CliExit{d.app.help(), true, 0};
  } catch (const CLI::CallForVersion& e) {
    // The version text is the "gyx <version>" string given to `set_version_flag`, plus a newline.
    return CliExit{std::string(e.what()) + "\n", true, 0};
  } catch (const CLI::ParseError& e) {
    // An error after `report` is reworded at the report level and shows the report usage line.
    bool in_report = d.report->count() > 0;
    return usage_error(reword(e, in_report ? d.report : &d.app),
                       in_report ? kReportUsage : kTopUsage);
  }
  return std::nullopt;
}

// `gyx help [COMMAND]`: the help asked for, or a usage error.
CliExit help_subcommand(const Declared& d) {
  const std::string* target = single_value(d.help_target);
  // With no target, the output is the same as `--help`.
  if (!target) return CliExit{top_help(), true, 0};
  if (*target == "report") return CliExit{report_help(), true, 0};
  if (*target == "help") return CliExit{help_help(), true, 0};
  // Any other name is a usage error under the help subcommand's own usage line.
  return usage_error("unrecognized subcommand '" + *target + "'", kHelpUsage);
}

// Converts the values of the top-level options into `*cli`. Returns the
// usage error of the first value that does not convert, or nothing.
std::optional<CliExit> read_top_options(const CLI::App& app, Cli* cli) {
  auto given = [&](const char* name) { return app.get_option(name)->count() > 0; };
  auto value = [&](const char* name) { return single_value(app.get_option(name)); };

  if (const std::string* v = value("--config")) cli->config = *v;
  cli->dump_ignores = given("--dump-ignores");
  cli->strict = given("--strict");
  // Case-sensitive: "JSON" is refused. When `--format` is absent, the default Human stays.
  if (const std::string* v = value("--format")) {
    if (*v == "human") {
      cli->format = OutputFormat::Human;
    } else if (*v == "json") {
      cli->format = OutputFormat::Json;
    } else {
      return usage_error(
          "invalid value '" + *v + "' for '--format <FORMAT>' [possible values: human, json]",
          kTopUsage);
    }
  }
  cli->package = given("--package");
  // Both lists share the splitting and the UTF-8 check; the option's name goes into the message.
  for (auto [name, list] :
       {std::pair{"--trace", &cli->traces}, std::pair{"--exclude", &cli->excludes}}) {
    // Returning early leaves fields set above inside `*cli`, but `parse_cli` then returns only the
    // exit and drops the record.
    if (!split_values(app.get_option(name)->results(), list)) {
      return usage_error(
          std::string("invalid UTF-8 was detected in a value of '") + name + " <PATH>'", kTopUsage);
    }
  }
  cli->no_include_ancestor_init = given("--no-include-ancestor-init");
  cli->verbose = given("--verbose");
  cli->dump_cyclic_files = given("--dump-cyclic-files");
  cli->write = given("--write");
  cli->check_cyclic_files = given("--check-cyclic-files");
  cli->check_max_cycles = given("--check-max-cycles");
  if (const std::string* v = value("--max-cycles")) {
    // Failed conversion leaves `max_cycles` empty, and the usage error below is returned.
    cli->max_cycles = parse_size(*v);
    if (!cli->max_cycles) {
      return usage_error("invalid value '" + *v +
                             "' for '--max-cycles <MAX_CYCLES>': expected an unsigned integer",
                         kTopUsage);
    }
  }
  cli->show_cyclic_files = given("--show-cyclic-files");
  cli->ignore_derived_ancestor_init = given("--ignore-derived-ancestor-init");
  cli->include_self_ancestor_init = given("--include-self-ancestor-init");
  cli->local_imports = given("--local-imports");
  cli->include_string_imports = given("--include-string-imports");
  return std::nullopt;
}

// The `report` subcommand's arguments; call only when it was given.
Commands read_report_command(const Declared& d) {
  auto value = [&](const char* name) { return single_value(d.report->get_option(name)); };
  Commands::Report r;
  // Safe to dereference: the input is required, so the parser has already refused a `report` that
  // lacks it.
  r.input = *single_value(d.report_input);
  // Without `-o`, `output` keeps its "report.html" default.
  if (const std::string* v = value("--output")) r.output = *v;
  if (const std::string* v = value("--root")) r.root = *v;
  // Both roots are kept; the caller prefers `--root` when both are given.
  if (const std::string* v = value("--source-root")) r.source_root = *v;
  return Commands{r};
}

}  // namespace

std::variant<Cli, CliExit> parse_cli(int argc, const char* const* argv) {
  // The parser and its results live only in this call; everything returned has been copied into
  // `Cli` or `CliExit` as strings.
  Declared d;
  declare_command_line(&d);
  if (std::optional<CliExit> exit = parse_arguments(d, argc, argv)) return *exit;
  // The help subcommand wins, and top-level options given before it are not converted.
  if (d.help->parsed()) return help_subcommand(d);
  Cli cli;
  // Top-level options are converted even when `report` follows them; `report` only adds `command`.
  if (std::optional<CliExit> exit = read_top_options(d.app, &cli)) return *exit;
  if (d.report->parsed()) cli.command = read_report_command(d);
  return cli;
}

}  // namespace gyx
