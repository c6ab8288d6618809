/*
 * Runs the report subcommand. It reads and parses the JSON report, checks the rules the pages
 * depend on, then works out the project root, the figures and the page names, and writes the main
 * page followed by one page per traced path. Every failure goes through fail, which prints the
 * message and ends the process, so each step can rely on all earlier ones having succeeded. The
 * date, stem and trace page names are computed once, so the main page's links and the files
 * written agree.
 */
#include "report/run.h"

#include <fmt/format.h>

#include "output/json_reader.h"
#include "report/local_date.h"
#include "report/main_page.h"
#include "report/page_names.h"
#include "report/report_stats.h"
#include "report/trace_page.h"
#include "util/console.h"
#include "util/message_text.h"
#include "util/text_file.h"

namespace gyx::report {
namespace {

// Progress lines go to standard error through console::err.
void tell(std::string_view line) {
  console::err(line);
}

// The report generator ends the process itself on failure.
[[noreturn]] void fail(std::string_view message) {
  console::error(fmt::format("{}\n", message));
  console::exit(1);
}

// Fails with the first broken rule among those the pages rely on.
Status<std::string> check_report(const JsonReport& report) {
  // The checks run in order and stop at the first failure, so a wrong version is reported before
  // any count mismatch.
  if (report.version != kJsonReportVersion) {
    return failure(fmt::format(
        "unsupported report version: {} (expected 2; regenerate with gyx 0.6.0)", report.version));
  }
  if (report.summary.cycles_reported != report.cycles.size()) {
    return failure(
        fmt::format("invalid report summary: cycles_reported={} but cycles array has {} entries",
                    report.summary.cycles_reported, report.cycles.size()));
  }
  // Indexes must run 1, 2, 3, … in array order, with cycle k at position k-1. The list [1, 3]
  // fails at k = 2 with "expected 2 but found 3".
  for (size_t k = 1; k <= report.cycles.size(); ++k) {
    const JsonCycle& cycle = report.cycles[k - 1];
    if (cycle.index != k) {
      return failure(fmt::format("invalid cycle index: expected {} but found {}", k, cycle.index));
    }
    // A size that differs from the number of files fails here, so the pages may use either one.
    if (cycle.size != cycle.files.size()) {
      return failure(
          fmt::format("invalid cycle size for cycle {}: size={} but files array has {} entries",
                      cycle.index, cycle.size, cycle.files.size()));
    }
  }
  return {};
}

std::optional<std::filesystem::path> project_root(const std::optional<std::string>& root,
                                                  ConfigFinder find_config) {
  // An explicit root is used as given, without checking that it exists; SourceLines later treats a
  // root that does not resolve as no root.
  if (root) return std::filesystem::path(*root);
  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  // Without a working directory no configuration can be searched for, so no lines are quoted.
  if (ec) return std::nullopt;
  auto config = find_config(cwd);
  if (!config) return std::nullopt;
  // The project root is the directory that holds the configuration file.
  return config->parent_path();
}

void write_page(const std::string& path, std::string_view text) {
  Status<std::string> written = write_text_file(path, text);
  if (!written.ok())
    fail(fmt::format("failed to write {}: {}", message_text(path), written.error()));
}

}  // namespace

void run(const std::string& input, const std::string& output,
         const std::optional<std::string>& root, ConfigFinder find_config) {
  // The report is a file the user names: a pipe (`gyx report <(...)`) is
  // read as a file is, within the same size bound.
  Result<std::string, std::string> read = read_text_file(input, kMaxTextFileBytes, FileKinds::Any);
  if (!read.ok()) fail(fmt::format("failed to read {}: {}", message_text(input), read.error()));
  std::string text = std::move(read).value();
  Result<JsonReport, std::string> report = read_json_report(text);
  if (!report.ok())
    fail(fmt::format("failed to parse JSON report: {}", message_text(report.error())));
  // Releasing the raw text before the pages are built leaves only the parsed records in memory.
  text = std::string();  // the records hold all that is needed
  if (Status<std::string> valid = check_report(*report); !valid.ok()) fail(valid.error());

  std::optional<std::filesystem::path> sources = project_root(root, find_config);
  ReportStats stats = ReportStats::from_report(*report);
  std::string page_stem = stem(output);
  std::string link = report_link(output);
  std::filesystem::path directory = trace_directory(output);
  // One date for every page of the run.
  std::string date = local_date_text();

  // The main page goes first, and the trace pages follow in the order of report->traced.
  write_page(output, generate_html(*report, stats, sources, page_stem, date));
  tell(fmt::format("report written to {}\n", message_text(output)));

  IndexToSize sizes = index_to_size(*report);
  // names[i] belongs to traced[i]. These names come from trace_page_names with the same stem the
  // main page was given, so its links point at the files written here.
  std::vector<std::string> names = trace_page_names(page_stem, report->traced);
  for (size_t i = 0; i < report->traced.size(); ++i) {
    // directory is empty for a bare output name, and then the path is just the file name in the
    // working directory.
    std::string path = (directory / names[i]).string();
    write_page(path, trace_page(report->traced[i], date, link, sizes));
    tell(fmt::format("trace report written to {}\n", message_text(path)));
  }
}

}  // namespace gyx::report
