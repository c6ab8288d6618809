// Names of the pages written beside the main page, derived from the output
// path given on the command line.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "output/json_report.h"

namespace gyx::report {

// The file stem of the output path's last component: the part before the
// last '.', or the whole name when it has no '.' or only a leading one
// ("a.b.html" -> "a.b", ".html" -> ".html", "cycles" -> "cycles"). "report"
// when the last component is not a plain name (empty, a root, "." or "..")
// or the stem is not valid UTF-8. Trailing '/' and "/." are ignored.
std::string stem(std::string_view output);

// The output path's last component when it is a plain name and valid UTF-8,
// else "report.html". The trace pages link back to the main page by it.
std::string report_link(std::string_view output);

// Where the trace pages go: the output path without its last component;
// empty for a bare file name (the working directory), "." when the output
// path is empty or a root.
std::filesystem::path trace_directory(std::string_view output);

// The file name of the page of the trace at `index` whose traced path is
// `path`: "{stem}_trace_{slug}.html", where the slug is `path` with every
// character that is neither Alphabetic nor numeric (Nd, Nl, No) replaced by
// one '_' and the '_' at both ends trimmed; "{stem}_trace_{index}.html" when
// the slug is empty. Two paths can give one name (a/b.py and a_b.py).
std::string trace_page_filename(std::string_view stem, size_t index, std::string_view path);

// The page names of all traces, in order: `trace_page_filename` of each,
// except that a name an earlier trace already took gets "_{index}" added
// before ".html" (again until it is free), so no page overwrites another.
// The main page's links and the files written both come from here.
std::vector<std::string> trace_page_names(std::string_view stem,
                                          const std::vector<JsonTrace>& traced);

}  // namespace gyx::report
