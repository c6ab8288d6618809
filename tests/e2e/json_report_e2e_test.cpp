// The JSON report: layout, counts, import lines and edges, traces, excluded
// labels, the optional cyclic-files list and --strict.
#include <gtest/gtest.h>

#include "harness.h"
#include "output/json_fixture_test.h"

namespace gyx::e2e {
namespace {

const Files kTracedProject = {
    {"src/app/a.py", "import app.b\n"},
    {"src/app/b.py", "\n\nimport app.a\n"},
    {"src/app/c.py", "\nimport app.a\n"},
};

// The example report of the JSON format, reproduced from the project above;
// the writer tests hold the same text.
const std::string kTracedReport = gyx::testing::example_text() + "\n";

// Output of a run with no cycles, taken from the writer fixture. Two cases expect this same text,
// one with --show-cyclic-files and one with --verbose.
const std::string kNoCycles = gyx::testing::no_cycles_output();

TEST(E2eJsonReport, Example) {
  // Only the impacted trace combined with --strict exits 1. In JSON mode --verbose is expected to
  // add nothing to either stream. The closed-output case expects no output, a Broken pipe error
  // and exit 1.
  const Case cases[] = {
      {"a reachable cycle from a traced file",
       kTracedProject,
       {"--format", "json", "--trace", "src/app/c.py"},
       kTracedReport,
       "",
       0},
      {"strict fails on the impacted trace",
       kTracedProject,
       {"--format", "json", "--trace", "src/app/c.py", "--strict"},
       kTracedReport,
       "",
       1},
      {"no cycles, strict passes",
       {{"src/a.py", "import b\n"}, {"src/b.py", ""}},
       {"--format", "json", "--strict", "--show-cyclic-files"},
       kNoCycles,
       "",
       0},
      {"verbose is silent in JSON mode",
       {{"src/a.py", "import b\n"}, {"src/b.py", ""}},
       {"--format", "json", "--verbose"},
       kNoCycles,
       "",
       0},
      {"standard output closed",
       kTracedProject,
       {"--format", "json"},
       "",
       "error: failed printing to standard output: Broken pipe\n",
       1,
       "",
       true},
  };
  run_cases(cases);
}

TEST(E2eJsonReport, CountsAndLists) {
  // Three cycles are suppressed: two under src/gen by ignore-dirs and x/y by the ignore entry, so
  // cycles_suppressed is 3. The p/q cycle crosses packages, so --package drops it from cycles
  // without counting it as suppressed. cyclic_files still lists the p/q and x/y files but none
  // from src/gen.
  const Files suppressed = {
      {"gyx.toml",
       "source-roots = [\"src\"]\n[cycles]\nignore-dirs = [\"src/gen\"]\n"
       "[[cycles.ignore]]\nfiles = [\"src/y.py\", \"src/x.py\"]\n"},
      {"src/gen/a.py", "import gen.b\n"},
      {"src/gen/b.py", "import gen.a\n"},
      {"src/gen/c.py", "import gen.d\n"},
      {"src/gen/d.py", "import gen.c\n"},
      {"src/x.py", "import y\n"},
      {"src/y.py", "import x\n"},
      {"src/p/m.py", "import q.n\n"},
      {"src/q/n.py", "import p.m\n"},
  };
  const Files lines = {
      {"src/a.py", "\n\nimport b, c\n\n\n\nimport b; import b\n"},
      {"src/b.py", "import a\n"},
      {"src/c.py", "\nimport a\n"},
  };
  const Files backslash = {
      {"src/p\\q/a.py", "from . import b\n"},
      {"src/p\\q/b.py", "from . import a\n"},
  };
  const Case cases[] = {
      {"a backslash in a file name stays in the cycle's files but is a slash in cyclic_files",
       backslash,
       {"--format", "json", "--show-cyclic-files"},
       R"({
  "version": 2,
  "summary": {
    "cycles_reported": 1,
    "cycles_suppressed": 0
  },
  "cycles": [
    {
      "index": 1,
      "packages": [
        "p"
      ],
      "size": 2,
      "files": [
        {
          "path": "src/p\\q/a.py",
          "import_lines": [
            1
          ],
          "edges": [
            {
              "to": "src/p\\q/b.py",
              "lines": [
                1
              ]
            }
          ]
        },
        {
          "path": "src/p\\q/b.py",
          "import_lines": [
            1
          ],
          "edges": [
            {
              "to": "src/p\\q/a.py",
              "lines": [
                1
              ]
            }
          ]
        }
      ]
    }
  ],
  "cyclic_files": [
    "src/p/q/a.py",
    "src/p/q/b.py"
  ]
}
)",
       "",
       0},
      {"ignore-dirs and ignore entries are summed; package and size filters are not",
       suppressed,
       {"--format", "json", "--package", "--show-cyclic-files"},
       R"({
  "version": 2,
  "summary": {
    "cycles_reported": 0,
    "cycles_suppressed": 3
  },
  "cycles": [],
  "cyclic_files": [
    "src/p/m.py",
    "src/q/n.py",
    "src/x.py",
    "src/y.py"
  ]
}
)",
       "",
       0},
      {"import lines are the union of the edges' lines",
       lines,
       {"--format", "json"},
       R"({
  "version": 2,
  "summary": {
    "cycles_reported": 1,
    "cycles_suppressed": 0
  },
  "cycles": [
    {
      "index": 1,
      "packages": [],
      "size": 3,
      "files": [
        {
          "path": "src/a.py",
          "import_lines": [
            3,
            7
          ],
          "edges": [
            {
              "to": "src/b.py",
              "lines": [
                3,
                7
              ]
            },
            {
              "to": "src/c.py",
              "lines": [
                3
              ]
            }
          ]
        },
        {
          "path": "src/b.py",
          "import_lines": [
            1
          ],
          "edges": [
            {
              "to": "src/a.py",
              "lines": [
                1
              ]
            }
          ]
        },
        {
          "path": "src/c.py",
          "import_lines": [
            2
          ],
          "edges": [
            {
              "to": "src/a.py",
              "lines": [
                2
              ]
            }
          ]
        }
      ]
    }
  ]
}
)",
       "",
       0},
  };
  run_cases(cases);
}

