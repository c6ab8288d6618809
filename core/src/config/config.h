// The settings of a run: the records that "gyx.toml" is read into, with the
// default of every key. Plain values; after the command-line overrides they
// are only read, from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace gyx {

// Which string literals may name a module.
enum class StringImportsMode {
  CallSites,  // "call-sites": only the first argument of the import calls
  All,        // "all": every string constant
};

// The [parse] table: how imports are collected.
struct ParseConfig {
  bool local_imports = false;
  bool string_imports = false;
  size_t string_imports_min_dots = 2;
  StringImportsMode string_imports_mode = StringImportsMode::CallSites;

  bool operator==(const ParseConfig&) const = default;
};

// The [resolve] table: how imports become edges.
struct ResolveConfig {
  bool include_ancestor_init = true;
  bool include_self_ancestor_init = false;

  bool operator==(const ResolveConfig&) const = default;
};

// One [[cycles.ignore]] entry: a cycle named by its exact set of files.
struct IgnoredCycle {
  std::vector<std::string> files;
  std::optional<std::string> reason;

  bool operator==(const IgnoredCycle&) const = default;
};

// The [cycles] table: which cycles are reported, the budget and stored lists.
struct CyclesConfig {
  size_t min_scc_size = 2;
  std::optional<size_t> max_scc_size;
  std::optional<size_t> max_cycles;
  std::vector<IgnoredCycle> ignore;
  std::vector<std::string> cyclic_files;
  bool ignore_derived_ancestor_init = false;
  std::vector<std::string> ignore_dirs;

  bool operator==(const CyclesConfig&) const = default;
};

// The whole configuration. Texts are stored exactly as written in the file.
struct Config {
  std::vector<std::string> source_roots;
  ParseConfig parse;
  ResolveConfig resolve;
  CyclesConfig cycles;
  std::vector<std::string> exclude;

  bool operator==(const Config&) const = default;

  // The configuration used when no "gyx.toml" exists: source roots ["src"],
  // every other field at its default.
  static Config built_in();
};

}  // namespace gyx
