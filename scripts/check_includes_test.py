#!/usr/bin/env python3
"""scripts/check-includes against small trees, each with one kind of fault."""

import importlib.machinery
import importlib.util
import json
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check-includes")

# Three modules in a row: app links lib publicly and base privately; lib
# links base publicly. So app reaches base both ways, but only privately by
# its own declaration.
MODULES = [
    ("gyx_app", "src/app", ["gyx_lib", "fmt::fmt"], ["gyx_base"]),
    ("gyx_lib", "src/lib", ["gyx_base"], []),
    ("gyx_base", "src/base", [], []),
    ("gyx_tool", "src/tool", ["gyx_lib"], []),
]

CASES = [
    # (name, files {path: text}, the places reported as "path:line")
    ("what each module declares, and includes that name no module",
     {"src/app/run.h": '#include <vector>\n#include "lib/lib.h"\n#include "app/other.h"\n',
      "src/app/run.cpp": '#include "app/run.h"\n#include "base/base.h"\n#include <sys/stat.h>\n',
      "src/app/run_test.cpp": '#include "base/base.h"\n#include "harness.h"\n',
      "src/lib/lib.h": '#include "base/base.h"\n',
      "src/base/base.h": "#pragma once\n",
      "tests/e2e.cpp": '#include "app/run.h"\n#include "base/base.h"\n'},
     []),
    ("relative includes, in a module or not, quoted or not",
     {"src/base/base.cpp": '#include "../app/run.h"\n  #  include <../lib/lib.h>\n',
      "src/lib/lib.cpp": '#include "base/../app/run.h"\n#include "/abs/app/run.h"\n',
      "tests/e2e.cpp": '#include "base/base.h"\n#include "../src/base/base.h"\n'},
     ["src/base/base.cpp:1", "src/base/base.cpp:2", "src/lib/lib.cpp:1", "src/lib/lib.cpp:2",
      "tests/e2e.cpp:2"]),
    ("a .cpp file or a test of a module that does not declare what it includes",
     {"src/tool/tool.cpp": '#include "lib/lib.h"\n#include "base/base.h"\n',
      "src/lib/lib_test.cpp": '#include "app/run.h"\n',
      "src/base/base.cpp": '#include <lib/lib.h>\n'},
     ["src/base/base.cpp:1", "src/lib/lib_test.cpp:1", "src/tool/tool.cpp:2"]),
    ("a header including what its module links privately or not at all",
     {"src/app/run.h": '#include "base/base.h"\n#include "tool/tool.h"\n#include "lib/lib.h"\n',
      "src/app/detail/inner.h": '#include "tool/tool.h"\n'},
     ["src/app/detail/inner.h:1", "src/app/run.h:1", "src/app/run.h:2"]),
    ("build and hidden directories are not looked at",
     {"out/CMakeCache.txt": "",
      "out/gen/page.cpp": '#include "../../src/app/run.h"\n',
      ".cache/x.h": '#include "../y.h"\n',
      "src/app/run.cpp": "int x;\n"},
     []),
]


def load_script():
    loader = importlib.machinery.SourceFileLoader("check_includes", SCRIPT)
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


def make_tree(top, files):
    for path, text in files.items():
        full = os.path.join(top, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)
    manifest = os.path.join(top, "out-modules.json")
    with open(manifest, "w") as f:
        json.dump({"modules": [{"name": n, "dir": os.path.join(top, d), "public": pub,
                                "private": priv} for n, d, pub, priv in MODULES]}, f)
    return manifest


class CheckIncludesTest(unittest.TestCase):
    def test_cases(self):
        check = load_script().check
        for name, files, want in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as top:
                errors = check(make_tree(top, files), top)
                self.assertEqual([e.split(": ")[0] for e in errors], want, "\n".join(errors))

    def test_the_command_fails_and_says_why(self):
        with tempfile.TemporaryDirectory() as top:
            manifest = make_tree(top, {"src/app/run.h": '#include "base/base.h"\n',
                                       "src/tool/tool.cpp": '#include "../app/run.h"\n'})
            run = subprocess.run([sys.executable, SCRIPT, manifest, top], capture_output=True,
                                 text=True)
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stdout.splitlines(), [
            'src/app/run.h:1: a header of gyx_app includes "base/base.h", but gyx_app links '
            'gyx_base privately: move it to DEPS',
            'src/tool/tool.cpp:1: relative include "../app/run.h": include a module\'s header '
            'as "<folder>/<file>.h"',
            "2 include(s) cross a module boundary",
        ])


if __name__ == "__main__":
    unittest.main()
