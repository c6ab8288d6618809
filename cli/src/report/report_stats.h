// The figures of the main page of the HTML report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "output/json_report.h"

namespace gyx::report {

// The name under which cycles without any package are counted.
inline constexpr std::string_view kRootLevel = "(root-level)";

struct ReportStats {
  // (package, count): how often each name occurs in the cycles' `packages`
  // lists, and under "(root-level)" how many cycles have none. By count
  // descending, then name ascending byte by byte.
  std::vector<std::pair<std::string, uint64_t>> package_counts;
  // (size, count): how many cycles have each size, by size ascending.
  std::vector<std::pair<uint64_t, uint64_t>> size_distribution;
  uint64_t cycles_detected = 0;    // the summary's cycles_reported
  uint64_t cycles_suppressed = 0;  // the summary's cycles_suppressed
  uint64_t files_involved = 0;     // distinct file path texts over all cycles

  // The figures of `report`, which the caller has validated. Cannot fail.
  static ReportStats from_report(const JsonReport& report);

  bool operator==(const ReportStats&) const = default;
};

}  // namespace gyx::report
