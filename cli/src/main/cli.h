// The command line of gyx: the options of an analysis run, the `report`
// subcommand, help, version and usage errors.
//
// `parse_cli` checks each argument by itself only (known option, value
// present, value type, accepted values, repeats). Rules about combinations of
// options belong to the driver, which checks them after parsing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace gyx {

// Which report a run prints. `Json` also selects the JSON forms of dumps and
// hides the spinner and the verbose output.
enum class OutputFormat {
  Human,  // "human"
  Json,   // "json"
};

// The subcommands; `report` is the only one.
struct Commands {
  // `gyx report INPUT [-o OUTPUT] [--root ROOT]`: HTML from a saved JSON
  // report. Paths hold whatever bytes the operating system allowed.
  struct Report {
    std::string input;
    std::string output = "report.html";
    std::optional<std::string> root;
    std::optional<std::string> source_root;  // hidden, deprecated --source-root

    bool operator==(const Report&) const = default;
  };

  std::variant<Report> command;

  bool operator==(const Commands&) const = default;
};

// One parsed command line. A bool is true exactly when its flag was given.
struct Cli {
  std::optional<Commands> command;
  std::optional<std::string> config;
  bool dump_ignores = false;
  bool strict = false;
  OutputFormat format = OutputFormat::Human;
  bool package = false;
  std::vector<std::string> traces;    // every value split at ',', in order
  std::vector<std::string> excludes;  // likewise
  bool no_include_ancestor_init = false;
  bool verbose = false;
  bool dump_cyclic_files = false;
  bool write = false;
  bool check_cyclic_files = false;
  bool check_max_cycles = false;
  std::optional<size_t> max_cycles;
  bool show_cyclic_files = false;
  bool ignore_derived_ancestor_init = false;
  bool include_self_ancestor_init = false;
  bool local_imports = false;
  bool include_string_imports = false;

  bool operator==(const Cli&) const = default;
};

// A parse that ends the process instead of running: help or version (to
// standard output, code 0) or a usage error (to standard error, code 2).
// `text` ends with its newline; a usage error's text goes out through
// `console::error`, which puts the "error: " prefix before it.
struct CliExit {
  std::string text;
  bool to_stdout = false;
  int code = 2;

  bool operator==(const CliExit&) const = default;
};

// Parses the process arguments (`argv[0]` is skipped). Never prints and
// never exits; the caller writes `CliExit::text` and ends with its code.
std::variant<Cli, CliExit> parse_cli(int argc, const char* const* argv);

}  // namespace gyx
