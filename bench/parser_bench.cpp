// Import extraction speed on one core: parses every .py file under a
// directory (default /usr/lib/python3.11) as a run does once it has read
// the file (a UTF-8 check, then a parse in place into an import list reused
// from file to file) and prints MB/s with the default settings and with
// local and string imports on. The files are read before the clock starts.
// The first round of the first setting runs cold, as a real run does: the
// per-thread arena has not grown yet and fresh memory pays its page faults.
// It is printed besides the best of five rounds.
//
// Each speed is given twice: by the wall clock and by the process's CPU
// time over the same loop. On a machine that other processes keep busy the
// wall-clock figure drops with the share of the CPU this process gets; the
// CPU-time figure hardly moves, so it is the one to compare across runs.
//
// Usage: parser_bench [DIR] [--errors] [--once] [--tokens]
//   --errors  also print each file that fails to parse, with its error.
//   --once    one round of the default settings only: a short, repeatable
//             run to count instructions under valgrind or to profile.
//   --tokens  the tokenizer alone instead, as the parser drives it: runs of
//             whole lines over padded text, the list emptied after each run
//             as the parser consumes it (cold round and best of five, or
//             one round with --once).
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "config/config.h"
#include "parser/imports.h"
#include "parser/syntax_error.h"
#include "parser/tokenizer.h"
#include "util/utf8.h"

