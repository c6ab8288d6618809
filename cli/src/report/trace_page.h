// The page of one traced path: how the report's cycles reach the traced
// file or directory, with figures, a table per cycle, the sizes of the
// cycles involved and a filterable list of the impacted files that the
// page's script renders 50 rows at a time from a data array.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "output/json_report.h"

namespace gyx::report {

// A cycle's `index` -> its `size`.
using IndexToSize = std::unordered_map<uint64_t, uint64_t>;

// One entry per cycle of `report`.
IndexToSize index_to_size(const JsonReport& report);

// Appends the body of the page of `trace` to `page`: the figures (when a
// file is impacted), the clean notice (when there are no rows), the By cycle
// table (2 or more cycles), the SCC size distribution (2 or more sizes), the
// file list and its script. `report_link` is the main page's file name, the
// target of every link back. A cycle index missing from `index_to_size`
// counts as size 0. Reads nothing else; cannot fail.
void write_trace_page_body(std::string& page, const JsonTrace& trace, std::string_view report_link,
                           const IndexToSize& index_to_size);

// The whole page of `trace`: head with title, style sheet, heading and the
// "Generated on `date`" line with the link back, then the body above, then
// the foot.
std::string trace_page(const JsonTrace& trace, std::string_view date, std::string_view report_link,
                       const IndexToSize& index_to_size);

}  // namespace gyx::report
