/*
 * Filters and splits cycle lists using configuration: by member count, by ignored directories, by
 * listed ignored cycles, and by whether every member falls under one top-level package once a
 * source-root prefix is removed. Paths are compared after backslashes become slashes. Functions
 * that split a list return a pair: the first list holds the kept cycles and the second holds the
 * ignored ones. Ignored cycles are matched with CycleSet, which hashes and compares file lists in
 * order.
 */
#include "cycles/filter.h"

#include <algorithm>
#include <cstdint>

#include "util/path.h"
#include "util/path_text.h"
#include "util/sort_unique.h"

namespace gyx {

namespace {

// Paths and entries are compared with '/' as their only separator.
constexpr PathTextForm kSlashes{.backslashes = Backslashes::ToSlashFirst};

// `text` lies in directory `dir` when it is the directory or below it.
bool lies_in(std::string_view text, std::string_view dir) {
  // The separator test stops "src2/a.py" from counting as inside "src". The size test runs first,
  // so text[dir.size()] is never read out of range.
  return text.starts_with(dir) && (text.size() == dir.size() || text[dir.size()] == '/');
}

}  // namespace

std::string strip_source_root_prefix(std::string_view path,
                                     const std::vector<std::string>& source_roots) {
  // With no roots, the path comes back exactly as given, backslashes included.
  if (source_roots.empty()) return std::string(path);
  std::vector<std::string_view> roots(source_roots.begin(), source_roots.end());
  // Roots are tried longest first, so a path under both "src" and "src/pkg" loses the longer
  // prefix. The sort is stable, so roots of equal length keep their configured order.
  std::stable_sort(roots.begin(), roots.end(),
                   [](std::string_view a, std::string_view b) { return a.size() > b.size(); });
  const std::string normalised = normalise_path_text(path, kSlashes);
  for (std::string_view entry : roots) {
    // Only the trailing separators of a root are ignored; a '\' inside it
    // stays as written.
    std::string_view root = source_root_prefix(entry);
    if (root.empty()) continue;
    // The path must be longer than the root, so a path equal to a root is never cut down to
    // nothing. For example, root "src" turns "src\a\b.py" into "a/b.py".
    if (normalised.size() > root.size() && lies_in(normalised, root)) {
      return normalised.substr(root.size() + 1);
    }
  }
  // When no root matches, the original text is returned, not the normalised one, so any
  // backslashes remain.
  return std::string(path);
}

std::optional<std::string> package_of_stripped(std::string_view path,
                                               const std::vector<std::string>& source_roots) {
  // The package is the first component of the stripped path, and exists only when a second
  // component follows. "pkg/a.py" gives "pkg", while "a.py" gives no package.
  const std::string stripped = strip_source_root_prefix(path, source_roots);
  path::ComponentCursor cursor(stripped);
  path::ComponentCursor::Component first, second;
  if (!cursor.next(&first) || !cursor.next(&second)) return std::nullopt;
  return std::string(first.text);
}

// Members that have no package add nothing, so the result can be empty.
std::vector<std::string> packages_for_cycle(std::span<const std::string> members,
                                            const std::vector<std::string>& source_roots) {
  std::vector<std::string> packages;
  for (const std::string& member : members) {
    if (std::optional<std::string> package = package_of_stripped(member, source_roots))
      packages.push_back(std::move(*package));
  }
  sort_unique(&packages);
  return packages;
}

// min_scc_size is applied every time, and max_scc_size only when it is set. For example, with min
// 2 and max 3, cycles of 1 file and of 4 or more files are removed.
CycleList filter_cycles_by_size(CycleList cycles, const CyclesConfig& config) {
  std::erase_if(cycles, [&](const PathList& cycle) {
    size_t n = cycle.size();
    return n < config.min_scc_size || (config.max_scc_size && n > *config.max_scc_size);
  });
  return cycles;
}

std::pair<CycleList, CycleList> partition_dir_ignored(CycleList cycles,
                                                      const std::vector<std::string>& ignore_dirs) {
  std::vector<std::string> dirs;
  // Entries lose a leading "./" and trailing slashes, and "." reads as empty, so "./pkg/" and
  // "pkg" name the same directory. Entries that end up empty are skipped.
  for (const std::string& entry : ignore_dirs) {
    std::string dir = normalise_path_text(entry, {.backslashes = Backslashes::ToSlashFirst,
                                                  .strip_dot_slash = true,
                                                  .strip_trailing_slashes = true,
                                                  .dot_is_empty = true});
    if (dir.empty()) continue;
    dirs.push_back(std::move(dir));
  }
  std::pair<CycleList, CycleList> split;
  // When no entry gives a usable directory, every cycle is kept and no path is normalised.
  if (dirs.empty()) {
    split.first = std::move(cycles);
    return split;
  }
  for (PathList& cycle : cycles) {
    // A cycle is ignored only when each of its members lies in some ignored directory; the
    // directories need not be the same one. An empty cycle counts as entirely inside.
    bool all_inside = std::all_of(cycle.begin(), cycle.end(), [&](const std::string& file) {
      const std::string text = normalise_path_text(file, kSlashes);
      return std::any_of(dirs.begin(), dirs.end(),
                         [&](const std::string& d) { return lies_in(text, d); });
    });
    (all_inside ? split.second : split.first).push_back(std::move(cycle));
  }
  return split;
}

void CycleSet::add(const CycleList& lists) {
  for (const PathList& list : lists) lists_.insert(std::span<const std::string>(list));
}

bool CycleSet::contains(std::span<const std::string> sorted_files) const {
  // Lists are matched element by element, so order matters: {a, b} does not match {b, a}.
  return lists_.contains(sorted_files);
}

size_t CycleSet::Hash::operator()(std::span<const std::string> list) const {
  // Starts from the list length, then for each path in order xors in its path::hash and multiplies
  // by a fixed constant. The same paths in another order therefore usually hash differently.
  uint64_t h = list.size();
  for (const std::string& p : list) h = (h ^ path::hash(p)) * 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(h);
}

bool CycleSet::Equal::operator()(std::span<const std::string> a,
                                 std::span<const std::string> b) const {
  // The four-iterator std::equal also compares lengths, so lists of different sizes never match.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), path::Equal());
}

PathList sorted_in_path_order(PathList files) {
  // The sort is stable, so path-equal spellings keep the order they were given in.
  std::stable_sort(files.begin(), files.end(), path::Less{});
  return files;
}

std::pair<CycleList, CycleList> filter_ignored_cycles(CycleList cycles,
                                                      const std::vector<IgnoredCycle>& ignore) {
  std::pair<CycleList, CycleList> split;
  if (ignore.empty()) {
    // Nothing to match: no cycle's paths need hashing.
    split.first = std::move(cycles);
    return split;
  }
  CycleList entries;
  entries.reserve(ignore.size());
  // Each entry is put into path order, so its files may be listed in any order in the
  // configuration.
  for (const IgnoredCycle& entry : ignore) entries.push_back(sorted_in_path_order(entry.files));
  CycleSet set;
  set.add(entries);
  // Cycles are looked up as given, so a cycle matches an entry only when its members are already
  // in path order.
  for (PathList& cycle : cycles) {
    (set.contains(cycle) ? split.second : split.first).push_back(std::move(cycle));
  }
  return split;
}

CycleList filter_cycles_by_package(CycleList cycles, const std::vector<std::string>& source_roots) {
  // Stops at the first member out of the first one's package: a cycle
  // costs its members' lookups only while they agree.
  std::erase_if(cycles, [&](const PathList& cycle) {
    // An empty cycle, or one whose first member has no package, is removed.
    if (cycle.empty()) return true;
    std::optional<std::string> package = package_of_stripped(cycle[0], source_roots);
    if (!package) return true;
    for (size_t i = 1; i < cycle.size(); ++i) {
      std::optional<std::string> other = package_of_stripped(cycle[i], source_roots);
      // Packages are compared with path::equal. A later member that has no package, or that lies
      // in another package, removes the whole cycle.
      if (!other || !path::equal(*other, *package)) return true;
    }
    return false;
  });
  return cycles;
}

}  // namespace gyx
