// The inline style sheet and script of the trace pages.
#pragma once

#include <string_view>

namespace gyx::report {

// The lines from "    <style>" to "    </style>", each ending in a line feed.
extern const std::string_view kTracePageStyle;

// The script lines that follow the "var filtered=ALL, ..." line, up to and
// including "    render(true);" and "    })();", each ending in a line feed.
// They render the file list from `ALL` 50 rows at a time, sort and filter
// it, and sort the distribution tables.
extern const std::string_view kTracePageScript;

}  // namespace gyx::report
