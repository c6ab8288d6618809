// The human report: cycle listing, group headers, import lines, traces and
// --strict.
#include <gtest/gtest.h>

#include "harness.h"

namespace gyx::e2e {
namespace {

// Two cycles of package app (2 and 3 files), one root-level cycle and one
// cycle suppressed by an ignore entry; src/app/d.py also imports a member of
// the first cycle on line 12.
const Files kExampleProject = {
    {"gyx.toml",
     "source-roots = [\"src\"]\n\n[[cycles.ignore]]\nfiles = [\"src/z1.py\", \"src/z2.py\"]\n"},
    {"src/app/a.py", "\n\nimport app.b\n"},
    {"src/app/b.py", "import app.a\n\n\nimport app.a\n"},
    {"src/app/c.py", "\nimport app.d\n"},
    {"src/app/d.py", "\n\n\n\n\n\nimport app.e\n\n\n\n\nimport app.a\n"},
    {"src/app/e.py", "\n\n\n\n\n\n\n\nimport app.c\n"},
    {"src/x.py", "\nimport y\n"},
    {"src/y.py", "\n\n\n\nimport x\n"},
    {"src/z1.py", "import z2\n"},
    {"src/z2.py", "import z1\n"},
};

const std::string kExampleListing =
    "\n"
    "--- dependency cycles (3) ---\n"
    "(1 cycles suppressed by ignore list)\n"
    "\n"
    "package: app (2 cycles)\n"
    "\n"
    "cycle 1 (2 files)\n"
    "  src/app/a.py (import at line 3)\n"
    "  src/app/b.py (imports at lines 1, 4)\n"
    "\n"
    "cycle 2 (3 files)\n"
    "  src/app/c.py (import at line 2)\n"
    "  src/app/d.py (import at line 7)\n"
    "  src/app/e.py (import at line 9)\n"
    "\n"
    "(root-level) (1 cycle)\n"
    "\n"
    "cycle 3 (2 files)\n"
    "  src/x.py (import at line 2)\n"
    "  src/y.py (import at line 5)\n";

// Impact section for a trace of src/app/d.py. The file is a member of cycle 2 and reaches cycle 1
// through its line-12 import of src/app/a.py, so it counts two cycles. The section follows the
// listing, which is why the expected outputs below concatenate the two.
const std::string kExampleImpact =
    "\n"
    "--- cycle impact ---\n"
    "\n"
    "trace: src/app/d.py (file)\n"
    "    impacted by 2 cycles:\n"
    "      cycle 1 (reachable via src/app/d.py:12 -> src/app/a.py)\n"
    "      cycle 2 (member)\n";

// Cases here share kExampleProject. --strict turns the exit code from 0 to 1 whenever cycles are
// listed or the traced file is impacted. Passing the same trace value twice, once as -t and once
// as --trace, still prints a single trace block.
TEST(E2eHumanReport, Examples) {
  // Each case gives a name, the project files, the arguments, the expected standard output, the
  // expected standard error and the exit code. The closed-output case expects nothing on standard
  // output, a Broken pipe error and exit 1.
  const Case cases[] = {
      {"cycles grouped by package", kExampleProject, {}, kExampleListing, "", 0},
      {"strict fails on cycles", kExampleProject, {"--strict"}, kExampleListing, "", 1},
      {"a traced member that reaches another cycle",
       kExampleProject,
       {"--trace", "src/app/d.py"},
       kExampleListing + kExampleImpact,
       "",
       0},
      {"strict fails on an impacted trace",
       kExampleProject,
       {"--trace", "src/app/d.py", "--strict"},
       kExampleListing + kExampleImpact,
       "",
       1},
      {"the same trace twice is reported once",
       kExampleProject,
       {"-t", "src/app/d.py", "--trace", "src/app/d.py"},
       kExampleListing + kExampleImpact,
       "",
       0},
      {"standard output closed",
       kExampleProject,
       {},
       "",
       "error: failed printing to standard output: Broken pipe\n",
       1,
       "",
       true},
  };
  run_cases(cases);
}

// One cycle, a/b in package app. c.py imports only os, which is not a project file, and lone.py is
// empty, so neither is ever impacted. src/app/ holds 3 files and src/ holds 4; these are the
// denominators in the directory traces below.
const Files kTwoFileCycle = {
    {"src/app/a.py", "import app.b\n"},
    {"src/app/b.py", "import app.a\n"},
    {"src/app/c.py", "import os\n"},
    {"src/lone.py", ""},
};

// Listing for kTwoFileCycle, used as the prefix of the trace outputs below.
const std::string kTwoFileListing =
    "\n--- dependency cycles (1) ---\n\npackage: app (1 cycle)\n\ncycle 1 (2 files)\n"
    "  src/app/a.py (import at line 1)\n  src/app/b.py (import at line 1)\n";

TEST(E2eHumanReport, Traces) {
  // With --trace given, these cases expect --strict to go by the traced paths alone. A trace of
  // the unimpacted c.py, or of values that match nothing, exits 0 even though cycle 1 is listed.
  // 'app/a.py' also gets a hint naming src/app/a.py, the file it matches under the source root,
  // and both unmatched values are listed under unknown paths.
  const Case cases[] = {
      {"no cycles, strict passes",
       {{"src/a.py", "import b\n"}, {"src/b.py", ""}},
       {"--strict"},
       "\n--- dependency cycles (0) ---\n",
       "",
       0},
      {"a file trace without impacts",
       kTwoFileCycle,
       {"--trace", "src/app/c.py", "--strict"},
       kTwoFileListing +
           "\n--- cycle impact ---\n\ntrace: src/app/c.py (file)\n  not impacted by any cycle\n",
       "",
       0},
      {"a directory trace lists only impacted files",
       kTwoFileCycle,
       {"--trace", "src/app/"},
       kTwoFileListing +
           "\n--- cycle impact ---\n\ntrace: src/app/ (directory, 2 of 3 files impacted)\n"
           "  src/app/a.py:\n    impacted by 1 cycle:\n      cycle 1 (member)\n"
           "  src/app/b.py:\n    impacted by 1 cycle:\n      cycle 1 (member)\n",
       "",
       0},
      {"a directory trace without impacts",
       kTwoFileCycle,
       {"--trace", "src/"},
       "\n--- dependency cycles (1) ---\n\npackage: app (1 cycle)\n\ncycle 1 (2 files)\n"
       "  src/app/a.py (import at line 1)\n  src/app/b.py (import at line 1)\n"
       "\n--- cycle impact ---\n\ntrace: src/ (directory, 2 of 4 files impacted)\n"
       "  src/app/a.py:\n    impacted by 1 cycle:\n      cycle 1 (member)\n"
       "  src/app/b.py:\n    impacted by 1 cycle:\n      cycle 1 (member)\n",
       "",
       0},
      {"a directory whose files reach no cycle",
       {{"src/a.py", ""}, {"src/p/b.py", ""}},
       {"--trace", "src/p"},
       "\n--- dependency cycles (0) ---\n\n--- cycle impact ---\n\n"
       "trace: src/p/ (directory, 0 of 1 files impacted)\n  no cycles impact this path\n",
       "",
       0},
      {"a chain of two hops with several lines each; a directory value written as ./src/lib",
       {{"src/app/a.py", "import app.b\n"},
        {"src/app/b.py", "import app.a\n"},
        {"src/app/t.py", "import lib.m\n\nimport lib.m\n"},
        {"src/lib/m.py", "import app.a, app.b\nimport app.a\n"}},
       {"--trace", "./src/lib,src/app/t.py"},
       kTwoFileListing +
           "\n--- cycle impact ---\n\ntrace: src/lib/ (directory, 1 of 1 files impacted)\n"
           "  src/lib/m.py:\n    impacted by 1 cycle:\n      cycle 1 (reachable via "
           "src/lib/m.py:1,2 -> src/app/a.py)\n"
           "\ntrace: src/app/t.py (file)\n    impacted by 1 cycle:\n"
           "      cycle 1 (reachable via src/app/t.py:1,3 -> src/lib/m.py:1,2 -> src/app/a.py)\n",
       "",
       0},
      {"unknown trace values, strict passes despite cycles",
       kTwoFileCycle,
       {"--trace", "nope.py,app/a.py", "--strict"},
       kTwoFileListing + "\n--- cycle impact ---\n\n(unknown paths: nope.py, app/a.py)\n",
       "warning: trace path 'nope.py' matched no first-party files\n"
       "warning: 'app/a.py' matched no files; paths are project-root-relative in 0.6.0 \u2014 did "
       "you "
       "mean 'src/app/a.py'?\n"
       "warning: trace path 'app/a.py' matched no first-party files\n",
       0},
  };
  run_cases(cases);
}

// Cycles are printed in runs, each under one group header: a package name, a cross-package list or
// (root-level). A header covers only consecutive cycles of the same group, so the sequence a, (a,
// b), a prints "package: a" twice.
TEST(E2eHumanReport, Groups) {
  // min-scc-size = 1 lets a self-import form a one-file cycle, whose member shows no import line.
  // The three notes follow the count in the order ignore list, ignore-dirs, package filter. A
  // cycle with one member at the root and one in pkg is grouped under pkg. Members are listed in
  // path order, so src/pkg/m.py comes before src/top.py.
  const Case cases[] = {
      {"a self-import with minimum size 1",
       {{"gyx.toml", "source-roots = [\"src\"]\n[cycles]\nmin-scc-size = 1\n"},
        {"src/s.py", "import s\n"}},
       {},
       "\n--- dependency cycles (1) ---\n\n(root-level) (1 cycle)\n\ncycle 1 (1 files)\n  "
       "src/s.py\n",
       "",
       0},
      {"packages [a], [a, b], [a] give three headers",
       {{"src/a/p.py", "import a.q\n"},
        {"src/a/q.py", "import a.p\n"},
        {"src/a/r.py", "import b.s\n"},
        {"src/b/s.py", "import b.t\n"},
        {"src/b/t.py", "import a.r\n"},
        {"src/a/w.py", "import a.x\n"},
        {"src/a/x.py", "import a.y\n"},
        {"src/a/y.py", "import a.z\n"},
        {"src/a/z.py", "import a.w\n"}},
       {},
       "\n--- dependency cycles (3) ---\n"
       "\npackage: a (1 cycle)\n\ncycle 1 (2 files)\n  src/a/p.py (import at line 1)\n"
       "  src/a/q.py (import at line 1)\n"
       "\n(cross-package: a, b) (1 cycle)\n\ncycle 2 (3 files)\n  src/a/r.py (import at line 1)\n"
       "  src/b/s.py (import at line 1)\n  src/b/t.py (import at line 1)\n"
       "\npackage: a (1 cycle)\n\ncycle 3 (4 files)\n  src/a/w.py (import at line 1)\n"
       "  src/a/x.py (import at line 1)\n  src/a/y.py (import at line 1)\n  src/a/z.py (import at "
       "line 1)\n",
       "",
       0},
      {"the three notes in order: ignore list, ignore-dirs, package filter",
       {{"gyx.toml",
         "source-roots = [\"src\"]\n[cycles]\nignore-dirs = [\"src/gen\"]\n"
         "[[cycles.ignore]]\nfiles = [\"src/z1.py\", \"src/z2.py\"]\n"},
        {"src/gen/a.py", "import gen.b\n"},
        {"src/gen/b.py", "import gen.a\n"},
        {"src/z1.py", "import z2\n"},
        {"src/z2.py", "import z1\n"}},
       {"--package"},
       "\n--- dependency cycles (0) ---\n(1 cycles suppressed by ignore list)\n(1 cycles ignored "
       "by ignore-dirs)\n"
       "(filtered to intra-package cycles)\n",
       "",
       0},
      {"a root-level member does not make the cycle root-level",
       {{"src/top.py", "import pkg.m\n"}, {"src/pkg/m.py", "import top\n"}},
       {},
       "\n--- dependency cycles (1) ---\n\npackage: pkg (1 cycle)\n\ncycle 1 (2 files)\n"
       "  src/pkg/m.py (import at line 1)\n  src/top.py (import at line 1)\n",
       "",
       0},
  };
  run_cases(cases);
}

}  // namespace
}  // namespace gyx::e2e
