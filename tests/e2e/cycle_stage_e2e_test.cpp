// The cycle stage and the checks: ignore entries with their warnings and
// hints, the package filter, the cyclic-files set and its direct-import
// baseline, and the two checks' verdicts.
#include <gtest/gtest.h>

#include "harness.h"

namespace gyx::e2e {
namespace {

// Prepends the source root, so each case writes only its [cycles] part; config("") gives a file
// with the root alone. Every fixture that uses it keeps its modules under src/.
std::string config(const std::string& body) {
  return "source-roots = [\"src\"]\n" + body;
}

const Files kPkgCycle = {
    {"src/pkg/a.py", "import pkg.b\n"},
    {"src/pkg/b.py", "import pkg.a\n"},
};

// Takes the files by value so the shared constants stay as they are; gyx.toml is added at the
// project root.
Files with(Files files, std::string toml) {
  files.emplace_back("gyx.toml", std::move(toml));
  return files;
}

const std::string kNoCyclesListing = "\n--- dependency cycles (0) ---\n";
// The heading counts reported cycles; a matched ignore entry moves its cycle into the suppressed
// line instead.
const std::string kOneIgnored =
    "\n--- dependency cycles (0) ---\n(1 cycles suppressed by ignore list)\n";

// An ignore entry matches a cycle whatever the order of its files, and a cycle matched by two
// entries is suppressed once with no warning for either. An unmatched entry is warned about with
// its files sorted, while its hint keeps the entry's own order and puts the source root in front
// of each file: [pkg/b.py, pkg/a.py] gives src/pkg/b.py, src/pkg/a.py.
TEST(E2eCycleStage, IgnoreEntries) {
  // With source-roots lib/ and src, the m entry is hinted under src and the n entry under lib, the
  // first root under which the entry's files form a detected cycle, and the trailing slash of lib/
  // is not doubled. Hints are sought among the cycles before --package drops cross-package ones,
  // so the p/q entry still gets one. Entries are matched only after min-scc-size and ignore-dirs
  // have removed cycles, so an entry for a removed cycle warns, without a hint since its paths are
  // already project-relative; ignore-dirs gets a count line of its own.
  const Case cases[] = {
      {"an entry in another file order suppresses silently",
       with(kPkgCycle, config("[[cycles.ignore]]\nfiles = [\"src/pkg/b.py\", \"src/pkg/a.py\"]\n")),
       {},
       kOneIgnored,
       "",
       0},
      {"two entries for one cycle both count as matched",
       with(kPkgCycle, config("[[cycles.ignore]]\nfiles = [\"src/pkg/a.py\", \"src/pkg/b.py\"]\n"
                              "[[cycles.ignore]]\nfiles = [\"src/pkg/b.py\", \"src/pkg/a.py\"]\n")),
       {},
       kOneIgnored,
       "",
       0},
      {"a source-root-relative entry gets a hint in its own file order",
       with(kPkgCycle, config("[[cycles.ignore]]\nfiles = [\"pkg/b.py\", \"pkg/a.py\"]\n")),
       {"--format", "json"},
       "{\n  \"version\": 2,\n  \"summary\": {\n    \"cycles_reported\": 1,\n    "
       "\"cycles_suppressed\": 0\n"
       "  },\n  \"cycles\": [\n    {\n      \"index\": 1,\n      \"packages\": [\n        "
       "\"pkg\"\n      ],\n"
       "      \"size\": 2,\n      \"files\": [\n        {\n          \"path\": \"src/pkg/a.py\",\n"
       "          \"import_lines\": [\n            1\n          ],\n          \"edges\": [\n       "
       "     {\n"
       "              \"to\": \"src/pkg/b.py\",\n              \"lines\": [\n                1\n"
       "              ]\n            }\n          ]\n        },\n        {\n"
       "          \"path\": \"src/pkg/b.py\",\n          \"import_lines\": [\n            1\n      "
       "    ],\n"
       "          \"edges\": [\n            {\n              \"to\": \"src/pkg/a.py\",\n"
       "              \"lines\": [\n                1\n              ]\n            }\n          "
       "]\n"
       "        }\n      ]\n    }\n  ]\n}\n",
       "warning: ignore entry [pkg/a.py, pkg/b.py] did not match any detected cycle\n"
       "  hint: ignore entry looks pre-0.6.0 (source-root-relative); rewrite to "
       "project-root-relative, "
       "e.g. files = [\"src/pkg/b.py\", \"src/pkg/a.py\"]\n",
       0},
      {"the hint names the first root that matches",
       {{"gyx.toml",
         "source-roots = [\"lib/\", \"src\"]\n[[cycles.ignore]]\nfiles = [\"m/a.py\", \"m/b.py\"]\n"
         "[[cycles.ignore]]\nfiles = [\"n/a.py\", \"n/b.py\"]\n"},
        {"src/m/a.py", "import m.b\n"},
        {"src/m/b.py", "import m.a\n"},
        {"lib/n/a.py", "import n.b\n"},
        {"lib/n/b.py", "import n.a\n"}},
       {"--package"},
       "\n--- dependency cycles (2) ---\n(filtered to intra-package cycles)\n"
       "\npackage: m (1 cycle)\n\ncycle 1 (2 files)\n  src/m/a.py (import at line 1)\n"
       "  src/m/b.py (import at line 1)\n"
       "\npackage: n (1 cycle)\n\ncycle 2 (2 files)\n  lib/n/a.py (import at line 1)\n"
       "  lib/n/b.py (import at line 1)\n",
       "warning: ignore entry [m/a.py, m/b.py] did not match any detected cycle\n"
       "  hint: ignore entry looks pre-0.6.0 (source-root-relative); rewrite to "
       "project-root-relative, "
       "e.g. files = [\"src/m/a.py\", \"src/m/b.py\"]\n"
       "warning: ignore entry [n/a.py, n/b.py] did not match any detected cycle\n"
       "  hint: ignore entry looks pre-0.6.0 (source-root-relative); rewrite to "
       "project-root-relative, "
       "e.g. files = [\"lib/n/a.py\", \"lib/n/b.py\"]\n",
       0},
      {"the hint also finds a cycle that --package removes afterwards",
       {{"gyx.toml", config("[[cycles.ignore]]\nfiles = [\"q/n.py\", \"p/m.py\"]\n")},
        {"src/p/m.py", "import q.n\n"},
        {"src/q/n.py", "import p.m\n"}},
       {"--package"},
       "\n--- dependency cycles (0) ---\n(filtered to intra-package cycles)\n",
       "warning: ignore entry [p/m.py, q/n.py] did not match any detected cycle\n"
       "  hint: ignore entry looks pre-0.6.0 (source-root-relative); rewrite to "
       "project-root-relative, "
       "e.g. files = [\"src/q/n.py\", \"src/p/m.py\"]\n",
       0},
      {"an entry for a cycle the size filter removed is unmatched",
       with(kPkgCycle, config("[cycles]\nmin-scc-size = 3\n[[cycles.ignore]]\n"
                              "files = [\"src/pkg/a.py\", \"src/pkg/b.py\"]\n")),
       {},
       kNoCyclesListing,
       "warning: ignore entry [src/pkg/a.py, src/pkg/b.py] did not match any detected cycle\n",
       0},
      {"an entry for a cycle ignore-dirs removed is unmatched",
       with(kPkgCycle, config("[cycles]\nignore-dirs = [\"src/pkg\"]\n[[cycles.ignore]]\n"
                              "files = [\"src/pkg/a.py\", \"src/pkg/b.py\"]\n")),
       {},
       "\n--- dependency cycles (0) ---\n(1 cycles ignored by ignore-dirs)\n",
       "warning: ignore entry [src/pkg/a.py, src/pkg/b.py] did not match any detected cycle\n",
       0},
      {"a root of \".\" never gives a hint",
       {{"gyx.toml", "source-roots = [\".\"]\n[[cycles.ignore]]\nfiles = [\"a.py\", \"c.py\"]\n"},
        {"a.py", "import b\n"},
        {"b.py", "import a\n"}},
       {"--format", "json", "--check-max-cycles", "--max-cycles", "5"},
       "",
       "warning: ignore entry [a.py, c.py] did not match any detected cycle\n"
       "cycle count 1 within max-cycles 5\n",
       0},
  };
  // The last case also shows that a check prints only its verdict, on standard error, and nothing
  // on standard output, although --format json is given.
  run_cases(cases);
}

// src/p/x.py and src/p/z.py import each other; src/p/x.py also reaches
// src/q/__init__.py only through the ancestor edge of `import q.m`, and that
// package imports src/p/x.py back.
const Files kDerived = {
    {"src/p/x.py", "import q.m\nimport p.z\n"},
    {"src/p/z.py", "import p.x\n"},
    {"src/q/__init__.py", "import p.x\n"},
    {"src/q/m.py", ""},
};

// kDerived with src/w.py, which reaches the cycle only through the ancestor
// edge of its `import q.m`: with src/p/ and src/q/__init__.py excluded, the
// cycle stays for the report, while the direct graph, which has no such
// edge, loses all three files.
Files derived_reached_by_ancestor_edge() {
  // Works on a copy, so kDerived itself stays without src/w.py for the other cases.
  Files files = kDerived;
  files.emplace_back("src/w.py", "import q.m\n");
  return files;
}

// The stored cyclic-files list is empty in most cases, so every member of the computed set shows
// with a + and the check exits 1; an unchanged set exits 0 and reports its size.
TEST(E2eCycleStage, CyclicFilesAndChecks) {
  // With this baseline the set keeps only files that are cyclic through direct imports:
  // src/q/__init__.py joins the cycle only through the ancestor edge of import q.m, so it drops
  // out.
  const std::string baseline = config("[cycles]\nignore-derived-ancestor-init = true\n");
  const Case cases[] = {
      {"the direct baseline keeps only directly cyclic members",
       with(kDerived, baseline),
       {"--check-cyclic-files"},
       "",
       "cyclic files changed:\n  + src/p/x.py\n  + src/p/z.py\n",
       1},
      {"the direct graph loses the same excluded files, so the whole cycle counts",
       with(derived_reached_by_ancestor_edge(), baseline),
       {"--check-cyclic-files", "--exclude", "src/p/,src/q/__init__.py"},
       "",
       "cyclic files changed:\n  + src/p/x.py\n  + src/p/z.py\n  + src/q/__init__.py\n",
       1},
      {"without the baseline every member counts",
       with(kDerived, config("")),
       {"--check-cyclic-files"},
       "",
       "cyclic files changed:\n  + src/p/x.py\n  + src/p/z.py\n  + src/q/__init__.py\n",
       1},
      {"the baseline does not change the report",
       with(kDerived, baseline),
       {},
       "\n--- dependency cycles (1) ---\n\n(cross-package: p, q) (1 cycle)\n\ncycle 1 (3 files)\n"
       "  src/p/x.py (imports at lines 1, 2)\n  src/p/z.py (import at line 1)\n"
       "  src/q/__init__.py (import at line 1)\n",
       "",
       0},
      {"the baseline without ancestor edges warns when the set is needed",
       with(kDerived, baseline),
       {"--no-include-ancestor-init", "--check-cyclic-files"},
       "",
       "warning: --ignore-derived-ancestor-init / [cycles] ignore-derived-ancestor-init has no "
       "effect when "
       "include-ancestor-init is disabled\n"
       "cyclic files changed:\n  + src/p/x.py\n  + src/p/z.py\n",
       1},
      {"and stays silent when it is not",
       with(kDerived, config("")),
       {"--no-include-ancestor-init", "--ignore-derived-ancestor-init"},
       "\n--- dependency cycles (1) ---\n\npackage: p (1 cycle)\n\ncycle 1 (2 files)\n"
       "  src/p/x.py (import at line 2)\n  src/p/z.py (import at line 1)\n",
       "",
       0},
      {"an ignored cycle still counts for the cyclic-files check",
       with(kPkgCycle,
            config("[cycles]\ncyclic-files = [\" src/pkg/a.py\", \"src\\\\pkg\\\\b.py\"]\n"
                   "[[cycles.ignore]]\nfiles = [\"src/pkg/a.py\", \"src/pkg/b.py\"]\n")),
       {"--check-cyclic-files", "--format", "json"},
       "",
       "cyclic files unchanged (2 files)\n",
       0},
      {"a cycle ignore-dirs removed is not in the set",
       with(kPkgCycle, config("[cycles]\nignore-dirs = [\"src/pkg\"]\n")),
       {"--check-cyclic-files"},
       "",
       "cyclic files unchanged (0 files)\n",
       0},
      {"package filter: no cycle left, the set keeps its files",
       {{"gyx.toml", config("[cycles]\ncyclic-files = [\"src/p/m.py\", \"src/stale.py\"]\n")},
        {"src/p/m.py", "import q.n\n"},
        {"src/q/n.py", "import p.m\n"}},
       {"--package", "--check-cyclic-files"},
       "",
       "cyclic files changed:\n  + src/q/n.py\n  - src/stale.py\n",
       1},
      {"the budget counts the cycles the package filter leaves",
       {{"src/p/m.py", "import q.n\n"},
        {"src/q/n.py", "import p.m\n"},
        {"src/p/a.py", "import p.b\n"},
        {"src/p/b.py", "import p.a\n"}},
       {"--package", "--check-max-cycles", "--max-cycles", "0"},
       "",
       "cycle count 1 exceeds max-cycles 0\n",
       1},
      {"cycles removed by ignore-dirs or an ignore entry do not count",
       with({{"src/pkg/a.py", "import pkg.b\n"},
             {"src/pkg/b.py", "import pkg.a\n"},
             {"src/gen/c.py", "import gen.d\n"},
             {"src/gen/d.py", "import gen.c\n"}},
            config("[cycles]\nignore-dirs = [\"src/gen\"]\n[[cycles.ignore]]\n"
                   "files = [\"src/pkg/a.py\", \"src/pkg/b.py\"]\n")),
       {"--check-max-cycles", "--max-cycles", "0"},
       "",
       "cycle count 0 within max-cycles 0\n",
       0},
      {"an empty project within a zero budget",
       {{"src/", ""}},
       {"--check-max-cycles", "--max-cycles", "0"},
       "",
       "cycle count 0 within max-cycles 0\n",
       0},
  };
  // A stored entry with a leading space and one with backslashes still equal the computed files.
  // The set counts a cycle an ignore entry suppresses and keeps both files of a cycle --package
  // filters out, so src/q/n.py is added and the stale entry removed; a cycle ignore-dirs removed
  // is not in it. The max-cycles budget, by contrast, counts only cycles left after --package,
  // ignore-dirs and ignore entries, and a count equal to the budget passes.
  run_cases(cases);
}

}  // namespace
}  // namespace gyx::e2e
