// Full discovery + parsing + resolution over real directory trees, once on
// one thread and once on all cores.
//
//   resolver_bench [DIR...] [--repeat N] [--discovery-only]
//
// Each DIR is walked as one absolute source root (default: the azure package
// tree). Prints the files, megabytes read and the best time of N runs per
// setting, and the speed-up of all cores over one thread.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <tbb/global_control.h>
#include <tbb/info.h>

#include "discovery/walk.h"
#include "parser/parse_all.h"
#include "resolver/index.h"
#include "resolver/resolve.h"

namespace {

using Clock = std::chrono::steady_clock;

// Seconds of one run. With --discovery-only, parse_s, resolve_s, failed and deps stay 0.
struct Figures {
  size_t files = 0;
  size_t failed = 0;
  size_t deps = 0;
  double discover_s = 0;
  double parse_s = 0;    // index + parse_all, resolving each file as it is parsed
  double resolve_s = 0;  // merge_slots
  double total_s = 0;
  double cpu_s = 0;  // user + system time of the process during the run
};

// RUSAGE_SELF covers every thread of the process, so CPU time divided by wall time gives the
// number of cores kept busy.
double process_cpu_seconds() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Returns false only when discovery fails. Otherwise `*out` holds the run's figures.
bool run_once(const std::string& dir, bool discovery_only, size_t walker_threads, Figures* out) {
  gyx::Config config;
  config.source_roots = {dir};
  double cpu_start = process_cpu_seconds();
  auto start = Clock::now();
  gyx::Result<gyx::DiscoveryResult, gyx::DiscoveryError> found =
      gyx::discover(config, "/", walker_threads);
  if (!found.ok()) {
    std::fprintf(stderr, "discovery error: %s\n", gyx::to_string(found.error()).c_str());
    return false;
  }
  const gyx::DiscoveryResult& discovery = found.value();
  auto discovered = Clock::now();
  // One source root is configured, so roots[0] holds every discovered file.
  out->files = discovery.roots[0].files.size();
  if (!discovery_only) {
    // As the program does: each file resolved on the worker that parsed it,
    // its import list dropped there, the slots merged afterwards.
    gyx::ModuleIndex index = gyx::ModuleIndex::from_discovery(discovery);
    const gyx::ResolveContext context = gyx::run_context(config, gyx::UnresolvedList::Skip);
    // One slot per discovered file. Each consume call writes only slots[i] for the index it is
    // given.
    std::vector<gyx::FileSlot> slots(out->files);
    gyx::ImportSink sink;
    sink.consume = [&](size_t i, const gyx::PythonFile& file,
                       std::span<const gyx::RawImport> imports) {
      gyx::resolve_into_slot(file, imports, index, context, &slots[i]);
    };
    // Import lists are not kept; `parsed` is still returned and is used for the failure count.
    sink.keep = false;
    std::vector<gyx::ParsedFile> parsed =
        gyx::parse_all(discovery, config.parse, "/", nullptr, sink);
    auto parsed_at = Clock::now();
    // The merge is timed on its own as resolve_s.
    gyx::ResolveResult resolved = gyx::merge_slots(std::move(slots), index);
    out->parse_s = std::chrono::duration<double>(parsed_at - discovered).count();
    out->resolve_s = std::chrono::duration<double>(Clock::now() - parsed_at).count();
    out->failed = static_cast<size_t>(
        std::count_if(parsed.begin(), parsed.end(),
                      [](const gyx::ParsedFile& p) { return p.failure.has_value(); }));
    out->deps = resolved.deps.size();
  }
  auto end = Clock::now();
  out->discover_s = std::chrono::duration<double>(discovered - start).count();
  out->total_s = std::chrono::duration<double>(end - start).count();
  out->cpu_s = process_cpu_seconds() - cpu_start;
  return true;
}

bool best_of(const std::string& dir, bool discovery_only, size_t threads, int repeat,
             Figures* best) {
  // The TBB parallelism limit holds until the function returns, so every repeat runs under it.
  tbb::global_control pool(tbb::global_control::max_allowed_parallelism, threads);
  for (int i = 0; i < repeat; ++i) {
    Figures f;
    // One thread gives walker_threads 1; any other count passes 0.
    if (!run_once(dir, discovery_only, threads == 1 ? 1 : 0, &f)) return false;
    // The whole run with the lowest total_s is kept, so all its stage times come from the same
    // run.
    if (i == 0 || f.total_s < best->total_s) *best = f;
  }
  return true;
}

// A separate, untimed discovery. Files whose stat fails add nothing, and a discovery error gives
// 0, so the MB/s figures then print as 0.
double megabytes(const std::string& dir) {
  gyx::Config config;
  config.source_roots = {dir};
  gyx::Result<gyx::DiscoveryResult, gyx::DiscoveryError> found = gyx::discover(config, "/");
  if (!found.ok()) return 0;
  const gyx::DiscoveryResult& discovery = found.value();
  double bytes = 0;
  for (const auto& f : discovery.roots[0].files) {
    struct stat st;
    if (stat(f.path.c_str(), &st) == 0) bytes += static_cast<double>(st.st_size);
  }
  return bytes / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> dirs;
  int repeat = 3;
  bool discovery_only = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
      // At least one run; a non-numeric value gives atoi 0, raised to 1.
      repeat = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--discovery-only") == 0) {
      discovery_only = true;
    } else {
      // Any other argument, unknown flags included, is taken as a directory.
      dirs.push_back(argv[i]);
    }
  }
  if (dirs.empty()) dirs.push_back("/usr/lib/python3/dist-packages/azure");
  const size_t cores = static_cast<size_t>(tbb::info::default_concurrency());
  std::printf("%s, best of %d runs, %zu cores\n",
              discovery_only ? "discovery only" : "discover + parse + resolve", repeat, cores);
  for (const std::string& dir : dirs) {
    Figures one, all;
    // Exits with 1 at the first directory whose discovery fails; directories before it are already
    // printed.
    if (!best_of(dir, discovery_only, 1, repeat, &one) ||
        !best_of(dir, discovery_only, cores, repeat, &all)) {
      return 1;
    }
    double mb = megabytes(dir);
    // Files, failures and deps come from the all-cores run.
    std::printf("%s\n  files %zu (%zu failed), %.1f MB, %zu deps\n", dir.c_str(), all.files,
                all.failed, mb, all.deps);
    std::printf(
        "  1 thread:  %.3f s (discover %.3f, parse+resolve %.3f, merge %.3f), %.0f MB/s, cpu %.2f "
        "s\n",
        one.total_s, one.discover_s, one.parse_s, one.resolve_s, mb / one.total_s, one.cpu_s);
    std::printf(
        "  %zu threads: %.3f s (discover %.3f, parse+resolve %.3f, merge %.3f), %.0f MB/s, cpu "
        "%.2f s"
        " (%.1f cores busy)\n",
        cores, all.total_s, all.discover_s, all.parse_s, all.resolve_s, mb / all.total_s, all.cpu_s,
        all.cpu_s / all.total_s);
    // For example, 6.0 s on one thread against 1.5 s on all cores prints 4.00x.
    std::printf("  speed-up %.2fx (discovery %.2fx)\n", one.total_s / all.total_s,
                one.discover_s / all.discover_s);
  }
  return 0;
}
