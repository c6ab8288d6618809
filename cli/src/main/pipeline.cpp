#include "main/pipeline.h"

#include <algorithm>

#include <fmt/format.h>

#include "discovery/walk.h"
#include "graph/build.h"
#include "graph/restore.h"
#include "main/verbose.h"
#include "output/path_resolve.h"
#include "resolver/resolve.h"
#include "util/console.h"
#include "util/message_text.h"

namespace gyx {

void on_extract_event(const ExtractEvent& event, bool verbose_text) {
  switch (event.kind) {
    case ExtractEvent::Kind::Parsed:
      if (verbose_text) console::out(verbose_import_block(event.module, *event.imports));
      break;
    case ExtractEvent::Kind::ReadError:
      console::file_warning(fmt::format("could not read {}: {}\n", message_text(event.path),
                                        message_text(event.message)));
      break;
    case ExtractEvent::Kind::ParseError:
      console::file_warning(fmt::format("parse error in {}: {}\n", message_text(event.module),
                                        message_text(event.message)));
      break;
  }
}

namespace {

// Resolves each exclude entry against the graph's files; warns about the
// entries that match nothing.
void resolve_excludes(const FileGraph& graph, const Startup& run, Pipeline* p) {
  if (run.excludes.empty()) return;
  const OrderedPaths all_nodes = graph_paths(graph);
  for (const std::string& entry : run.excludes) {
    auto [match, hint] = resolve_path_to_nodes(all_nodes, entry, run.config.source_roots);
    if (hint) console::warning(*hint);
    if (!match) {
      console::warning(
          fmt::format("exclude path '{}' matched no first-party files\n", message_text(entry)));
      continue;
    }
    p->excluded_labels.push_back(match->is_dir ? match->normalized + "/" : match->normalized);
    for (std::string& file : match->files) p->excluded_files.insert(std::move(file));
  }
}

}  // namespace

size_t worker_threads_for(size_t files) {
  // Starting and waking a worker costs about what reading and parsing a few
  // ordinary files does; a few large files still get a thread each.
  constexpr size_t kFilesPerThread = 4;
  return std::max<size_t>(1, files / kFilesPerThread);
}

bool direct_fallback_applies(const Config& config) {
  return config.cycles.ignore_derived_ancestor_init && config.resolve.include_ancestor_init;
}

Status<DiscoveryError> run_pipeline(const Startup& run, Pipeline* out) {
  Pipeline& p = *out;
  const bool verbose = run.verbose_text;
  run.spinner->set_message("Discovering Python files...");
  Result<DiscoveryResult, DiscoveryError> found = discover(run.config, run.project_root);
  if (!found.ok()) return failure(found.error());
  p.discovery = std::move(found).value();
  if (verbose) console::out(verbose_discovery(p.discovery));
  const size_t threads = worker_threads_for(file_count(p.discovery));
  if (threads < tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism)) {
    p.thread_limit = std::make_unique<tbb::global_control>(
        tbb::global_control::max_allowed_parallelism, threads);
  }

  run.spinner->set_message(
      fmt::format("Extracting and resolving imports from {} files...", file_count(p.discovery)));
  if (verbose)
    console::out("\n--- imports ---\nproject root: " + message_text(run.project_root) + "\n");
  p.index = ModuleIndex::from_discovery(p.discovery);
  // Each file is resolved on the worker that parsed it, into its own slot,
  // and also without ancestor edges when the cyclic files are read and the
  // direct-import baseline applies (resolving it there costs less than
  // keeping every import list for a second pass). Only the verbose listing
  // reads the lists afterwards, through the progress events.
  const ResolveContext context =
      run_context(run.config, verbose ? UnresolvedList::Keep : UnresolvedList::Skip);
  const bool direct = run.cyclic_files && direct_fallback_applies(run.config);
  ResolveContext direct_context;
  if (direct) {
    Config without_ancestors = run.config;
    without_ancestors.resolve.include_ancestor_init = false;
    direct_context = run_context(without_ancestors, UnresolvedList::Skip);
  }
  std::vector<FileSlot> slots(file_count(p.discovery));
  std::vector<FileSlot> direct_slots(direct ? slots.size() : 0);
  ImportSink sink;
  sink.consume = [&](size_t i, const PythonFile& file, std::span<const RawImport> imports) {
    resolve_into_slot(file, imports, p.index, context, &slots[i]);
    if (direct) resolve_into_slot(file, imports, p.index, direct_context, &direct_slots[i]);
  };
  sink.keep = verbose;
  parse_all(
      p.discovery, run.config.parse, run.project_root,
      [verbose](const ExtractEvent& event) { on_extract_event(event, verbose); }, sink);
  // The files are read: their directories need not stay open.
  close_directories(&p.discovery);
  p.resolved = merge_slots(std::move(slots), p.index);
  if (direct) p.direct = merge_slots(std::move(direct_slots), p.index);
  if (verbose) console::out(verbose_resolution(p.resolved, p.index));

  run.spinner->set_message("Building dependency graph...");
  GraphBuildResult built = build_file_dependency_graph(p.discovery, p.index, p.resolved);
  if (run.config.resolve.include_ancestor_init && run.config.resolve.include_self_ancestor_init) {
    restore_self_ancestor_init_edges(built.graph, built.edges, built.module_paths,
                                     p.resolved.suppressed);
  }
  p.edges = std::move(built.edges);
  for (const auto& [module, files] : built.ambiguous) {
    console::warning(fmt::format("module '{}' is defined by multiple files: {}\n",
                                 message_text(module), join_message_texts(files, ", ")));
  }
  if (verbose) console::out(verbose_graph(built.graph));

  resolve_excludes(built.graph, run, &p);
  p.analysis_graph = p.excluded_files.empty() ? std::move(built.graph)
                                              : apply_exclusions(built.graph, p.excluded_files);
  run.spinner->set_message("Detecting cycles...");
  return {};
}

}  // namespace gyx
