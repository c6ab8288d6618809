// The main page of the HTML report: table of contents, summary cards,
// package and cycle size tables, every cycle with the import statements that
// close it, the known cyclic files and an index of the trace pages. One
// self-contained document: style sheet and script are inline.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "output/json_report.h"
#include "report/report_stats.h"

namespace gyx::report {

// The bar width of `count` in a table whose largest count is `largest`:
// count / largest * 100 in double precision, with one decimal, correctly
// rounded (a tie to the even digit). `largest` must not be 0.
std::string bar_width(uint64_t count, uint64_t largest);

// The whole main page for `report` (validated) and its `stats`. `date` is
// the "Generated on" text. With `project_root`, detail rows quote the source
// lines of `project_root`/path when that is a regular file under the root
// (SourceLines), each file read at most once; otherwise, and without a root,
// they show line numbers only. `stem` names the trace pages
// (`trace_page_names`). Every text from the report or a source file is
// HTML-escaped. Cannot fail.
std::string generate_html(const JsonReport& report, const ReportStats& stats,
                          const std::optional<std::filesystem::path>& project_root,
                          std::string_view stem, std::string_view date);

}  // namespace gyx::report
