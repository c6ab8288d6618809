/*
 * Computes the main page's figures with one pass over the report's cycles per figure: the distinct
 * file paths, the cycle counts per package and the size histogram. Each figure is gathered in a
 * hash map or set and then, where it is a list, sorted into a fixed order.
 */
#include "report/report_stats.h"

#include <algorithm>

#include <tsl/robin_map.h>
#include <tsl/robin_set.h>

#include "util/hash.h"

namespace gyx::report {

ReportStats ReportStats::from_report(const JsonReport& report) {
  ReportStats stats;
  stats.cycles_detected = report.summary.cycles_reported;
  stats.cycles_suppressed = report.summary.cycles_suppressed;

  // The set holds views into the report's strings, so it is valid only while the report lives;
  // only its size leaves the function.
  tsl::robin_set<std::string_view, TextHash, TextEqual> files;
  for (const JsonCycle& cycle : report.cycles) {
    for (const JsonCycleFile& file : cycle.files) files.insert(file.path);
  }
  stats.files_involved = files.size();

  tsl::robin_map<std::string_view, uint64_t, TextHash, TextEqual> packages;
  for (const JsonCycle& cycle : report.cycles) {
    // A cycle with no packages counts once under kRootLevel, and a package listed twice in one
    // cycle counts twice.
    if (cycle.packages.empty()) ++packages[kRootLevel];
    for (const std::string& package : cycle.packages) ++packages[package];
  }
  stats.package_counts.reserve(packages.size());
  for (const auto& [name, count] : packages) stats.package_counts.emplace_back(name, count);
  // The hash map's order is arbitrary, so this sort alone fixes the output. On a tie,
  // "(root-level)" sorts before lowercase names, because '(' comes before the letters byte by
  // byte.
  std::sort(stats.package_counts.begin(), stats.package_counts.end(),
            [](const auto& a, const auto& b) {
              return a.second != b.second ? a.second > b.second : a.first < b.first;
            });

  tsl::robin_map<uint64_t, uint64_t> sizes;
  for (const JsonCycle& cycle : report.cycles) ++sizes[cycle.size];
  stats.size_distribution.assign(sizes.begin(), sizes.end());
  // Each size is a unique key, so sorting the pairs orders them by size alone.
  std::sort(stats.size_distribution.begin(), stats.size_distribution.end());
  return stats;
}

}  // namespace gyx::report
