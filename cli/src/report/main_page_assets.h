// The inline style sheet and script of the main page, kept as main_page.css
// and main_page.js and embedded byte for byte at build time.
#pragma once

#include <string_view>

namespace gyx::report {

// The style rules written between the lines "    <style>" and "    </style>",
// each line indented as on the page and ending in a line feed.
extern const std::string_view kMainPageStyle;

// The script text written between the lines "<script>" and "</script>",
// ending in a line feed. It sorts the tables, expands cycle rows into their
// detail rows and filters the cycles and the known cyclic files.
extern const std::string_view kMainPageScript;

}  // namespace gyx::report
