/*
 * Renders the human-readable report in two parts: the cycle listing, which is streamed through a
 * caller-supplied sink, and the trace section, which is written to the console. The listing writes
 * its head first, then hands each cycle index and a CycleEdges to render_cycles_in_order, passing
 * every returned string to the sink. Cycles are grouped under a header for each run of adjacent
 * cycles that share the same package list. The trace section lists impacts through
 * TraceBuilder::for_each_trace_file, using text pieces built by human_pieces.
 */
#include "main/human_report.h"

#include <fmt/format.h>

#include "output/cycle_order.h"
#include "util/console.h"
#include "util/message_text.h"

namespace gyx {
namespace {

// Gives the plural suffix: empty only for exactly one, so zero also reads as "0 cycles".
const char* plural(size_t n) {
  return n == 1 ? "" : "s";
}

// The header depends on how many packages the run has: none gives root-level, one gives that
// package, and several give a joined cross-package list.
std::string group_header(const std::vector<std::string>& packages, size_t count) {
  if (packages.empty()) return fmt::format("\n(root-level) ({} cycle{})\n", count, plural(count));
  if (packages.size() == 1) {
    return fmt::format("\npackage: {} ({} cycle{})\n", message_text(packages[0]), count,
                       plural(count));
  }
  return fmt::format("\n(cross-package: {}) ({} cycle{})\n", join_message_texts(packages, ", "),
                     count, plural(count));
}

}  // namespace

void write_human_cycle_listing(const HumanReportInput& in,
                               const std::function<void(std::string_view)>& sink) {
  std::string head = fmt::format("\n--- dependency cycles ({}) ---\n", in.ordered.size());
  if (in.list_ignored)
    head += fmt::format("({} cycles suppressed by ignore list)\n", in.list_ignored);
  if (in.dir_ignored) head += fmt::format("({} cycles ignored by ignore-dirs)\n", in.dir_ignored);
  if (in.package) head += "(filtered to intra-package cycles)\n";
  sink(head);

  std::span<const OrderedCycle> ordered = in.ordered;
  render_cycles_in_order(
      ordered, in.edges,
      [&](size_t i, CycleEdges& cycle_edges) {
        const OrderedCycle& cycle = ordered[i];
        std::string out;
        // A header appears only where the package list changes from the previous cycle. The
        // lookahead counts how many adjacent cycles share it: for packages A, A, B, i=0 writes "A
        // (2 cycles)", i=1 writes nothing, and i=2 writes "B (1 cycle)". Equal lists that are not
        // adjacent get separate headers.
        if (i == 0 || cycle.packages != ordered[i - 1].packages) {
          size_t run = 1;
          while (i + run < ordered.size() && ordered[i + run].packages == cycle.packages) ++run;
          out += group_header(cycle.packages, run);
        }
        std::span<const std::string> members = cycle.files;
        out += fmt::format("\ncycle {} ({} files)\n", i + 1, members.size());
        // set_cycle must come first, because member_import_lines takes k as a position in this
        // member list.
        cycle_edges.set_cycle(members);
        for (size_t k = 0; k < members.size(); ++k) {
          const std::string& file = members[k];
          std::vector<uint32_t> lines = cycle_edges.member_import_lines(k);
          // No lines gives the bare path, one line uses the singular wording, and more lines are
          // joined with commas.
          if (lines.empty()) {
            out += fmt::format("  {}\n", message_text(file));
          } else if (lines.size() == 1) {
            out += fmt::format("  {} (import at line {})\n", message_text(file), lines[0]);
          } else {
            out += fmt::format("  {} (imports at lines {})\n", message_text(file),
                               fmt::join(lines, ", "));
          }
        }
        return out;
      },
      [&](const std::string& text) { sink(text); });
}

namespace {

std::string impacts_header(size_t count) {
  return fmt::format("    impacted by {} cycle{}:\n", count, plural(count));
}

std::string impact_lines(std::span<const JsonImpactEntry> impacts) {
  std::string out;
  for (const JsonImpactEntry& impact : impacts) {
    // Member entries show only the cycle index. Other entries show each hop as "from:lines -> "
    // and end at the entry file.
    if (impact.relationship == "member") {
      out += fmt::format("      cycle {} (member)\n", impact.cycle_index);
      continue;
    }
    std::string chain;
    for (const JsonBranchHop& hop : impact.path)
      chain += fmt::format("{}:{} -> ", message_text(hop.from), fmt::join(hop.lines, ","));
    out += fmt::format("      cycle {} (reachable via {}{})\n", impact.cycle_index, chain,
                       message_text(impact.entry));
  }
  return out;
}

// Pieces of a traced file's text: `head` makes all that comes before the
// impact lines.
TraceBuilder::TextPieces human_pieces(std::function<std::string(std::string_view, size_t)> head) {
  // The second piece ignores its flag, and the third always returns an empty string, so nothing
  // follows a file's impact lines.
  return {std::move(head),
          [](std::span<const JsonImpactEntry> impacts, bool) { return impact_lines(impacts); },
          [](std::string_view, size_t) { return std::string(); }};
}

}  // namespace

void print_trace_section(const TraceBuilder& builder, const TracePlan& plan) {
  console::out("\n--- cycle impact ---\n");
  for (const PlannedTrace& trace : plan.traced) {
    // Any kind other than "directory" is printed as a single-file trace.
    if (trace.kind == "directory") {
      // Only the impacted files are listed, and the header counts them first.
      std::vector<std::string> impacted;
      for (const std::string& file : trace.files) {
        if (builder.impacted(file)) impacted.push_back(file);
      }
      console::out(fmt::format("\ntrace: {} (directory, {} of {} files impacted)\n",
                               message_text(trace.path), impacted.size(), trace.files.size()));
      // for_each_trace_file is still called when the list is empty.
      if (impacted.empty()) console::out("  no cycles impact this path\n");
      builder.for_each_trace_file(impacted, human_pieces([](std::string_view path, size_t count) {
                                    return fmt::format("  {}:\n", message_text(path)) +
                                           impacts_header(count);
                                  }),
                                  [](const std::string& text, bool) { console::out(text); });
    } else {
      console::out(fmt::format("\ntrace: {} (file)\n", message_text(trace.path)));
      builder.for_each_trace_file(trace.files, human_pieces([](std::string_view, size_t count) {
                                    // A file with zero impacts gets a fixed line instead of the
                                    // count header.
                                    return count == 0 ? std::string("  not impacted by any cycle\n")
                                                      : impacts_header(count);
                                  }),
                                  [](const std::string& text, bool) { console::out(text); });
    }
  }
  // Unknown paths are listed once, after every trace.
  if (!plan.unknown_paths.empty()) {
    console::out(
        fmt::format("\n(unknown paths: {})\n", join_message_texts(plan.unknown_paths, ", ")));
  }
}

}  // namespace gyx
