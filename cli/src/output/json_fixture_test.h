// Shared test data of the report writer, reader and end-to-end tests: the
// report of a project where src/app/a.py and src/app/b.py import each other
// and the traced src/app/c.py imports src/app/a.py on line 2, and its exact
// text; and the text of a report without cycles.
#pragma once

#include <string>

#include "output/json_report.h"

namespace gyx::testing {

inline JsonReport example_report() {
  JsonReport r;
  r.summary = {1, 0};
  JsonCycle cycle;
  cycle.index = 1;
  cycle.packages = {"app"};
  cycle.size = 2;
  cycle.files = {
      {"src/app/a.py", {1}, {{"src/app/b.py", {1}}}},
      {"src/app/b.py", {3}, {{"src/app/a.py", {3}}}},
  };
  r.cycles = {cycle};
  JsonImpactEntry impact{
      1, "reachable", "src/app/a.py", {2}, {{"src/app/c.py", "src/app/a.py", {2}}}};
  r.traced = {{"src/app/c.py", "file", {{"src/app/c.py", {impact}}}}};
  return r;
}

inline const std::string kExampleText = R"json(
{
  "version": 2,
  "summary": {
    "cycles_reported": 1,
    "cycles_suppressed": 0
  },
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
            3
          ],
          "edges": [
            {
              "to": "src/app/a.py",
              "lines": [
                3
              ]
            }
          ]
        }
      ]
    }
  ],
  "traced": [
    {
      "path": "src/app/c.py",
      "kind": "file",
      "files": [
        {
          "path": "src/app/c.py",
          "impacts": [
            {
              "cycle_index": 1,
              "relationship": "reachable",
              "entry": "src/app/a.py",
              "from_lines": [
                2
              ],
              "path": [
                {
                  "from": "src/app/c.py",
                  "to": "src/app/a.py",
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
  ]
}
)json";

// The text above without the line breaks that frame the raw string.
inline std::string example_text() {
  return kExampleText.substr(1, kExampleText.size() - 2);
}

// The start of every report with no cycles and nothing suppressed, up to its
// empty cycle list.
inline const std::string kNoCyclesHead =
    "{\n  \"version\": 2,\n  \"summary\": {\n    \"cycles_reported\": 0,\n"
    "    \"cycles_suppressed\": 0\n  },\n  \"cycles\": []";

// The whole report of a run without cycles, excluded paths or traces, as the
// program prints it (with its newline).
inline std::string no_cycles_output() {
  return kNoCyclesHead + "\n}\n";
}

}  // namespace gyx::testing
