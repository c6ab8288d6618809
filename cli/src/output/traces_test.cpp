/*
 * Tests `TraceBuilder` end to end. `make_project` builds a graph, import lines, SCCs and cycles
 * from plain lists, leaving out cycles under a prefix. `build_traces` runs `plan`, then
 * `for_each_trace_file` with JSON pieces, joins each file's pieces, and parses them back through
 * `read_json_report`. It also checks the result against `impacted`, `trace_file` and
 * `any_impacted`. The cases cover impact order, multi-hop chains, duplicate and respelled values,
 * warnings, a run with no cycles, many files spread over threads, and impacts split across pieces.
 */
#include "output/traces.h"

#include <gtest/gtest.h>

#include "output/json_reader.h"
#include "output/json_writer.h"

namespace gyx {
namespace {

using Strings = std::vector<std::string>;

// One import edge and its line numbers; each line is appended as given, so repeated numbers reach
// the builder.
struct Import {
  std::string from;
  std::string to;
  std::vector<uint32_t> lines;
};

struct Project {
  FileGraph graph;
  EdgeMetadata edges;
  SccList sccs;
  CycleList cycles;  // every cycle of the graph but those under `removed`
};

// An empty `removed` keeps every cycle. Otherwise, cycles whose first file starts with it are
// dropped, while their SCCs stay in `sccs`.
Project make_project(const Strings& files, const std::vector<Import>& imports,
                     std::string_view removed = "") {
  Project p;
  for (const std::string& f : files) p.graph.add_node(f);
  for (const Import& i : imports) {
    p.graph.add_edge(i.from, i.to);
    for (uint32_t line : i.lines) p.edges.append(i.from, i.to, line);
  }
  p.sccs = strongly_connected_components(p.graph);
  for (PathList& cycle : cycles_from_sccs(p.graph, p.sccs)) {
    // In `sample`, "src/z/" drops {z/p, z/q}, so its SCC exists but is not reported.
    if (removed.empty() || !cycle.front().starts_with(removed))
      p.cycles.push_back(std::move(cycle));
  }
  return p;
}

// Cycles, in number order: 1 = {m, n} (app, 2 files), 2 = {a, b, e} (app,
// 3 files), 3 = {lib/x, lib/y}. The cycle {z/p, z/q} is not reported. In SCC
// order (first member path) cycle 2 comes before cycle 1.
Project sample() {
  // t.py's lines {7, 3, 7} test sorting and deduplication. c→h→e is a two-hop chain. u→z/p reaches
  // only the unreported cycle, and d.py is isolated.
  return make_project(
      {"src/app/a.py", "src/app/b.py", "src/app/c.py", "src/app/d.py", "src/app/e.py",
       "src/app/h.py", "src/app/m.py", "src/app/n.py", "src/app/t.py", "src/app/u.py",
       "src/lib/x.py", "src/lib/y.py", "src/z/p.py", "src/z/q.py"},
      {
          {"src/app/a.py", "src/app/b.py", {1}},
          {"src/app/b.py", "src/app/e.py", {2}},
          {"src/app/e.py", "src/app/a.py", {3}},
          {"src/app/m.py", "src/app/n.py", {4}},
          {"src/app/n.py", "src/app/m.py", {5}},
          {"src/lib/x.py", "src/lib/y.py", {1}},
          {"src/lib/y.py", "src/lib/x.py", {1}},
          {"src/lib/x.py", "src/app/m.py", {9}},
          {"src/app/t.py", "src/app/a.py", {7, 3, 7}},
          {"src/app/t.py", "src/app/m.py", {8}},
          {"src/app/c.py", "src/app/h.py", {2}},
          {"src/app/h.py", "src/app/e.py", {6}},
          {"src/z/p.py", "src/z/q.py", {1}},
          {"src/z/q.py", "src/z/p.py", {1}},
          {"src/app/u.py", "src/z/p.py", {4}},
      },
      "src/z/");
}

// The traces of `values` as the reports see them: the plan, then every
// matched file's impacts as the builder hands them out; the plan's warnings
// go to `*warnings` when given.
struct TraceOutcome {
  // One `JsonTrace` per planned trace, with every file's impacts read back from the rendered text.
  std::vector<JsonTrace> traced;
  std::vector<std::string> unknown_paths;