namespace {

struct Source {
  std::string path;
  std::string text;
};

std::vector<Source> load(const std::string& dir) {
  std::vector<Source> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(
           dir, std::filesystem::directory_options::skip_permission_denied, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (!it->is_regular_file(ec) || it->path().extension() != ".py") continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    files.push_back(Source{it->path().string(), ss.str()});
  }
  std::sort(files.begin(), files.end(),
            [](const Source& a, const Source& b) { return a.path < b.path; });
  return files;
}

// Each text followed by the null padding that a run leaves after a file it
// reads, so that the tokenizer scans it in place.
std::vector<std::string> padded_texts(const std::vector<Source>& files) {
  std::vector<std::string> padded;
  padded.reserve(files.size());
  for (const Source& f : files) padded.push_back(f.text + std::string(gyx::py::kTextPadding, '\0'));
  return padded;
}

// Megabytes (10^6 bytes) per second of one round, by the wall clock and by
// the process's CPU time.
struct Speed {
  double wall = 0;
  double cpu = 0;
};

struct Rounds {
  Speed first;  // the first round
  Speed best;   // the best round of each clock, taken apart
};

double process_cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Runs `round(r)` for r = 0 .. rounds - 1, each over all `files`, and times
// each run by both clocks.
template <typename Round>
Rounds timed_rounds(const std::vector<Source>& files, int rounds, Round round) {
  size_t bytes = 0;
  for (const Source& f : files) bytes += f.text.size();
  Rounds out;
  for (int r = 0; r < rounds; ++r) {
    const double cpu_start = process_cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    round(r);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = process_cpu_seconds() - cpu_start;
    const Speed speed{static_cast<double>(bytes) / wall / 1e6,
                      static_cast<double>(bytes) / cpu / 1e6};
    if (r == 0) out.first = speed;
    out.best.wall = std::max(out.best.wall, speed.wall);
    out.best.cpu = std::max(out.best.cpu, speed.cpu);
  }
  return out;
}

Rounds measure(const std::vector<Source>& files, const gyx::ParseConfig& config, size_t* imports,
               size_t* failures, bool print_errors, int rounds = 5) {
  const std::vector<std::string> padded = padded_texts(files);
  gyx::ImportList list;
  return timed_rounds(files, rounds, [&](int round) {
    *imports = 0;
    *failures = 0;
    list = gyx::ImportList();  // fresh each round: the first pays its growth
    for (size_t i = 0; i < files.size(); ++i) {
      // As a run takes a file it has read: checked as UTF-8 once, then
      // parsed in place into a list reused from file to file.
      std::string_view text(padded[i].data(), files[i].text.size());
      std::string error;
      if (size_t valid = gyx::utf8_valid_prefix(text); valid != text.size()) {
        error = "invalid UTF-8 in source at byte offset " + std::to_string(valid);
      } else if (gyx::Status<std::string> parsed = gyx::extract_imports_into(text, config, &list);
                 !parsed.ok()) {
        error = parsed.error();
      }
      if (error.empty()) {
        *imports += list.size;
      } else {
        ++*failures;
        if (print_errors && round == 0)
          std::printf("  %s: %s\n", files[i].path.c_str(), error.c_str());
      }
    }
  });
}

// The tokenizer alone over every file.
Rounds measure_tokens(const std::vector<Source>& files, size_t* tokens, size_t* failures,
                      int rounds) {
  const std::vector<std::string> padded = padded_texts(files);
  std::vector<gyx::py::Token> line;
  return timed_rounds(files, rounds, [&](int) {
    *tokens = 0;
    *failures = 0;
    line = std::vector<gyx::py::Token>();  // fresh each round: the first pays its growth
    for (size_t i = 0; i < files.size(); ++i) {
      std::string_view text(padded[i].data(), files[i].text.size());
      if (!gyx::py::check_source_text(text).ok()) {
        ++*failures;
        continue;
      }
      gyx::py::TokenStream stream(text, &line, /*padded=*/true);
      for (;;) {
        line.clear();
        gyx::Result<bool, gyx::py::SyntaxError> more = stream.next_lines();
        if (!more.ok()) {
          ++*failures;
          break;
        }
        *tokens += line.size();
        if (!*more) break;
      }
    }
  });
}

// "what:   W MB/s wall,   C MB/s CPU", padded so that the figures line up.
void print_speed(const std::string& what, const Speed& speed, const std::string& tail = "") {
  std::printf("%-32s%7.1f MB/s wall, %7.1f MB/s CPU%s\n", (what + ":").c_str(), speed.wall,
              speed.cpu, tail.c_str());
}

// The first round's figures and the best ones, or the only round's.
void print_rounds(const std::string& what, const Rounds& rounds, bool once, size_t count,
                  const char* unit, size_t failures) {
  const std::string tail = "  (" + std::to_string(count) + " " + unit + ", " +
                           std::to_string(failures) + " files failed)";
  if (once) {
    print_speed(what + ", one round", rounds.first, tail);
    return;
  }
  print_speed(what + ", cold round", rounds.first);
  print_speed(what, rounds.best, tail);
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = "/usr/lib/python3.11";
  bool print_errors = false;
  bool once = false;
  bool tokens_only = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--errors") print_errors = true;
    else if (arg == "--once") once = true;
    else if (arg == "--tokens") tokens_only = true;
    else dir = arg;
  }
  std::vector<Source> files = load(dir);
  size_t bytes = 0;
  for (const Source& f : files) bytes += f.text.size();
  std::printf("%zu files, %.1f MB under %s\n", files.size(), static_cast<double>(bytes) / 1e6,
              dir.c_str());

  if (tokens_only) {
    size_t tokens = 0, failures = 0;
    Rounds rounds = measure_tokens(files, &tokens, &failures, once ? 1 : 5);
    print_rounds("tokenizer alone", rounds, once, tokens, "tokens", failures);
    return 0;
  }

  gyx::ParseConfig defaults;
  gyx::ParseConfig everything;
  everything.local_imports = true;
  everything.string_imports = true;
  everything.string_imports_mode = gyx::StringImportsMode::All;

  size_t imports = 0, failures = 0;
  Rounds rounds = measure(files, defaults, &imports, &failures, print_errors, once ? 1 : 5);
  print_rounds("default settings", rounds, once, imports, "imports", failures);
  if (once) return 0;
  for (auto mode : {gyx::StringImportsMode::All, gyx::StringImportsMode::CallSites}) {
    everything.string_imports_mode = mode;
    rounds = measure(files, everything, &imports, &failures, false);
    const char* what = mode == gyx::StringImportsMode::All ? "local + string imports (All)"
                                                           : "local + string imports (Calls)";
    print_speed(what, rounds.best,
                "  (" + std::to_string(imports) + " imports, " + std::to_string(failures) +
                    " files failed)");
  }
  return 0;
}
