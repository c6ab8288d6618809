/*
 * Builds the main report page as one string: generate_html calls a fixed sequence of write_
 * functions on a single Page, each appending one section, so the call order is the document order.
 * Page wraps a string with three appenders: raw for markup written here, esc for report or source
 * text, and put for fmt formatting, whose arguments go in unescaped. The cyclic-files and impact
 * sections are written under the same emptiness tests that decide their table-of-contents links.
 * The inline script appended last relies on the ids and classes these functions write.
 */
#include "report/main_page.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include <fmt/format.h>

#include "report/html_escape.h"
#include "report/main_page_assets.h"
#include "report/page_names.h"
#include "report/source_lines.h"

namespace gyx::report {
namespace {

// Initial reservation for the page text, so a page of up to this size is built without
// reallocating; a longer page simply grows past it.
constexpr size_t kPageCapacity = 32768;

// The page under construction.
class Page {
 public:
  Page() { text_.reserve(kPageCapacity); }

  // Appends raw text.
  Page& raw(std::string_view s) {
    text_ += s;
    return *this;
  }
  // Appends `s` escaped.
  Page& esc(std::string_view s) {
    append_html_escaped(text_, s);
    return *this;
  }
  // Formats straight into the page text with no escaping, so callers pass numbers, fixed labels,
  // or text already run through html_escape.
  template <typename... Args>
  Page& put(fmt::format_string<Args...> format, Args&&... args) {
    fmt::format_to(std::back_inserter(text_), format, std::forward<Args>(args)...);
    return *this;
  }
  // Moves the text out, so the Page is spent afterwards; generate_html calls it once, as its last
  // step.
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

// Opens the document: the head with the inline style sheet, then the body with the top anchor that
// every back-top link targets, the title and the date line. Only the date is escaped.
void write_head(Page& page, std::string_view date) {
  page.raw(
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "    <meta charset=\"utf-8\">\n"
      "    <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "    <title>Gyrix - Circular Import Report</title>\n");
  page.raw("    <style>\n").raw(kMainPageStyle).raw("    </style>\n");
  page.raw(
      "</head>\n"
      "<body>\n"
      "    <span id=\"top\"></span>\n"
      "    <h1>Circular Import Report</h1>\n");
  page.raw("    <p class=\"date\">Generated on ").esc(date).raw("</p>\n");
}

// Links every section. Package Frequency and Cycle Sizes are linked only when their stats are
// non-empty. Known Cyclic Files and Cycle Impact are linked only under the report.cyclic_files and
// report.traced tests that generate_html uses to decide whether to write them.
void write_toc(Page& page, const JsonReport& report, const ReportStats& stats) {
  page.raw(
      "    <nav class=\"toc\">\n"
      "        <div class=\"toc-title\">Jump to</div>\n"
      "        <ul class=\"toc-list\">\n"
      "            <li><a href=\"#summary\">Summary</a></li>\n");
  if (!stats.package_counts.empty()) {
    page.raw("            <li><a href=\"#pkg-freq\">Package Frequency</a></li>\n");
  }
  if (!stats.size_distribution.empty()) {
    page.raw("            <li><a href=\"#size-dist\">Cycle Sizes</a></li>\n");
  }
  page.raw("            <li><a href=\"#all-cycles\">All Cycles</a></li>\n");
  if (!report.cyclic_files.empty()) {
    page.raw("            <li><a href=\"#cyclic-files\">Known Cyclic Files</a></li>\n");
  }
  if (!report.traced.empty()) {
    page.raw("            <li><a href=\"#cycle-impact\">Cycle Impact</a></li>\n");
  }
  page.raw(
      "        </ul>\n"
      "    </nav>\n");
}

void write_cards(Page& page, const ReportStats& stats) {
  page.raw(
      "    <span id=\"summary\" class=\"section-anchor\"></span>\n\n    <div class=\"cards\">\n");
  // Value and label pairs in display order; the labels are fixed text, so put may insert them
  // unescaped.
  const std::pair<uint64_t, std::string_view> cards[] = {
      {stats.cycles_detected, "Cycles Detected"},
      {stats.cycles_suppressed, "Cycles Suppressed"},
      {stats.files_involved, "Files Involved"},
  };
  for (const auto& [value, label] : cards) {
    page.put(
        "        <div class=\"card\"><div class=\"card-value\">{}</div><div "
        "class=\"card-label\">{}</div></div>\n",
        value, label);
  }
  page.raw("    </div>\n");
}

// One row of a bar table; `label` is already HTML.
void write_bar_row(Page& page, std::string_view label, uint64_t count, uint64_t largest) {
  // label is inserted as given, so callers escape package names first, while a size formatted from
  // an integer needs nothing. Example: count 3 with largest 4 gives a bar of width 75.0%.
  page.put(
      "        <tr><td>{}</td><td>{}</td><td class=\"bar-cell\"><div class=\"bar\" style=\"width: "
      "{}%\"></div></td></tr>\n",
      label, count, bar_width(count, largest));
}

// Largest .second over a list of pairs, or 0 when it is empty; it is the 100% mark for bar_width.
// For an empty list the row loop does not run, so that 0 is not passed on.
template <typename Entry>
uint64_t largest_count(const std::vector<Entry>& entries) {
  uint64_t largest = 0;
  for (const auto& entry : entries) largest = std::max<uint64_t>(largest, entry.second);
  return largest;
}

// Writes both tables and their anchors even when a list is empty, which leaves just the header
// row; only their table-of-contents links depend on emptiness.
void write_bar_tables(Page& page, const ReportStats& stats) {
  page.raw(
      "    <span id=\"pkg-freq\" class=\"section-anchor\"></span>\n"
      "\n"
      "    <h2>Package Frequency</h2>\n"
      "    <table class=\"sortable\">\n"
      "        <tr><th class=\"sortable\">Package</th><th class=\"sortable\" "
      "data-sort-type=\"number\">Cycles</th><th class=\"bar-cell\"></th></tr>\n");
  uint64_t largest = largest_count(stats.package_counts);
  for (const auto& [name, count] : stats.package_counts) {
    write_bar_row(page, html_escape(name), count, largest);
  }
  page.raw("    </table>\n");

  page.raw(
      "    <span id=\"size-dist\" class=\"section-anchor\"></span>\n"
      "\n"
      "    <h2>Cycle Size Distribution</h2>\n"
      "    <table class=\"sortable\">\n"
      "        <tr><th class=\"sortable\" data-sort-type=\"number\">Cycle Size (files)</th><th "
      "class=\"sortable\" data-sort-type=\"number\">Count</th><th class=\"bar-cell\"></th></tr>\n");
  // Recomputed for the second table, since each table scales its bars to its own largest count.
  largest = largest_count(stats.size_distribution);
  for (const auto& [size, count] : stats.size_distribution) {
    write_bar_row(page, fmt::to_string(size), count, largest);
  }
  page.raw("    </table>\n");
}

// The summary row of one cycle: the id cycle-N, a data-packages attribute that the package filter
// script searches, package tags, the size, and the files with their import line numbers. A cycle
// with no packages shows kRootLevel in both the attribute and the tags, so the filter matches it
// by that text.
void write_cycle_row(Page& page, const JsonCycle& cycle) {
  page.put("        <tr id=\"cycle-{}\" data-packages=\"", cycle.index);
  if (cycle.packages.empty()) page.raw(kRootLevel);
  // Packages are joined by bare commas, each escaped inside the double-quoted attribute; packages
  // a and b give data-packages="a,b".
  for (size_t i = 0; i < cycle.packages.size(); ++i) {
    if (i > 0) page.raw(",");
    page.esc(cycle.packages[i]);
  }
  page.put("\" class=\"cycle-row\"><td>{}</td><td>", cycle.index);
  if (cycle.packages.empty()) page.raw("<span class=\"pkg-tag\">").raw(kRootLevel).raw("</span>");
  for (const std::string& package : cycle.packages) {
    page.raw("<span class=\"pkg-tag\">").esc(package).raw("</span>");
  }
  page.put("</td><td>{}</td><td class=\"files\">", cycle.size);
  for (size_t i = 0; i < cycle.files.size(); ++i) {
    const JsonCycleFile& file = cycle.files[i];
    if (i > 0) page.raw("<br>");
    page.esc(file.path);
    if (!file.import_lines.empty()) {
      page.put(" <span class=\"line-nums\">(L{})</span>", fmt::join(file.import_lines, ", L"));
    }
  }
  page.raw("</td></tr>\n");
}

// The hidden row that follows each cycle row. The script reaches it as the cycle row's next
// sibling to expand it and to move it during sorting, so it must come directly after that row.
// colspan 4 spans the cycles table's four columns. For every line of every outgoing edge of each
// file, it shows a quoted source line or the bare number, then an arrow and the target.
void write_detail_row(Page& page, const JsonCycle& cycle, SourceLines& sources) {
  page.raw(
      "        <tr class=\"cycle-detail\" style=\"display:none\"><td colspan=\"4\"><div "
      "class=\"diff-view\">\n");
  for (const JsonCycleFile& file : cycle.files) {
    page.raw("            <div class=\"diff-file\"><div class=\"diff-header\">")
        .esc(file.path)
        .raw("</div>\n");
    if (file.edges.empty()) {
      page.raw("                <div class=\"diff-empty\">no outgoing imports in cycle</div>\n");
    }
    for (const JsonEdge& edge : file.edges) {
      for (uint32_t line : edge.lines) {
        // When sources yields no text for this line, the fallback shows the number prefixed with L
        // and has no code span.
        if (auto snippet = sources.snippet(file.path, line)) {
          page.put(
              "                <div class=\"diff-line\"><span class=\"diff-lineno\">{}</span><span "
              "class=\"diff-code\">",
              line);
          page.esc(*snippet).raw("</span> <span class=\"diff-arrow\">&rarr;</span> ");
        } else {
          page.put(
              "                <div class=\"diff-line\"><span "
              "class=\"diff-lineno\">L{}</span><span "
              "class=\"diff-arrow\">&rarr;</span> ",
              line);
        }
        // Both branches leave the diff-line div open; this writes the escaped target and closes
        // it.
        page.esc(edge.to).raw("</div>\n");
      }
    }
    page.raw("            </div>\n");
  }
  page.raw("        </div></td></tr>\n");
}

void write_cycles(Page& page, const JsonReport& report,
                  const std::optional<std::filesystem::path>& project_root) {
  page.raw(
      "    <span id=\"all-cycles\" class=\"section-anchor\"></span>\n"
      "\n"
      "    <h2>All Cycles</h2>\n"
      "    <div class=\"search-container\"><input type=\"text\" id=\"pkg-search\" "
      "class=\"search-input\" "
      "placeholder=\"Filter by package...\"><button id=\"pkg-search-clear\" "
      "class=\"search-clear\">&times;</button></div>\n"
      "    <div id=\"pkg-search-count\" class=\"search-count\"></div>\n"
      "    <table id=\"cycles-table\" class=\"sortable\">\n"
      "        <tr><th class=\"sortable\" data-sort-type=\"number\">#</th><th "
      "class=\"sortable\">Packages</th><th "
      "class=\"sortable\" data-sort-type=\"number\">Size</th><th "
      "class=\"sortable\">Files</th></tr>\n");
  // One SourceLines serves all cycles, so a file named by many cycles is still read at most once.
  SourceLines sources(project_root);
  for (const JsonCycle& cycle : report.cycles) {
    write_cycle_row(page, cycle);
    write_detail_row(page, cycle, sources);
  }
  page.raw("    </table>\n");
}

void write_cyclic_files(Page& page, const std::vector<std::string>& files) {
  page.raw(
      "    <span id=\"cyclic-files\" class=\"section-anchor\"></span>\n"
      "\n"
      "    <h2>Known Cyclic Files <a href=\"#top\" class=\"back-top\">↑ top</a></h2>\n");
  // Plural s for every count but 1: 0 files, 1 file, 2 files.
  page.put("    <p>{} file{} participating in a cycle</p>\n", files.size(),
           files.size() == 1 ? "" : "s");
  page.raw(
      "    <div class=\"search-container\"><input type=\"text\" id=\"cyclic-search\" "
      "class=\"search-input\" "
      "placeholder=\"Filter files…\"><button id=\"cyclic-search-clear\" "
      "class=\"search-clear\">&times;</button></div>\n"
      "    <div id=\"cyclic-search-count\" class=\"search-count\"></div>\n"
      "    <ul id=\"cyclic-files-list\" class=\"cyclic-list\">\n");
  for (const std::string& file : files)
    page.raw("        <li class=\"cyclic-file\">").esc(file).raw("</li>\n");
  page.raw("    </ul>\n");
}

// Predicate for count_if: a traced file counts as hit when it lists any impact.
bool impacted(const JsonTraceFile& file) {
  return !file.impacts.empty();
}

// One row per traced path, linking to its trace page. names is produced from the same traced list
// and indexed in step with it, so names[i] is the page of traced[i].
void write_impact_index(Page& page, const std::vector<JsonTrace>& traced, std::string_view stem) {
  page.raw(
      "    <span id=\"cycle-impact\" class=\"section-anchor\"></span>\n"
      "\n"
      "    <h2>Cycle Impact <a href=\"#top\" class=\"back-top\">↑ top</a></h2>\n"
      "    <table>\n"
      "        <tr><th>Path</th><th>Kind</th><th>Impact</th><th></th></tr>\n");
  std::vector<std::string> names = trace_page_names(stem, traced);
  for (size_t i = 0; i < traced.size(); ++i) {
    const JsonTrace& trace = traced[i];
    // The name comes from the output file name, which may hold any
    // character: encoded as a link, then escaped like every other text.
    std::string name = html_escape(link_to_file(names[i]));
    // name goes through put unescaped because it was escaped on the line above; trace.path and
    // trace.kind go through esc.
    page.put("        <tr class=\"impact-index-row\"><td><a href=\"{}\">", name).esc(trace.path);
    page.raw("</a></td><td>").esc(trace.kind).raw("</td><td>");
    size_t hit = std::count_if(trace.files.begin(), trace.files.end(), impacted);
    // A directory reports how many of its files are hit, for example 2 of 5 files impacted. Any
    // other kind gets a single impacted or not-impacted mark. Zero hits are greyed.
    if (trace.kind == "directory") {
      if (hit > 0) {
        page.put("{} of {} files impacted", hit, trace.files.size());
      } else {
        page.put("<span style=\"color:#888\">0 of {} files</span>", trace.files.size());
      }
    } else {
      page.raw(hit > 0 ? "impacted" : "<span style=\"color:#888\">not impacted</span>");
    }
    page.put("</td><td><a href=\"{}\" class=\"traces-link-sm\">details ↗</a></td></tr>\n", name);
  }
  page.raw("    </table>\n");
}

}  // namespace

// Example: count 1 with largest 3 gives 33.333…, printed as 33.3, and count 2 gives 66.7. Since
// count never exceeds the largest count it is compared with, the text is at most 100.0 and fits
// the buffer; n is the printed length.
std::string bar_width(uint64_t count, uint64_t largest) {
  double width = static_cast<double>(count) / static_cast<double>(largest) * 100.0;
  // printf rounds the exact binary value, ties to even.
  char text[32];
  int n = std::snprintf(text, sizeof text, "%.1f", width);
  return std::string(text, static_cast<size_t>(n));
}

// Sections are written in page order. The cards, bar tables and cycles are always written; the
// cyclic files and the impact index only when their lists are non-empty. The script is appended
// last, just before the closing body tag.
std::string generate_html(const JsonReport& report, const ReportStats& stats,
                          const std::optional<std::filesystem::path>& project_root,
                          std::string_view stem, std::string_view date) {
  Page page;
  write_head(page, date);
  write_toc(page, report, stats);
  write_cards(page, stats);
  write_bar_tables(page, stats);
  write_cycles(page, report, project_root);
  if (!report.cyclic_files.empty()) write_cyclic_files(page, report.cyclic_files);
  if (!report.traced.empty()) write_impact_index(page, report.traced, stem);
  page.raw("<script>\n").raw(kMainPageScript).raw("</script>\n</body>\n</html>\n");
  return page.take();
}

}  // namespace gyx::report
