// The gyx program. `main` runs in stages, each handing its values on to the
// next: the command line, start-up, the analysis pipeline, the cycle stage,
// then the first of the checks, the dumps or the report.
#include <new>
#include <variant>

#include "checks/checks.h"
#include "main/cli.h"
#include "main/console.h"
#include "main/cycle_stage.h"
#include "main/dumps.h"
#include "main/find_config.h"
#include "main/human_report.h"
#include "main/json_output.h"
#include "main/pipeline.h"
#include "main/startup.h"
#include "output/json_writer.h"
#include "output/traces.h"
#include "report/run.h"

int main(int argc, char** argv) try {
  using namespace gyx;
  console::init();
  auto parsed = parse_cli(argc, argv);
  if (auto* exit = std::get_if<CliExit>(&parsed)) {
    if (exit->to_stdout) {
      console::out(exit->text);
    } else {
      console::err(exit->text);
    }
    console::exit(exit->code);
  }
  const Cli& cli = std::get<Cli>(parsed);
  if (cli.command) {
    // The report subcommand reads a saved report; none of the other options apply.
    const Commands::Report& args = std::get<Commands::Report>(cli.command->command);
    if (args.source_root) console::err("warning: --source-root is deprecated; use --root instead\n");
    console::flush_out();
    report::run(args.input, args.output, args.root ? args.root : args.source_root, &find_config);
    console::exit(0);
  }

  Startup run = start_up(cli);
  Pipeline pipeline = run_pipeline(run);
  CycleStage cycles = run_cycle_stage(cli, run, pipeline);
  const Config& config = run.config;

  // End of the run: the first rule that applies.
  console::flush_out();
  if (cli.check_max_cycles) run_check_max_cycles(cycles.final_cycles.size(), *config.cycles.max_cycles);
  if (cli.check_cyclic_files) run_check_cyclic_files(config.cycles.cyclic_files, cycles.cyclic_file_set);
  if (cli.dump_cyclic_files || cli.dump_ignores) run_dump_stage(cli, run, cycles);

  TraceOutcome traces;
  bool impacted = false;
  if (run.json) {
    if (!cli.traces.empty()) {
      traces = build_traces(cli.traces, cycles.final_cycles, cycles.sccs, pipeline.analysis_graph,
                            pipeline.edges, config.source_roots);
      impacted = any_impact(traces);
    }
    JsonReport report = build_json_report(
        cycles.final_cycles, cycles.dir_ignored.size(), cycles.list_ignored.size(), std::move(traces),
        std::move(pipeline.excluded_labels),
        cli.show_cyclic_files ? cyclic_file_texts(cycles.cyclic_file_set) : std::vector<std::string>{},
        config.source_roots, pipeline.edges);
    console::out(write_json_report(report));
    console::out("\n");
  } else {
    console::out(human_cycle_listing({cycles.final_cycles, cycles.dir_ignored.size(),
                                      cycles.list_ignored.size(), cli.package, config.source_roots,
                                      pipeline.edges}));
    if (!cli.traces.empty()) {
      console::flush_out();  // the trace warnings follow the cycle listing
      traces = build_traces(cli.traces, cycles.final_cycles, cycles.sccs, pipeline.analysis_graph,
                            pipeline.edges, config.source_roots);
      impacted = any_impact(traces);
      print_trace_section(traces);
    }
  }
  if (cli.strict && (cli.traces.empty() ? !cycles.final_cycles.empty() : impacted)) console::exit(1);
  console::exit(0);
} catch (const std::bad_alloc&) {
  // Running out of memory anywhere ends the run like any other failure: one
  // line and exit code 1, not an abort. The unwinding has cleared the spinner.
  gyx::console::stop("error: out of memory\n", 1);
}
