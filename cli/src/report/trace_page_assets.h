// The inline style sheet and script of the trace pages, kept as
// trace_page.css and trace_page.js and embedded byte for byte at build time.
#pragma once

#include <string_view>

namespace gyx::report {

// The style rules written between the lines "    <style>" and "    </style>",
// each line indented as on the page and ending in a line feed.
extern const std::string_view kTracePageStyle;

// The body of the page's script function, written after the line
// "var filtered=ALL, ..." that declares the file rows `ALL` and the list
// state, and before "    })();". Each line ends in a line feed. It renders
// the file list from `ALL` 50 rows at a time, sorts and filters it, and
// sorts the distribution tables.
extern const std::string_view kTracePageScript;

}  // namespace gyx::report
