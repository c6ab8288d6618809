/*
 * Builds the module index from a list of names. The constructor sorts and de-duplicates the names
 * so that each id is a name's position in byte order, hashes them in parallel, and fills the id
 * map and the set of first parts. Only after that, because `nearest_package` searches with `find`,
 * does it work out each id's parent and mark which ids are parents.
 */
#include "resolver/index.h"

#include <algorithm>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_sort.h>

namespace gyx {

ModuleIndex::ModuleIndex(std::vector<std::string> names) : names_(std::move(names)) {
  // Sorting and then dropping repeats makes ids dense and ordered by name, with one id per
  // distinct name.
  tbb::parallel_sort(names_.begin(), names_.end());
  names_.erase(std::unique(names_.begin(), names_.end()), names_.end());
  std::vector<uint64_t> hashes(names_.size());
  tbb::parallel_for(tbb::blocked_range<size_t>(0, names_.size(), 1024),
                    [&](const tbb::blocked_range<size_t>& r) {
                      for (size_t id = r.begin(); id != r.end(); ++id)
                        hashes[id] = hash_text(names_[id]);
                    });
  ids_.reserve(names_.size());
  std::string_view last_head;
  for (uint32_t id = 0; id < names_.size(); ++id) {
    // The empty name sorts first, so it gets id 0 when present; it stays out of `ids_` and
    // `heads_`, so `find` never returns it.
    if (names_[id].empty()) {
      empty_id_ = id;
      continue;
    }
    ids_.emplace(HashedText{names_[id], hashes[id]}, id);
    // In name order the names of one package follow each other.
    std::string_view head = first_part(names_[id]);
    // This skips inserting a first part that was just inserted; a repeat that slips through is
    // absorbed by the set.
    if (heads_.empty() || head != last_head) heads_.insert(head);
    last_head = head;
  }
  parent_.assign(names_.size(), kNoModule);
  tbb::parallel_for(tbb::blocked_range<size_t>(0, names_.size(), 1024),
                    [&](const tbb::blocked_range<size_t>& r) {
                      for (size_t id = r.begin(); id != r.end(); ++id)
                        parent_[id] = nearest_package(names_[id]);
                    });
  // Every name under a held package has a parent chain that passes through it.
  has_children_.assign(names_.size(), 0);
  // Every id that some other id names as its parent is marked as having children.
  for (uint32_t p : parent_) {
    if (p != kNoModule) has_children_[p] = 1;
  }
}

ModuleIndex ModuleIndex::from_discovery(const DiscoveryResult& discovery) {
  std::vector<const std::string*> modules;
  for (const SourceRoot& root : discovery.roots) {
    for (const PythonFile& file : root.files) modules.push_back(&file.module);
  }
  std::vector<std::string> names(modules.size());
  tbb::parallel_for(tbb::blocked_range<size_t>(0, modules.size(), 1024),
                    [&](const tbb::blocked_range<size_t>& r) {
                      for (size_t i = r.begin(); i != r.end(); ++i) names[i] = *modules[i];
                    });
  return ModuleIndex(std::move(names));
}

ModuleIndex ModuleIndex::from_names(std::vector<std::string> names) {
  return ModuleIndex(std::move(names));
}

uint32_t ModuleIndex::nearest_package(std::string_view name) const {
  // This tries prefixes from the longest down: "a.b.c" tries "a.b", then "a". `dot > 0` stops
  // before an empty prefix.
  for (size_t dot = name.rfind('.'); dot != std::string_view::npos && dot > 0;
       dot = name.rfind('.', dot - 1)) {
    uint32_t found = find(name.substr(0, dot));
    if (found != kNoModule) return found;
  }
  return kNoModule;
}

}  // namespace gyx
