/*
 * Fills a Startup record from the parsed command line. It finds the working directory and the
 * config path, rejects bad option combinations before anything is loaded, derives the output-mode
 * flags and the spinner, and then loads the config or falls back to built-in defaults. After that
 * it applies the command-line overrides, checks them, and merges the exclude lists. Each failure
 * returns a RunError holding a newline-terminated message and an exit code: 1 for I/O or parse
 * failures, 2 for misuse of options.
 */
#include "main/startup.h"

#include <filesystem>
#include <set>

#include "config/dump.h"
#include "config/error.h"
#include "main/find_config.h"
#include "util/console.h"
#include "util/message_text.h"
#include "util/text_file.h"

namespace gyx {
namespace {

// The process working directory.
Result<std::string, RunError> current_directory() {
  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  if (ec)
    return failure(RunError{"failed to determine current directory: " + ec.message() + "\n", 1});
  return cwd.string();
}

// The option combinations that make no sense, checked before anything is
// loaded; the first that applies stops the run.
Status<RunError> check_combinations(const Cli& cli, const std::optional<std::string>& config_path) {
  // Checks run in order and the first match wins: --write with --check-cyclic-files but with no
  // dump flag reports the missing dump flag.
  if (cli.write && !cli.dump_cyclic_files && !cli.dump_ignores) {
    return failure(RunError{"--write requires --dump-cyclic-files or --dump-ignores\n", 2});
  }
  if (cli.write && cli.check_cyclic_files) {
    return failure(RunError{"--write cannot be combined with --check-cyclic-files\n", 2});
  }
  if (cli.write && !config_path) {
    return failure(RunError{"--write requires an existing gyx.toml, but none was found\n", 2});
  }
  if (!cli.write && cli.check_max_cycles && cli.check_cyclic_files) {
    return failure(
        RunError{"--check-max-cycles cannot be combined with --check-cyclic-files\n", 2});
  }
  return {};
}

// Loads the configuration file at `path`, of a kind that `kinds` takes,
// into `*config`.
Status<RunError> load_config(const std::string& path, FileKinds kinds, Config* config) {
  // Reads at most kMaxTextFileBytes, and only files of the kinds allowed.
  Result<std::string, std::string> text = read_text_file(path, kMaxTextFileBytes, kinds);
  if (!text.ok()) return failure(RunError{"failed to read config file: " + text.error() + "\n", 1});
  Result<Config, ConfigError> loaded = Config::from_toml(text.value());
  if (!loaded.ok()) {
    return failure(
        RunError{"failed to parse config file: " + loaded.error().to_string() + "\n", 1});
  }
  *config = std::move(loaded).value();
  return {};
}

// Overrides only switch settings on (or set the budget); none switches back.
void apply_overrides(const Cli& cli, Config* config) {
  if (cli.max_cycles) config->cycles.max_cycles = cli.max_cycles;
  // This is the only override that turns a setting off.
  if (cli.no_include_ancestor_init) config->resolve.include_ancestor_init = false;
  if (cli.ignore_derived_ancestor_init) config->cycles.ignore_derived_ancestor_init = true;
  if (cli.include_self_ancestor_init) config->resolve.include_self_ancestor_init = true;
  if (cli.local_imports) config->parse.local_imports = true;
  if (cli.include_string_imports) config->parse.string_imports = true;
}

}  // namespace

std::vector<std::string> merge_excludes(const std::vector<std::string>& from_config,
                                        const std::vector<std::string>& from_cli) {
  // Keeps the first occurrence, config entries before command-line ones: config [a, b] and command
  // line [b, c] give [a, b, c]. The views in seen point into the input vectors, which outlive the
  // loop.
  std::vector<std::string> merged;
  std::set<std::string_view> seen;
  for (const auto* list : {&from_config, &from_cli}) {
    for (const std::string& entry : *list) {
      if (seen.insert(entry).second) merged.push_back(entry);
    }
  }
  return merged;
}

Status<RunError> start_up(const Cli& cli, Startup* out) {
  Startup& run = *out;
  Result<std::string, RunError> cwd = current_directory();
  if (!cwd.ok()) return failure(cwd.error());
  run.cwd = std::move(cwd).value();
  // An explicit --config takes precedence over the search; whether it can be read is only found
  // out in load_config.
  if (cli.config) {
    run.config_path = cli.config;
  } else if (auto found = find_config(run.cwd)) {
    run.config_path = found->string();
  }
  if (Status<RunError> combined = check_combinations(cli, run.config_path); !combined.ok())
    return combined;

  run.json = cli.format == OutputFormat::Json;
  // Verbose output is ignored in JSON mode.
  run.verbose_text = cli.verbose && !run.json;
  run.cyclic_files = cli.dump_cyclic_files || cli.check_cyclic_files || cli.show_cyclic_files;
  // Visible only without verbose or JSON output and when standard error is a terminal.
  run.spinner = std::make_unique<Spinner>(!cli.verbose && !run.json && isatty(STDERR_FILENO));

  if (run.config_path) {
    if (run.verbose_text) console::out("found config: " + message_text(*run.config_path) + "\n");
    // A file the user names may be a pipe (`--config <(...)`); one found in
    // the project must be the regular file that the search found.
    const FileKinds kinds = cli.config ? FileKinds::Any : FileKinds::Regular;
    if (Status<RunError> loaded = load_config(*run.config_path, kinds, &run.config); !loaded.ok())
      return loaded;
    // The project root is the config file's directory, not the working directory.
    run.project_root = std::filesystem::path(*run.config_path).parent_path().string();
  } else {
    if (run.verbose_text) console::out("no gyx.toml found, using defaults\n");
    run.config = Config::built_in();
    run.project_root = run.cwd;
  }

  apply_overrides(cli, &run.config);
  // This runs after the overrides, so a budget from either the command line or the file satisfies
  // it.
  if (cli.check_max_cycles && !run.config.cycles.max_cycles) {
    return failure(RunError{
        "--check-max-cycles requires --max-cycles or [cycles] max-cycles in gyx.toml\n", 2});
  }
  // Only a warning: the run continues with the setting having no effect.
  if (run.config.resolve.include_self_ancestor_init && !run.config.resolve.include_ancestor_init) {
    console::warning(
        "--include-self-ancestor-init / [resolve] include-self-ancestor-init has no effect when "
        "include-ancestor-init is disabled\n");
  }
  run.excludes = merge_excludes(run.config.exclude, cli.excludes);
  // The dump shows the config with the overrides applied.
  if (run.verbose_text) console::out(dump_config(run.config) + "\n");
  return {};
}

}  // namespace gyx
