// Checks that what parse_statements leaves unbuilt changes no verdict: every
// input gets the same decision and the same error (message and offset) from
// parse_module (whole text tokenized first, everything built) and from
// parse_statements keeping bodies, dropping them (bodies only checked, not
// built), dropping them and expressions too, and keeping bodies but not
// expressions with every line of more than a thousand tokens read in parts.
// Valid files rarely reach the error paths, so each input is also
// checked after small deterministic edits at places spread evenly over the
// text: at each place, the byte deleted, doubled, and each of a list of
// fragments that often break the grammar, a target, a string or an
// f-string put before it.
//
// Usage: gyx_body_modes [--edits N] PATH...
//   PATH      a file, or a directory: every regular file under it whose name
//             ends in ".py", or every file when it has no such file (fuzz
//             seed folders)
//   --edits   places edited per input (default 4, at most one per byte; 0:
//             the inputs only)
// Prints the counts; exits 1 on the first input whose modes disagree,
// after printing it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "parser/arena.h"
#include "parser/parser.h"
#include "util/utf8.h"

namespace {

struct Verdict {
  bool ok = false;
  gyx::py::SyntaxError error;
  bool operator==(const Verdict& o) const {
    return ok == o.ok &&
           (ok || (error.message == o.error.message && error.offset == o.error.offset));
  }
};

template <typename T>
Verdict verdict(const gyx::Result<T, gyx::py::SyntaxError>& parsed) {
  return parsed.ok() ? Verdict{true, {}} : Verdict{false, parsed.error()};
}

std::string describe(const Verdict& v) {
  return v.ok ? "accepted" : v.error.message + " at " + std::to_string(v.error.offset);
}

struct Counts {
  size_t inputs = 0, accepted = 0, rejected = 0;
};

struct Mode {
  const char* name;
  gyx::py::StatementOptions options;
};

const Mode kModes[] = {
    {"bodies kept", {.keep_bodies = true}},
    {"bodies dropped", {.keep_bodies = false}},
    {"bodies and expressions dropped", {.keep_bodies = false, .keep_expressions = false}},
    {"expressions dropped, lines in parts",
     {.keep_bodies = true, .keep_expressions = false, .line_part = 1}},
};

class Checker {
 public:
  // False (after printing why) when the modes disagree on `text`.
  bool check(const std::string& name, std::string_view text, Counts* counts) {
    if (!gyx::is_valid_utf8(text)) return true;  // turned down before any parse
    arena_.reset();
    const Verdict whole = verdict(gyx::py::parse_module(text, &arena_, &tokens_));
    ++counts->inputs;
    ++(whole.ok ? counts->accepted : counts->rejected);
    auto ignore = [](const gyx::py::Stmt*) {};
    for (const Mode& mode : kModes) {
      arena_.reset();
      const Verdict got =
          verdict(gyx::py::parse_statements(text, &arena_, &tokens_, mode.options, ignore));
      if (got == whole) continue;
      std::printf("modes disagree on %s:\n  parse_module: %s\n  %s: %s\n", name.c_str(),
                  describe(whole).c_str(), mode.name, describe(got).c_str());
      return false;
    }
    return true;
  }

 private:
  gyx::py::Arena arena_;
  std::vector<gyx::py::Token> tokens_;
};

// Fragments that, put into a valid text, often make a body invalid in a
// way one of the checks must catch.
constexpr std::string_view kFragments[] = {
    "(",      ")",    ":",  "=",       "*",           "**",       "\\",          "'",
    "\"\"\"", "\n",   "\t", "lambda:", "del",         " = 1\n",   "yield",       "f'{",
    "\\N{x}", "\\x1", "}",  "[",       ",",           "await ",   " as ",        "for x in",
    " if ",   "case", ":=", "\n    ",  "b'\xc3\xa9'", " '\\x1' ", " f'{x}\\x1' "};

constexpr size_t kEditsPerPlace = 2 + std::size(kFragments);

// Edit `k` of `text` at place `at`: the byte there deleted, doubled, or a
// fragment put before it.
std::string edit(std::string_view text, size_t at, size_t k) {
  std::string out(text);
  if (k == 0) out.erase(at, 1);
  else if (k == 1) out.insert(at, 1, out[at]);
  else out.insert(at, kFragments[k - 2]);
  return out;
}

std::vector<std::filesystem::path> inputs_under(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> all, py;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(
           dir, std::filesystem::directory_options::skip_permission_denied)) {
    if (!entry.is_regular_file() || entry.is_symlink()) continue;
    all.push_back(entry.path());
    if (entry.path().extension() == ".py") py.push_back(entry.path());
  }
  std::vector<std::filesystem::path>& chosen = py.empty() ? all : py;
  std::sort(chosen.begin(), chosen.end());
  return chosen;
}

}  // namespace

int main(int argc, char** argv) {
  size_t edits = 4;
  std::vector<std::filesystem::path> inputs;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--edits" && i + 1 < argc) {
      edits = std::strtoul(argv[++i], nullptr, 10);
    } else if (std::filesystem::is_directory(arg)) {
      for (auto& p : inputs_under(arg)) inputs.push_back(std::move(p));
    } else {
      inputs.emplace_back(arg);
    }
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "usage: gyx_body_modes [--edits N] PATH...\n");
    return 2;
  }
  Checker checker;
  Counts originals, edited;
  for (const auto& path : inputs) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!checker.check(path.string(), text, &originals)) return 1;
    const size_t places = std::min(edits, text.size());
    for (size_t p = 0; p < places; ++p) {
      const size_t at = text.size() * (2 * p + 1) / (2 * places);
      for (size_t k = 0; k < kEditsPerPlace; ++k) {
        const std::string name =
            path.string() + " (edit " + std::to_string(k) + " at byte " + std::to_string(at) + ")";
        if (!checker.check(name, edit(text, at, k), &edited)) return 1;
      }
    }
  }
  std::printf(
      "files: %zu (%zu accepted, %zu rejected); edited variants: %zu (%zu accepted, "
      "%zu rejected); all modes agree\n",
      originals.inputs, originals.accepted, originals.rejected, edited.inputs, edited.accepted,
      edited.rejected);
  return 0;
}
