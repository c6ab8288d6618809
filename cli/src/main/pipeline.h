// The analysis pipeline: from the configured source roots to the file graph
// after exclusions, with the spinner messages, the warnings of each step and,
// in verbose text mode, the intermediate listings on standard output.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <tbb/global_control.h>

#include "discovery/discovery.h"
#include "discovery/error.h"
#include "graph/exclusion.h"
#include "graph/file_graph.h"
#include "main/startup.h"
#include "parser/parse_all.h"
#include "resolver/index.h"
#include "resolver/records.h"
#include "util/result.h"

namespace gyx {

// The values the pipeline leaves for the cycle stage and the reports. The
// per-file parse records are not among them: each file's imports are
// resolved as it is parsed, and the records serve only the progress events.
// Moving the record hands its buffers over; nothing needs a copy of them, so
// copying is disabled.
struct Pipeline {
  Pipeline() = default;
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;
  Pipeline(Pipeline&&) = default;
  Pipeline& operator=(Pipeline&&) = default;

  // Caps the TBB pool for the rest of the run by the number of files (see
  // worker_threads_for).
  std::unique_ptr<tbb::global_control> thread_limit;
  DiscoveryResult discovery;
  ModuleIndex index;
  ResolveResult resolved;
  // The dependencies resolved without ancestor edges, for the direct-import
  // baseline of the cyclic files; only when those are read and
  // direct_fallback_applies.
  ResolveResult direct;
  EdgeMetadata edges;                        // import lines of the whole graph, never restricted
  PathHashSet excluded_files;                // files matched by the exclude entries
  std::vector<std::string> excluded_labels;  // one per matching entry, in exclude order
  // The file graph after the optional restoration and the exclusions (the
  // graph itself when no entry matched).
  FileGraph analysis_graph;
};

// The most threads worth running for `files` files: each thread must get
// enough files to pay for starting it, so a tiny project runs on the calling
// thread alone.
size_t worker_threads_for(size_t files);

// Whether the set of cyclic files comes from a second resolution without
// ancestor edges (the direct-import baseline), which the pipeline then makes
// beside the first one when the set is read.
bool direct_fallback_applies(const Config& config);

// Runs discovery, parsing, resolution, graph building, the optional
// restoration of self-ancestor edges and the exclusions, filling `*pipeline`.
// Fails only when
// discovery fails; the driver then ends the run ("discovery error: {}",
// exit code 1).
Status<DiscoveryError> run_pipeline(const Startup& run, Pipeline* pipeline);

// The progress callback of parsing: verbose import blocks on standard output
// (only when `verbose_text`), read and parse failures as warnings on
// standard error (always).
void on_extract_event(const ExtractEvent& event, bool verbose_text);

}  // namespace gyx
