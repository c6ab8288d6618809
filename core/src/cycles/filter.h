// Narrowing the cycle list by the configuration, and the package of a file.
//
// Every filter takes the cycles over and keeps their order.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tsl/robin_set.h>

#include "config/config.h"
#include "graph/scc.h"

namespace gyx {

// `path` relative to the longest source root it lies under (roots of equal
// length in configured order; a root's trailing '/' and '\' ignored, roots
// that are then empty or "." skipped), with every '\' read as '/'. A path
// under no root comes back unchanged, backslashes included.
std::string strip_source_root_prefix(std::string_view path,
                                     const std::vector<std::string>& source_roots);

// The first component of the stripped path when it has at least two
// components ("/", "." or ".." for a leading special component); none for a
// file directly under a source root.
std::optional<std::string> package_of_stripped(std::string_view path,
                                               const std::vector<std::string>& source_roots);

// The sorted, unique packages (`package_of_stripped`) of the members. A
// member without a package contributes nothing.
std::vector<std::string> packages_for_cycle(std::span<const std::string> members,
                                            const std::vector<std::string>& source_roots);

// The cycles whose size n satisfies min_scc_size <= n (<= max_scc_size when set).
CycleList filter_cycles_by_size(CycleList cycles, const CyclesConfig& config);

// (kept, dir-ignored): a cycle is dir-ignored when every file lies in one of
// the `ignore_dirs` directories (entries normalised: '\' -> '/', one leading
// "./" and all trailing '/' removed, empty and "." entries dropped).
std::pair<CycleList, CycleList> partition_dir_ignored(CycleList cycles,
                                                      const std::vector<std::string>& ignore_dirs);

// `files` sorted in path order; path-equal spellings keep their order.
PathList sorted_in_path_order(PathList files);

// A set of file lists, each sorted in path order, answering whether a list
// equals one of them position by position under path equality. It views the
// lists it is given: they must outlive it and stay unchanged.
class CycleSet {
 public:
  void add(const CycleList& lists);
  void add(CycleList&&) = delete;
  bool contains(std::span<const std::string> sorted_files) const;
  bool empty() const { return lists_.empty(); }

 private:
  struct Hash {
    size_t operator()(std::span<const std::string> list) const;
  };
  struct Equal {
    bool operator()(std::span<const std::string> a, std::span<const std::string> b) const;
  };
  tsl::robin_set<std::span<const std::string>, Hash, Equal> lists_;
};

// (kept, ignored): a cycle is ignored when an entry lists exactly its files,
// in any order, compared by path equality (a repeated file never matches).
std::pair<CycleList, CycleList> filter_ignored_cycles(CycleList cycles,
                                                      const std::vector<IgnoredCycle>& ignore);

// The cycles in which every file has a package and `packages_for_cycle`
// gives exactly one.
CycleList filter_cycles_by_package(CycleList cycles, const std::vector<std::string>& source_roots);

}  // namespace gyx
