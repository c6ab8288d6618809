/*
 * Builds the HTML page of one traced path from a JsonTrace. figures_of makes one pass to count
 * impacted files and distinct cycles, then a second to pick the rows and tally each cycle's member
 * and reacher rows. write_trace_page_body chooses sections from those figures, and write_file_list
 * embeds the impacted rows as a script array that kTracePageScript renders. Every writer appends
 * to one string that trace_page reserves and wraps with head and foot. Paths and the main page's
 * name are escaped as markup or as script strings, depending on where they land.
 */
#include "report/trace_page.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "report/html_escape.h"
#include "report/trace_page_assets.h"

namespace gyx::report {
namespace {

// Only a reservation to cut reallocations; a page may grow past it.
constexpr size_t kPageCapacity = 16384;
// Relationship values compared with JsonImpactEntry::relationship. Any other value counts as
// neither member nor reacher.
constexpr std::string_view kMember = "member";
constexpr std::string_view kReachable = "reachable";
// Shown in a count cell instead of a 0.
constexpr std::string_view kDash = "<span style=\"color:#ccc\">—</span>";

template <typename... Args>
void put(std::string& page, fmt::format_string<Args...> format, Args&&... args) {
  fmt::format_to(std::back_inserter(page), format, std::forward<Args>(args)...);
}

// True when at least one impact of the file carries this relationship.
bool has_relationship(const JsonTraceFile& file, std::string_view relationship) {
  return std::any_of(file.impacts.begin(), file.impacts.end(), [&](const JsonImpactEntry& impact) {
    return impact.relationship == relationship;
  });
}

// How the rows of a trace involve one cycle.
struct CycleRow {
  // Filled in after the tally from index_to_size; 0 for a cycle whose size is unknown.
  uint64_t size = 0;
  uint64_t members = 0;   // rows that belong to the cycle
  uint64_t reachers = 0;  // rows that only lead into it
};

// Everything the body shows, derived from the trace.
struct TraceFigures {
  // Files with at least one impact. Each of them adds to at most one of in_cycle and
  // leads_into_cycle.
  uint64_t impacted = 0;
  uint64_t in_cycle = 0;
  uint64_t leads_into_cycle = 0;
  // Distinct cycle indexes over all impacts of impacted files.
  uint64_t cycles = 0;
  // Points into trace.files, so the trace must outlive these figures.
  std::vector<const JsonTraceFile*> rows;
  std::map<uint64_t, CycleRow> by_cycle;     // ascending cycle index
  std::map<uint64_t, uint64_t> size_groups;  // SCC size -> cycles of the rows
};

uint64_t size_of(const IndexToSize& index_to_size, uint64_t index) {
  auto it = index_to_size.find(index);
  return it == index_to_size.end() ? 0 : it->second;
}

// Makes two passes over trace.files: first the page-wide counts, then the rows and the per-cycle
// tallies. Sizes are looked up last, once every cycle of the rows is known.
TraceFigures figures_of(const JsonTrace& trace, const IndexToSize& index_to_size) {
  TraceFigures f;
  std::set<uint64_t> cycles;
  for (const JsonTraceFile& file : trace.files) {
    if (file.impacts.empty()) continue;
    ++f.impacted;
    // Membership wins: a file that is a member of cycle 2 and reaches cycle 1 counts only as in
    // cycle.
    if (has_relationship(file, kMember)) {
      ++f.in_cycle;
    } else if (has_relationship(file, kReachable)) {
      ++f.leads_into_cycle;
    }
    // The set drops repeats, so two impacts on one cycle count it once.
    for (const JsonImpactEntry& impact : file.impacts) cycles.insert(impact.cycle_index);
  }
  f.cycles = cycles.size();

  // For a directory, only impacted files become rows. For a file or any other kind, every file is
  // a row, even one with no impacts. The page then gets a file list instead of the clean notice,
  // though write_data_array leaves those rows out.
  bool directory = trace.kind == "directory";
  for (const JsonTraceFile& file : trace.files) {
    if (directory && file.impacts.empty()) continue;
    f.rows.push_back(&file);
    // Per cycle: is this row a member, does it reach it.
    std::map<uint64_t, std::pair<bool, bool>> involvement;
    for (const JsonImpactEntry& impact : file.impacts) {
      auto& [member, reaches] = involvement[impact.cycle_index];
      member = member || impact.relationship == kMember;
      reaches = reaches || impact.relationship == kReachable;
    }
    for (const auto& [index, how] : involvement) {
      CycleRow& row = f.by_cycle[index];
      // A relationship that is neither member nor reachable still creates the cycle's entry, with
      // both counts at 0. "other" on cycle 4 gives a By cycle row of size 3 and total 0.
      if (how.first) {
        ++row.members;
      } else if (how.second) {
        ++row.reachers;
      }
    }
  }
  for (auto& [index, row] : f.by_cycle) {
    row.size = size_of(index_to_size, index);
    // Counts cycles per size. Cycles 1 and 2 of size 2, 3 of size 4, and 5 unknown give {0: 1, 2:
    // 2, 4: 1}.
    ++f.size_groups[row.size];
  }
  return f;
}

// Writes the stat strip. The label is "Cycle" only for exactly 1; 0 and 2 read "Cycles". Scanned,
// shown for directories only, counts every file, impacted or not. The two relationship figures
// appear only when nonzero.
void write_stats(std::string& page, const JsonTrace& trace, const TraceFigures& f) {
  page += "    <div class=\"stats\">\n";
  put(page,
      "        <div class=\"stat\"><span class=\"stat-value\">{}</span><span "
      "class=\"stat-label\">Cycle{}</span></div>\n",
      f.cycles, f.cycles == 1 ? "" : "s");
  put(page,
      "        <div class=\"stat\"><span class=\"stat-value\">{}</span><span "
      "class=\"stat-label\">Impacted</span></div>\n",
      f.impacted);
  if (trace.kind == "directory") {
    put(page,
        "        <div class=\"stat\"><span class=\"stat-value\">{}</span><span "
        "class=\"stat-label\">Scanned</span></div>\n",
        trace.files.size());
  }
  if (f.in_cycle > 0) {
    put(page,
        "        <div class=\"stat stat-member\"><span class=\"stat-value\">{}</span><span "
        "class=\"stat-label\">In "
        "cycle</span></div>\n",
        f.in_cycle);
  }
  if (f.leads_into_cycle > 0) {
    put(page,
        "        <div class=\"stat stat-reachable\"><span class=\"stat-value\">{}</span><span "
        "class=\"stat-label\">Leads into cycle</span></div>\n",
        f.leads_into_cycle);
  }
  page += "    </div>\n";
}

// Each row links to `link`#cycle-N on the main page, so `link` must already be HTML-escaped. Total
// is members plus reachers, which is 0 for a cycle reached only through other relationships.
void write_by_cycle(std::string& page, const TraceFigures& f, std::string_view link) {
  page +=
      "    <p class=\"section-label\">By cycle</p>\n"
      "    <table class=\"dist-table\" id=\"dist-by-cycle\">\n"
      "        <thead><tr><th data-sort=\"num\">Cycle</th><th data-sort=\"num\" class=\"num\">SCC "
      "size</th><th "
      "data-sort=\"num\" class=\"num\" title=\"Files that are part of this cycle\">In "
      "cycle</th><th "
      "data-sort=\"num\" class=\"num\" title=\"Files whose import chain leads into this "
      "cycle\">Leads into "
      "cycle</th><th data-sort=\"num\" class=\"num\">Total</th></tr></thead>\n"
      "        <tbody>\n";
  for (const auto& [index, row] : f.by_cycle) {
    std::string members = row.members > 0
                              ? fmt::format("<span class=\"dist-members\">{}</span>", row.members)
                              : std::string(kDash);
    std::string reachers =
        row.reachers > 0 ? fmt::format("<span class=\"dist-reachable\">{}</span>", row.reachers)
                         : std::string(kDash);
    put(page,
        "            <tr><td><a href=\"{}#cycle-{}\" class=\"cycle-ref\">cycle {}</a></td><td "
        "class=\"dist-num\">{}</td><td class=\"dist-num\">{}</td><td class=\"dist-num\">{}</td><td "
        "class=\"dist-num\">{}</td></tr>\n",
        link, index, index, row.size, members, reachers, row.members + row.reachers);
  }
  page += "        </tbody>\n    </table>\n";
}

void write_size_groups(std::string& page, const TraceFigures& f) {
  page +=
      "    <p class=\"section-label\">SCC size distribution</p>\n"
      "    <table class=\"dist-table\" id=\"dist-by-size\">\n"
      "        <thead><tr><th data-sort=\"num\">SCC size (files in cycle)</th><th "
      "data-sort=\"num\" "
      "class=\"num\">Cycles</th><th class=\"dist-bar-cell\"></th></tr></thead>\n"
      "        <tbody>\n";
  // size_groups holds no zero counts, since each entry was incremented at least once, so `largest`
  // is at least 1 here and the division below is defined.
  uint64_t largest = 0;
  for (const auto& [size, cycles] : f.size_groups) largest = std::max(largest, cycles);
  for (const auto& [size, cycles] : f.size_groups) {
    // The cast truncates: 29 cycles against a largest of 100 computes just under 29 in double
    // arithmetic, so the bar is 28% wide.
    auto width =
        static_cast<uint64_t>(static_cast<double>(cycles) / static_cast<double>(largest) * 100.0);
    put(page,
        "            <tr><td>{}</td><td class=\"dist-num\">{}</td><td class=\"dist-bar-cell\"><div "
        "class=\"dist-bar-track\"><div class=\"dist-bar-fill\" "
        "style=\"width:{}%\"></div></div></td></tr>\n",
        size, cycles, width);
  }
  page += "        </tbody>\n    </table>\n";
}

// Appends the script array of the impacted rows:
// [file, "m" or "r", from lines, cycle indexes, largest SCC size].
void write_data_array(std::string& page, const TraceFigures& f, const IndexToSize& index_to_size) {
  page += '[';
  bool first = true;
  for (const JsonTraceFile* file : f.rows) {
    if (file->impacts.empty()) continue;
    if (!first) page += ',';
    first = false;
    // The sets sort and dedupe: reach(1, {4, 2}) writes lines "2,4".
    std::set<uint32_t> lines;
    std::set<uint64_t> cycles;
    uint64_t scc = 0;
    for (const JsonImpactEntry& impact : file->impacts) {
      lines.insert(impact.from_lines.begin(), impact.from_lines.end());
      cycles.insert(impact.cycle_index);
      auto it = index_to_size.find(impact.cycle_index);
      // The largest known size wins. Unknown cycles add nothing, so a row whose cycles are all
      // unknown gets 0.
      if (it != index_to_size.end()) scc = std::max(scc, it->second);
    }
    page += "[\"";
    // The path sits inside a double-quoted script string, so it gets script escaping, not HTML
    // escaping.
    append_script_string(page, file->path);
    // "m" if the file is a member of any cycle, else "r", even when its only relationship is
    // another value.
    put(page, "\",\"{}\",\"{}\",\"{}\",{}]", has_relationship(*file, kMember) ? "m" : "r",
        fmt::join(lines, ","), fmt::join(cycles, ","), scc);
  }
  page += ']';
}

// Takes the unescaped link target because here it lands in a script string, where
// append_script_string escapes it.
void write_file_list(std::string& page, const TraceFigures& f, std::string_view link,
                     const IndexToSize& index_to_size) {
  page +=
      "    <p class=\"section-label\">Files</p>\n"
      "    <div id=\"vlist-wrap\">\n"
      "        <div class=\"vlist-toolbar\"><input id=\"vlist-search\" type=\"text\" "
      "placeholder=\"Filter files…\" "
      "class=\"vlist-search-input\"><span id=\"vlist-count\" class=\"vlist-count\"></span></div>\n"
      "        <table class=\"impact-table\" id=\"vlist-table\">\n"
      "            <thead><tr><th data-sort=\"str\" data-col=\"0\">File</th><th data-sort=\"num\" "
      "data-col=\"2\" "
      "class=\"num\">Import lines</th><th data-sort=\"num\" data-col=\"3\" "
      "class=\"num\">Cycles</th><th "
      "data-sort=\"num\" data-col=\"4\" class=\"num\">Max SCC</th></tr></thead>\n"
      "        </table>\n"
      "        <div id=\"vlist-sentinel\"></div>\n"
      "    </div>\n"
      "    <script>\n"
      "    (function(){\n"
      "    var ALL=";
  write_data_array(page, f, index_to_size);
  // Declares the state that kTracePageScript reads and updates: the filtered view, sort column and
  // direction, pages shown, PAGE rows per page and the main page's address.
  page += ";\n    var filtered=ALL, sortCol=null, sortAsc=true, page=0, PAGE=50, report=\"";
  append_script_string(page, link);
  page += "\";\n";
  page += kTracePageScript;
  page += "    })();\n    </script>\n";
}

}  // namespace

// emplace keeps the first cycle when two share an index.
IndexToSize index_to_size(const JsonReport& report) {
  IndexToSize sizes;
  sizes.reserve(report.cycles.size());
  for (const JsonCycle& cycle : report.cycles) sizes.emplace(cycle.index, cycle.size);
  return sizes;
}

void write_trace_page_body(std::string& page, const JsonTrace& trace, std::string_view report_link,
                           const IndexToSize& index_to_size) {
  TraceFigures f = figures_of(trace, index_to_size);
  // The link is the output file name, which may hold any character.
  std::string target = link_to_file(report_link);
  std::string link = html_escape(target);
  // Figures appear only when some file is impacted. The clean notice appears when there are no
  // rows: a directory with no impacted file, or a trace with no files.
  if (f.impacted > 0) write_stats(page, trace, f);
  if (f.rows.empty()) {
    page += "    <div class=\"clean-notice\">No cycles impact this path.</div>\n";
    return;
  }
  // Each table appears only when it would have at least two rows.
  if (f.by_cycle.size() >= 2) write_by_cycle(page, f, link);
  if (f.size_groups.size() >= 2) write_size_groups(page, f);
  write_file_list(page, f, target, index_to_size);
}

std::string trace_page(const JsonTrace& trace, std::string_view date, std::string_view report_link,
                       const IndexToSize& index_to_size) {
  std::string page;
  // One reservation up front, since every writer below appends to this same string.
  page.reserve(kPageCapacity);
  page +=
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "    <meta charset=\"utf-8\">\n"
      "    <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "    <title>";
  // The fixed title prefix goes through the same escaping as the path.
  append_html_escaped(page, "Gyrix — ");
  append_html_escaped(page, trace.path);
  page += "</title>\n";
  page += "    <style>\n";
  page += kTracePageStyle;
  page += "    </style>\n";
  page += "</head>\n<body>\n    <h1>";
  append_html_escaped(page, trace.path);
  page += "</h1>\n    <div class=\"subtitle\"><span>Generated on ";
  append_html_escaped(page, date);
  page += "</span><a href=\"";
  // Encoded as a link and then HTML-escaped, the same as the links in the body.
  append_html_escaped(page, link_to_file(report_link));
  page += "\" class=\"back-link\">← back to report</a></div>\n";
  write_trace_page_body(page, trace, report_link, index_to_size);
  page += "</body>\n</html>\n";
  return page;
}

}  // namespace gyx::report
