// The module index: the module names that discovery found, each with a dense
// 32-bit id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/robin_map.h>
#include <tsl/robin_set.h>

#include "discovery/discovery.h"
#include "util/hash.h"

namespace gyx {

// The all-ones id: "no such module".
inline constexpr uint32_t kNoModule = UINT32_MAX;

class ModuleIndex {
 public:
  ModuleIndex() = default;
  // Moves keep the name texts in place; a copy would leave its lookups
  // pointing into the original.
  ModuleIndex(ModuleIndex&&) = default;
  ModuleIndex& operator=(ModuleIndex&&) = default;
  ModuleIndex(const ModuleIndex&) = delete;
  ModuleIndex& operator=(const ModuleIndex&) = delete;

  // The index of every root's files. Every file's module name gets an id, the
  // empty name of an __init__.py lying directly in a source root included, but
  // that name is never found by `find` or `contains`.
  static ModuleIndex from_discovery(const DiscoveryResult& discovery);
  // The index of `names` (any order, repeats allowed), for tests and benchmarks.
  static ModuleIndex from_names(std::vector<std::string> names);

  // Exact byte equality of the whole name; no prefix or case logic.
  bool contains(std::string_view name) const { return find(name) != kNoModule; }
  // The id of the non-empty module `name`, or kNoModule.
  uint32_t find(std::string_view name) const {
    // Most names that miss are of other projects (the standard library's):
    // their first part, looked up in a table small enough to stay in the
    // cache, rules them out before the search of all names.
    return knows_first_part_of(name) ? find_past_first_part(name) : kNoModule;
  }
  // False when no name that `find` knows has the first part (up to the first
  // '.') of `name`, so that `find` fails for every name with that first part.
  bool knows_first_part_of(std::string_view name) const {
    return heads_.contains(first_part(name));
  }
  // `find` of a name whose first part knows_first_part_of accepted: the
  // names under one package test that part once for all.
  uint32_t find_past_first_part(std::string_view name) const {
    auto it = ids_.find(HashedText{name, hash_text(name)});
    return it == ids_.end() ? kNoModule : it->second;
  }
  // The id of a discovered file's module name, the empty name included, or
  // kNoModule when no file has that name.
  uint32_t id_of_file_module(std::string_view name) const {
    return name.empty() ? empty_id_ : find(name);
  }

  // The id of the longest proper dotted prefix of `name` that `find` knows
  // ("a.b" for "a.b.c" when "a.b" is held), or kNoModule. Following `parent`
  // from it yields every ancestor package of `name` in the index, nearest
  // first. A search of the index for each prefix: `parent` has it made.
  uint32_t nearest_package(std::string_view name) const;
  // nearest_package of module `id`'s name, made once for every id.
  uint32_t parent(uint32_t id) const { return parent_[id]; }
  // Whether some name that `find` knows begins with the name of `id` and a
  // '.' (a package of the index with a module or package under it).
  bool has_children(uint32_t id) const { return has_children_[id] != 0; }

  // Ids follow the byte order of the names (the empty name first), so sorting
  // by id sorts by name.
  std::string_view name(uint32_t id) const { return names_[id]; }
  // Number of ids (the empty name included when a file has it).
  size_t id_count() const { return names_.size(); }
  // Number of names that `find` knows.
  size_t size() const { return ids_.size(); }

 private:
  explicit ModuleIndex(std::vector<std::string> names);

  // `name` up to its first '.', or all of it.
  static std::string_view first_part(std::string_view name) {
    return name.substr(0, name.find('.'));
  }

  std::vector<std::string> names_;     // id -> name, in byte order, distinct
  std::vector<uint32_t> parent_;       // id -> nearest ancestor in the index
  std::vector<uint8_t> has_children_;  // id -> 1 when some id's parent
  uint32_t empty_id_ = kNoModule;      // the empty name's id, when held
  // Fixed-key hash, so lookups behave the same from run to run. Views into
  // names_, whose texts never move once the index is made, with their
  // hashes: those of all names are computed in parallel before the map is
  // filled.
  tsl::robin_map<HashedText, uint32_t, HashedTextHash, HashedTextEqual<TextEqual>> ids_;
  // The first parts of the names in `ids_` (views into names_).
  tsl::robin_set<std::string_view, TextHash, TextEqual> heads_;
};

}  // namespace gyx
