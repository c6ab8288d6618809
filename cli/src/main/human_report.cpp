#include "main/human_report.h"

#include <fmt/format.h>

#include "main/console.h"
#include "output/cycle_order.h"
#include "util/message_text.h"

namespace gyx {
namespace {

const char* plural(size_t n) { return n == 1 ? "" : "s"; }

std::string join_lines(const std::vector<uint32_t>& lines, const char* separator) {
  std::string out;
  for (uint32_t line : lines) {
    if (!out.empty()) out += separator;
    out += std::to_string(line);
  }
  return out;
}

std::string group_header(const std::vector<std::string>& packages, size_t count) {
  if (packages.empty()) return fmt::format("\n(root-level) ({} cycle{})\n", count, plural(count));
  if (packages.size() == 1) {
    return fmt::format("\npackage: {} ({} cycle{})\n", message_text(packages[0]), count, plural(count));
  }
  std::string names;
  for (const std::string& name : packages) names += (names.empty() ? "" : ", ") + message_text(name);
  return fmt::format("\n(cross-package: {}) ({} cycle{})\n", names, count, plural(count));
}

}  // namespace

std::string human_cycle_listing(const HumanReportInput& in) {
  std::string out = fmt::format("\n--- dependency cycles ({}) ---\n", in.final_cycles.size());
  if (in.list_ignored) out += fmt::format("({} cycles suppressed by ignore list)\n", in.list_ignored);
  if (in.dir_ignored) out += fmt::format("({} cycles ignored by ignore-dirs)\n", in.dir_ignored);
  if (in.package) out += "(filtered to intra-package cycles)\n";

  std::vector<OrderedCycle> ordered = order_cycles(in.final_cycles, in.source_roots);
  for (size_t i = 0; i < ordered.size(); ++i) {
    const OrderedCycle& cycle = ordered[i];
    if (i == 0 || cycle.packages != ordered[i - 1].packages) {
      size_t run = 1;
      while (i + run < ordered.size() && ordered[i + run].packages == cycle.packages) ++run;
      out += group_header(cycle.packages, run);
    }
    std::span<const std::string> members = cycle.files;
    out += fmt::format("\ncycle {} ({} files)\n", i + 1, members.size());
    for (const std::string& file : members) {
      std::vector<uint32_t> lines = collect_import_lines(file, members, in.edges);
      if (lines.empty()) {
        out += fmt::format("  {}\n", message_text(file));
      } else if (lines.size() == 1) {
        out += fmt::format("  {} (import at line {})\n", message_text(file), lines[0]);
      } else {
        out += fmt::format("  {} (imports at lines {})\n", message_text(file), join_lines(lines, ", "));
      }
    }
  }
  return out;
}

std::string file_impacts_text(const std::vector<JsonImpactEntry>& impacts) {
  std::string out = fmt::format("    impacted by {} cycle{}:\n", impacts.size(), plural(impacts.size()));
  for (const JsonImpactEntry& impact : impacts) {
    if (impact.relationship == "member") {
      out += fmt::format("      cycle {} (member)\n", impact.cycle_index);
      continue;
    }
    std::string chain;
    for (const JsonBranchHop& hop : impact.path) chain += fmt::format("{}:{} -> ", message_text(hop.from), join_lines(hop.lines, ","));
    out += fmt::format("      cycle {} (reachable via {}{})\n", impact.cycle_index, chain, message_text(impact.entry));
  }
  return out;
}

void print_file_impacts(const std::vector<JsonImpactEntry>& impacts) { console::out(file_impacts_text(impacts)); }

void print_trace_section(const TraceOutcome& outcome) {
  console::out("\n--- cycle impact ---\n");
  for (const JsonTrace& trace : outcome.traced) {
    if (trace.kind == "directory") {
      size_t impacted = 0;
      for (const JsonTraceFile& file : trace.files) impacted += !file.impacts.empty();
      console::out(fmt::format("\ntrace: {} (directory, {} of {} files impacted)\n", message_text(trace.path), impacted,
                               trace.files.size()));
      if (impacted == 0) console::out("  no cycles impact this path\n");
      for (const JsonTraceFile& file : trace.files) {
        if (file.impacts.empty()) continue;
        console::out(fmt::format("  {}:\n", message_text(file.path)));
        print_file_impacts(file.impacts);
      }
    } else {
      console::out(fmt::format("\ntrace: {} (file)\n", message_text(trace.path)));
      for (const JsonTraceFile& file : trace.files) {
        if (file.impacts.empty()) {
          console::out("  not impacted by any cycle\n");
        } else {
          print_file_impacts(file.impacts);
        }
      }
    }
  }
  if (!outcome.unknown_paths.empty()) {
    std::string values;
    for (const std::string& v : outcome.unknown_paths) values += (values.empty() ? "" : ", ") + message_text(v);
    console::out(fmt::format("\n(unknown paths: {})\n", values));
  }
}

bool any_impact(const TraceOutcome& outcome) {
  for (const JsonTrace& trace : outcome.traced) {
    for (const JsonTraceFile& file : trace.files) {
      if (!file.impacts.empty()) return true;
    }
  }
  return false;
}

}  // namespace gyx
