// The gyx program. `main` runs in stages, each handing its values on to the
// next: the command line, start-up, the analysis pipeline, the cycle stage,
// then the first of the checks, the dumps or the report.
#include <new>
#include <optional>
#include <variant>

#include "checks/checks.h"
#include "cycles/collect.h"
#include "discovery/walk.h"
#include "main/cli.h"
#include "main/cycle_stage.h"
#include "main/dumps.h"
#include "main/find_config.h"
#include "main/human_report.h"
#include "main/json_output.h"
#include "main/pipeline.h"
#include "main/startup.h"
#include "output/cycle_order.h"
#include "output/traces.h"
#include "report/run.h"
#include "util/console.h"
#include "util/result.h"

namespace {

// Ends the run on a stage's failure. The failed stage's values (the spinner
// among them) are still alive: nothing is cleared or destroyed first.
[[noreturn]] void stop(const gyx::RunError& error) {
  gyx::console::error(error.message);
  gyx::console::exit(error.exit_code);
}

}  // namespace

int main(int argc, char** argv) try {
  using namespace gyx;
  console::init();
  auto parsed = parse_cli(argc, argv);
  if (auto* exit = std::get_if<CliExit>(&parsed)) {
    if (exit->to_stdout) {
      console::out(exit->text);
    } else {
      console::error(exit->text);
    }
    console::exit(exit->code);
  }
  const Cli& cli = std::get<Cli>(parsed);
  if (cli.command) {
    // The report subcommand reads a saved report; none of the other options apply.
    const Commands::Report& args = std::get<Commands::Report>(cli.command->command);
    if (args.source_root) console::warning("--source-root is deprecated; use --root instead\n");
    console::flush_out();
    report::run(args.input, args.output, args.root ? args.root : args.source_root, &find_config);
    console::exit(0);
  }

  // Before start-up, which may start the spinner's thread: see the function.
  reserve_discovery_descriptors();
  Startup run;
  if (Status<RunError> started = start_up(cli, &run); !started.ok()) stop(started.error());
  Pipeline pipeline;
  if (Status<DiscoveryError> ran = run_pipeline(run, &pipeline); !ran.ok()) {
    console::stop("discovery error: " + to_string(ran.error()) + "\n", 1);
  }
  CycleStage cycles = run_cycle_stage(cli, run, pipeline);
  const Config& config = run.config;

  // End of the run: the first rule that applies.
  console::flush_out();
  if (cli.check_max_cycles)
    run_check_max_cycles(cycles.final_cycles.size(), *config.cycles.max_cycles);
  if (cli.check_cyclic_files)
    run_check_cyclic_files(config.cycles.cyclic_files, cycles.cyclic_file_set);
  if (cli.dump_cyclic_files || cli.dump_ignores) {
    Status<RunError> dumped = run_dump_stage(cli, run, cycles);
    if (!dumped.ok()) stop(dumped.error());
    console::exit(0);
  }

  // Every report and the traces number the cycles by this one order.
  const std::vector<OrderedCycle> ordered = order_cycles(cycles.final_cycles, config.source_roots);
  if (!run.json) {
    write_human_cycle_listing({ordered, cycles.dir_ignored.size(), cycles.list_ignored.size(),
                               cli.package, pipeline.edges},
                              console::out);
  }
  std::optional<TraceBuilder> traces;
  TracePlan plan;
  if (!cli.traces.empty()) {
    console::flush_out();  // the trace warnings follow the cycle listing
    traces.emplace(ordered, cycles.sccs, pipeline.analysis_graph, pipeline.edges,
                   config.source_roots);
    plan = traces->plan(cli.traces);
    console::warnings(plan.warnings);
  }
  if (run.json) {
    const std::vector<std::string> cyclic_files = cli.show_cyclic_files
                                                      ? cyclic_file_texts(cycles.cyclic_file_set)
                                                      : std::vector<std::string>{};
    write_json_output({ordered, cycles.dir_ignored.size(), cycles.list_ignored.size(),
                       pipeline.edges, pipeline.excluded_labels, cyclic_files,
                       traces ? &plan : nullptr, traces ? &*traces : nullptr},
                      console::out);
  } else if (traces) {
    print_trace_section(*traces, plan);
  }
  // --strict fails a run that reports a cycle; with --trace, one where a
  // reported cycle impacts a traced file.
  if (cli.strict && (traces ? traces->any_impacted(plan) : !cycles.final_cycles.empty()))
    console::exit(1);
  console::exit(0);
} catch (const std::bad_alloc&) {
  // Running out of memory anywhere ends the run like any other failure: one
  // line and exit code 1, not an abort. The unwinding has cleared the spinner.
  gyx::console::error("out of memory\n");
  gyx::console::exit(1);
}
