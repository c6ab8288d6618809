// The settings of a run: the records that "gyx.toml" is read into, with the
// default of every key. Plain values; after the command-line overrides they
// are only read, from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/error.h"
#include "util/result.h"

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
  // every other field at its default. Needs no validation.
  static Config built_in();

  // Reads the complete text of "gyx.toml" (UTF-8; a leading byte-order mark
  // is ignored) as a TOML 1.0 document, decodes it (keys matched exactly,
  // unknown keys ignored, absent keys at their defaults) and validates it.
  // Returns the configuration, or fails with the first problem (a syntax or
  // decoding failure as ConfigError::Kind::Parse, a failed check as
  // ConfigError::Kind::Validation). Never throws, prints or ends the
  // process, whatever the bytes.
  static Result<Config, ConfigError> from_toml(std::string_view text);

  // The semantic checks of a decoded configuration, in their fixed order:
  // source roots, cycle size bounds, ignore entries, then the entries of
  // cyclic_files, exclude and ignore_dirs. Fails with the message of the
  // first check that fails. Changes nothing.
  Status<std::string> validate() const;

  // Fails when two source roots are equal or one lies inside another after
  // normalisation (white space trimmed, '\' read as '/', trailing '/'
  // removed, "." read as empty), with the message naming the first
  // offending pair in normalised order (entries shown as written). Empty
  // entries and absolute entries are not tested.
  Status<std::string> validate_source_roots() const;
};

}  // namespace gyx
