// Shared test data of the configuration records: the verbose dump of the
// built-in configuration, which the dump tests and the end-to-end verbose
// cases both expect, and a builder of parse settings for the extraction
// tests, the differential dump and the fuzz target.
#pragma once

#include <cstddef>
#include <string>

#include "config/config.h"

namespace gyx::testing {

// The text of dump_config(Config::built_in()), without a final line feed.
inline std::string built_in_config_dump() {
  return "Config {\n"
         "    source_roots: [\n"
         "        \"src\",\n"
         "    ],\n"
         "    parse: ParseConfig {\n"
         "        local_imports: false,\n"
         "        string_imports: false,\n"
         "        string_imports_min_dots: 2,\n"
         "        string_imports_mode: CallSites,\n"
         "    },\n"
         "    resolve: ResolveConfig {\n"
         "        include_ancestor_init: true,\n"
         "        include_self_ancestor_init: false,\n"
         "    },\n"
         "    cycles: CyclesConfig {\n"
         "        min_scc_size: 2,\n"
         "        max_scc_size: None,\n"
         "        max_cycles: None,\n"
         "        ignore: [],\n"
         "        cyclic_files: [],\n"
         "        ignore_derived_ancestor_init: false,\n"
         "        ignore_dirs: [],\n"
         "    },\n"
         "    exclude: [],\n"
         "}";
}

// The parse settings with each field given.
inline ParseConfig parse_config(bool local_imports, bool string_imports,
                                StringImportsMode mode = StringImportsMode::CallSites,
                                size_t min_dots = 2) {
  ParseConfig c;
  c.local_imports = local_imports;
  c.string_imports = string_imports;
  c.string_imports_mode = mode;
  c.string_imports_min_dots = min_dots;
  return c;
}

}  // namespace gyx::testing
