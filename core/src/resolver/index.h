// The module index: the set of module names that discovery found.
#pragma once

#include <string>
#include <string_view>

#include <tsl/robin_set.h>

#include "discovery/discovery.h"
#include "util/hash.h"

namespace gyx {

struct ModuleIndex {
  // Every non-empty discovered module name, once. Fixed-key hash, so lookups
  // behave the same from run to run.
  tsl::robin_set<std::string, TextHash, TextEqual> modules;

  // The index of every root's files: all module names except the empty name
  // of an __init__.py lying directly in a source root.
  static ModuleIndex from_discovery(const DiscoveryResult& discovery);

  // Exact byte equality of the whole name; no prefix or case logic.
  bool contains(std::string_view name) const { return modules.find(name) != modules.end(); }
};

}  // namespace gyx