  bool operator==(const TraceOutcome&) const = default;
};

TraceOutcome build_traces(const Strings& values, const CycleList& cycles, const SccList& sccs,
                          const FileGraph& graph, const EdgeMetadata& edges,
                          const Strings& source_roots, Strings* warnings = nullptr) {
  // Cycles are numbered by `order_cycles` with the same roots the builder resolves against.
  const std::vector<OrderedCycle> ordered = order_cycles(cycles, source_roots);
  TraceBuilder builder(ordered, sccs, graph, edges, source_roots);
  TracePlan plan = builder.plan(values);
  if (warnings) *warnings = plan.warnings;
  TraceOutcome outcome{{}, plan.unknown_paths};
  bool some_impact = false;
  for (const PlannedTrace& planned : plan.traced) {
    JsonTrace trace{planned.path, planned.kind, {}};
    // The records pass through the renderer as text; their JSON reads back.
    // The pieces of each file are put together, then read back.
    std::vector<std::string> texts;
    // Depth 0 makes each joined text a full top-level record, which the wrapper below can embed.
    builder.for_each_trace_file(planned.files, json_trace_pieces(0),
                                [&](const std::string& text, bool starts) {
                                  // A new file begins with its first piece. The assert stops a
                                  // piece from arriving before any file has started.
                                  if (starts) texts.emplace_back();
                                  ASSERT_FALSE(texts.empty());
                                  texts.back() += text;
                                });
    // Each matched file must produce exactly one record.
    EXPECT_EQ(texts.size(), planned.files.size());
    for (const std::string& text : texts) {
      // Run as a lambda so that a failed `ASSERT_*` returns only from this file's checks, not from
      // `build_traces`.
      [&] {
        // Wraps the text in a minimal report so the reader parses it as the one file of one trace.
        Result<JsonReport, std::string> read = read_json_report(
            R"({"version":2,"summary":{"cycles_reported":0,"cycles_suppressed":0},"cycles":[],)"
            R"("traced":[{"path":"","kind":"","files":[)" +
            text + "]}]}");
        ASSERT_TRUE(read.ok()) << read.error();
        const JsonTraceFile& file = read->traced[0].files[0];
        // The cheap test agrees with the impacts.
        EXPECT_EQ(builder.impacted(planned.files[trace.files.size()]), !file.impacts.empty())
            << file.path;
        some_impact = some_impact || !file.impacts.empty();
        trace.files.push_back(file);
        // Put together, the pieces are the record written whole.
        EXPECT_EQ(text, json_text(builder.trace_file(planned.files[trace.files.size() - 1]), 0));
      }();
    }
    outcome.traced.push_back(std::move(trace));
  }
  // The --strict verdict agrees with the impacts of every trace.
  EXPECT_EQ(builder.any_impacted(plan), some_impact);
  return outcome;
}

// A member entry has no hops and no `from_lines`.
JsonImpactEntry member(uint64_t cycle, const std::string& file) {
  return {cycle, "member", file, {}, {}};
}

// Mirrors `impact_entry`: the entry is the last hop's target, and `from_lines` is the first hop's
// lines.
JsonImpactEntry reachable(uint64_t cycle, std::vector<JsonBranchHop> hops) {
  std::string entry = hops.back().to;
  std::vector<uint32_t> from_lines = hops.front().lines;
  return {cycle, "reachable", entry, from_lines, hops};
}

JsonTrace file_trace(const std::string& path, std::vector<JsonImpactEntry> impacts) {
  return {path, "file", {{path, std::move(impacts)}}};
}

// Each case runs with the source root "src"; its name states the rule it checks.
TEST(BuildTraces, Impacts) {
  const Project p = sample();
  ASSERT_EQ(p.cycles.size(), 3u);
  struct Case {
    const char* name;
    Strings traces;
    TraceOutcome outcome;
  };
  const Case cases[] = {
      {"reachable cycles in SCC order, not number order; lines sorted and unique",
       {"src/app/t.py"},
       {{file_trace("src/app/t.py", {reachable(2, {{"src/app/t.py", "src/app/a.py", {3, 7}}}),
                                     reachable(1, {{"src/app/t.py", "src/app/m.py", {8}}})})},
        {}}},
      {"a chain of two hops enters the cycle at its last file",
       {"src/app/c.py"},
       {{file_trace("src/app/c.py", {reachable(2, {{"src/app/c.py", "src/app/h.py", {2}},
                                                   {"src/app/h.py", "src/app/e.py", {6}}})})},
        {}}},
      {"a member of one cycle that reaches another gets both",
       {"src/lib/x.py"},
       {{file_trace("src/lib/x.py", {reachable(1, {{"src/lib/x.py", "src/app/m.py", {9}}}),
                                     member(3, "src/lib/x.py")})},
        {}}},
      {"a cycle removed from the report is no impact; nor is an isolated file",
       {"src/app/u.py", "src/app/d.py"},
       {{file_trace("src/app/u.py", {}), file_trace("src/app/d.py", {})}, {}}},
      {"a directory lists every matched file in path order, impacted or not",
       {"./src/z/"},
       {{{"src/z/", "directory", {{"src/z/p.py", {}}, {"src/z/q.py", {}}}}}, {}}},
      {"the same value twice is traced once; another spelling of it is traced again",
       {"src/app/d.py", "src/app/d.py", "./src/app/d.py"},
       {{file_trace("src/app/d.py", {}), file_trace("src/app/d.py", {})}, {}}},
      {"the file keeps the spelling it was matched with, entries use the graph's",
       {"src//app/b.py"},
       {{{"src//app/b.py", "file", {{"src//app/b.py", {member(2, "src/app/b.py")}}}}}, {}}},
      {"values that match nothing are listed once each, as written",
       {" ./nope/ ", "src/app/d.py", "nope.py", " ./nope/ "},
       {{file_trace("src/app/d.py", {})}, {" ./nope/ ", "nope.py"}}},
  };
  for (const Case& c : cases) {
    Strings warnings;
    TraceOutcome outcome =
        build_traces(c.traces, p.cycles, p.sccs, p.graph, p.edges, {"src"}, &warnings);
    EXPECT_EQ(outcome, c.outcome) << c.name;
    // Cases with unknown paths do produce warnings; their text is checked in the `Warnings` test.
    if (c.outcome.unknown_paths.empty()) {
      EXPECT_EQ(warnings, Strings{}) << c.name;
    }
  }
}

// "nope.py" appears twice but is reported once. "app/t.py" gets the root hint first, then the
// generic message.
TEST(BuildTraces, Warnings) {
  const Project p = sample();
  Strings warnings;
  TraceOutcome outcome = build_traces({"nope.py", "app/t.py", "nope.py"}, p.cycles, p.sccs, p.graph,
                                      p.edges, {"src"}, &warnings);
  EXPECT_TRUE(outcome.traced.empty());
  EXPECT_EQ(outcome.unknown_paths, (Strings{"nope.py", "app/t.py"}));
  EXPECT_EQ(warnings,
            (Strings{"trace path 'nope.py' matched no first-party files\n",
                     "'app/t.py' matched no files; paths are project-root-relative in 0.6.0 "
                     "\xE2\x80\x94 did you mean 'src/app/t.py'?\n",
                     "trace path 'app/t.py' matched no first-party files\n"}));
}

TEST(BuildTraces, NoReportedCyclesMeansNoImpacts) {
  const Project p = sample();
  // With no cycles, no SCC is flagged, so none of src/app's 10 files has impacts.
  TraceOutcome outcome = build_traces({"src/app/"}, {}, p.sccs, p.graph, p.edges, {"src"});
  ASSERT_EQ(outcome.traced.size(), 1u);
  EXPECT_EQ(outcome.traced[0].path, "src/app/");
  EXPECT_EQ(outcome.traced[0].files.size(), 10u);
  for (const JsonTraceFile& f : outcome.traced[0].files) EXPECT_TRUE(f.impacts.empty()) << f.path;
}

TEST(BuildTraces, ManyFilesKeepMatchOrder) {
  // Enough files for the work to be spread over threads; each result must
  // land in its own file's slot.
  Strings files = {"src/app/a.py", "src/app/b.py"};
  std::vector<Import> imports = {{"src/app/a.py", "src/app/b.py", {1}},
                                 {"src/app/b.py", "src/app/a.py", {1}}};
  // Numbering from 1000 keeps every name four digits long, so path order equals `i` order ("f1000"
  // to "f1499").
  for (int i = 0; i < 500; ++i) {
    std::string f = "src/many/f" + std::to_string(1000 + i) + ".py";
    files.push_back(f);
    // Odd `i` imports a.py and even `i` imports b.py, each on its own line `i + 1`, so a result
    // landing in the wrong slot would show.
    imports.push_back({f, i % 2 ? "src/app/a.py" : "src/app/b.py", {static_cast<uint32_t>(i + 1)}});
  }
  Project p = make_project(files, imports);
  TraceOutcome outcome = build_traces({"src/many"}, p.cycles, p.sccs, p.graph, p.edges, {"src"});
  ASSERT_EQ(outcome.traced.size(), 1u);
  const JsonTrace& trace = outcome.traced[0];
  EXPECT_EQ(trace.kind, "directory");
  ASSERT_EQ(trace.files.size(), 500u);
  for (int i = 0; i < 500; ++i) {
    std::string f = "src/many/f" + std::to_string(1000 + i) + ".py";
    std::string entry = i % 2 ? "src/app/a.py" : "src/app/b.py";
    EXPECT_EQ(trace.files[i].path, f);
    // Each file's single impact is a one-hop reach of cycle 1, the only cycle.
    EXPECT_EQ(trace.files[i].impacts, std::vector<JsonImpactEntry>{reachable(
                                          1, {{f, entry, {static_cast<uint32_t>(i + 1)}}})});
  }
}

TEST(BuildTraces, ManyImpactsComeInPieces) {
  // h1 reaches 150 cycles directly, h2 through h1, h0 none: the first two
  // files' text comes in several pieces, which must make the whole record at
  // any depth, with the commas between impacts across piece boundaries.
  Strings files = {"src/hub/h0.py", "src/hub/h1.py", "src/hub/h2.py"};
  std::vector<Import> imports = {{"src/hub/h2.py", "src/hub/h1.py", {2}}};
  // Makes 150 two-file cycles, with h1 importing each one's a.py on line `i + 1`. h2 reaches all
  // of them through h1.
  for (int i = 0; i < 150; ++i) {
    std::string a = "src/c" + std::to_string(100 + i) + "/a.py",
                b = "src/c" + std::to_string(100 + i) + "/b.py";
    files.insert(files.end(), {a, b});
    imports.push_back({a, b, {1}});
    imports.push_back({b, a, {1}});
    imports.push_back({"src/hub/h1.py", a, {static_cast<uint32_t>(i + 1)}});
  }
  Project p = make_project(files, imports);
  const Strings roots = {"src"};
  TraceBuilder builder(order_cycles(p.cycles, roots), p.sccs, p.graph, p.edges, roots);
  const Strings traced = {"src/hub/h0.py", "src/hub/h1.py", "src/hub/h2.py"};
  // Depth 3 checks that the trimming and indentation in `json_trace_pieces` hold away from the top
  // level.
  for (size_t depth : {0, 3}) {
    std::vector<Strings> pieces;
    builder.for_each_trace_file(traced, json_trace_pieces(depth),
                                [&](const std::string& text, bool starts) {
                                  if (starts) pieces.emplace_back();
                                  ASSERT_FALSE(pieces.empty());
                                  pieces.back().push_back(text);
                                });
    ASSERT_EQ(pieces.size(), 3u);
    for (size_t i = 0; i < traced.size(); ++i) {
      JsonTraceFile whole = builder.trace_file(traced[i]);
      EXPECT_EQ(whole.impacts.size(), i == 0 ? 0u : 150u) << traced[i];
      // 150 impacts at 64 per run give 3 pieces (64, 64, 22). h0 has one piece holding both head
      // and tail.
      EXPECT_EQ(pieces[i].size(), i == 0 ? 1u : 3u) << traced[i];
      std::string joined;
      for (const std::string& piece : pieces[i]) joined += piece;
      // The joined pieces must equal the whole record, commas at run boundaries included.
      EXPECT_EQ(joined, json_text(whole, depth)) << traced[i] << " at depth " << depth;
    }
  }
}

}  // namespace
}  // namespace gyx