TEST(E2eJsonReport, TracesAndExclusions) {
  // app holds the a/b cycle plus c.py, which has no imports. tools/t.py is in no cycle, so
  // excluding it leaves the cycle output unchanged.
  const Files project = {
      {"src/app/a.py", "import app.b\n"},
      {"src/app/b.py", "import app.a\n"},
      {"src/app/c.py", ""},
      {"src/tools/t.py", ""},
  };
  // Fragments joined into full reports. head ends after the summary and cycle ends after the
  // cycles array, each with a trailing comma, because a traced, unknown_paths or excluded key
  // follows.
  const std::string cycle = R"(
  "cycles": [
    {
      "index": 1,
      "packages": [
        "app"
      ],
      "size": 2,
      "files": [
        {
          "path": "src/app/a.py",
          "import_lines": [
            1
          ],
          "edges": [
            {
              "to": "src/app/b.py",
              "lines": [
                1
              ]
            }
          ]
        },
        {
          "path": "src/app/b.py",
          "import_lines": [
            1
          ],
          "edges": [
            {
              "to": "src/app/a.py",
              "lines": [
                1
              ]
            }
          ]
        }
      ]
    }
  ],)";
  const std::string head = R"({
  "version": 2,
  "summary": {
    "cycles_reported": 1,
    "cycles_suppressed": 0
  },)";
  // Unlike the human report, a JSON directory trace lists every matched file: c.py appears with no
  // impacts key. A member impact gives the file itself as its entry. The two spellings src/tools/
  // and ./src/tools give the same label, and both are kept. The unmatched 'missing' only adds a
  // warning.
  const Case cases[] = {
      {"a directory trace lists every matched file",
       project,
       {"--format", "json", "--trace", "src/app"},
       head + cycle + R"(
  "traced": [
    {
      "path": "src/app/",
      "kind": "directory",
      "files": [
        {
          "path": "src/app/a.py",
          "impacts": [
            {
              "cycle_index": 1,
              "relationship": "member",
              "entry": "src/app/a.py"
            }
          ]
        },
        {
          "path": "src/app/b.py",
          "impacts": [
            {
              "cycle_index": 1,
              "relationship": "member",
              "entry": "src/app/b.py"
            }
          ]
        },
        {
          "path": "src/app/c.py"
        }
      ]
    }
  ]
}
)",
       "",
       0},
      {"unknown trace values with strict pass",
       project,
       {"--format", "json", "--trace", "nope.py", "--strict"},
       head + cycle + R"(
  "unknown_paths": [
    "nope.py"
  ]
}
)",
       "warning: trace path 'nope.py' matched no first-party files\n",
       0},
      {"two spellings of one directory give two labels",
       project,
       {"--format", "json", "--exclude", "src/tools/,./src/tools", "--exclude", "missing"},
       head + cycle + R"(
  "excluded": [
    "src/tools/",
    "src/tools/"
  ]
}
)",
       "warning: exclude path 'missing' matched no first-party files\n",
       0},
  };
  run_cases(cases);
}

}  // namespace
}  // namespace gyx::e2e
