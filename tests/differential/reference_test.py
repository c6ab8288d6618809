#!/usr/bin/python3
"""Checks the reference collector itself on small cases whose answers are
known, so that a disagreement points at gyx rather than at the reference."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reference  # noqa: E402


def run(source, combo):
    """The records of `combo` for `source` (str or bytes), as compact tuples:
    (line, kind, module, level, [(name, asname)...]); or the status text."""
    data = source.encode("utf-8") if isinstance(source, str) else source
    with tempfile.NamedTemporaryFile(suffix=".py", delete=False) as f:
        f.write(data)
    try:
        out = reference.extract_file(f.name)
    finally:
        os.unlink(f.name)
    if out["status"] != "ok":
        return out["status"]
    return [(r["line"], r["kind"], r["module"], r["level"],
             [tuple(n) for n in r["names"]]) for r in out["results"][combo]]


def strings(source, combo):
    result = run(source, combo)
    return [(r[0], r[4][0][0]) for r in result if r[1] == "string"]


class StatementTest(unittest.TestCase):
    def test_import_forms(self):
        src = ("import a.b as c, d\n"
               "from . import x\n"
               "from ..pkg.sub import *\n"
               "from m import (\n    p as q,\n    r)\n")
        self.assertEqual(run(src, "L0S0"), [
            (1, "import", None, 0, [("a.b", "c"), ("d", None)]),
            (2, "from", None, 1, [("x", None)]),
            (3, "from", "pkg.sub", 2, [("*", None)]),
            (4, "from", "m", 0, [("p", "q"), ("r", None)]),
        ])

    def test_depth(self):
        src = ("if TYPE_CHECKING:\n    import a\n"
               "def f():\n    import b\n"
               "class C:\n    from c import d\n"
               "import e\n")
        self.assertEqual([r[0] for r in run(src, "L0S0")], [7])
        self.assertEqual([r[0] for r in run(src, "L1S0")], [2, 4, 6, 7])

    def test_empty_and_errors(self):
        self.assertEqual(run("", "L0S0"), [])
        self.assertEqual(run("# only a comment\n", "L1A0"), [])
        self.assertEqual(run("print 'x'\n", "L0S0"), "error")
        self.assertEqual(run(b"x = '\xff'\n", "L0S0"), "skip")
        self.assertEqual(run(b"# -*- coding: latin-1 -*-\nx = 1\n", "L0S0"), "skip")
        self.assertEqual(run(b"# coding: utf-8\nimport a\n", "L0S0"),
                         [(2, "import", None, 0, [("a", None)])])

    def test_line_ends(self):
        src = "import a\n\nimport b\n"
        self.assertEqual(run(src.replace("\n", "\r\n"), "L0S0"), run(src, "L0S0"))
        # Only '\n' ends a line: lone carriage returns stay on line 1.
        self.assertEqual([r[0] for r in run("import a\rimport b\r", "L0S0")], [1, 1])
        self.assertEqual([r[0] for r in run("\ufeffimport a\nimport b\n", "L0S0")], [1, 2])


class StringImportTest(unittest.TestCase):
    def test_call_sites(self):
        src = ("import importlib\n"
               "importlib.import_module(\n    'pkg.mod')\n"
               "__import__('os')\n"
               "import_module('.sub', 'pkg')\n"
               "import_module(name)\n"
               "x.__import__('no')\n"
               "def f():\n    import_module('inner')\n")
        self.assertEqual(strings(src, "L0SC"), [(3, "pkg.mod"), (4, "os")])
        self.assertEqual(strings(src, "L1SC"), [(3, "pkg.mod"), (4, "os"), (9, "inner")])
        self.assertEqual(strings(src, "L0S0"), [])

    def test_all_mode_min_dots(self):
        src = ('"""a.b.c"""\n'
               "x = 'pkg.sub.mod'\n"
               "y = 'pkg.mod'\n"
               "z = 'pkg.sub.mod '\n"
               "w = 'pkg.sub.mod-x'\n"
               "v = f'pkg.sub.{x}' + f'{\"q.r.s\"}'\n"
               "u = b'b.y.tes'\n")
        self.assertEqual(strings(src, "L0A2"),
                         [(1, "a.b.c"), (2, "pkg.sub.mod"), (6, "q.r.s")])
        self.assertEqual(strings(src, "L0A0"),
                         [(1, "a.b.c"), (2, "pkg.sub.mod"), (3, "pkg.mod"), (6, "q.r.s")])

    def test_where_strings_are_examined(self):
        src = ("def f(a: 'n.o.one' = 'd.e.fault', *, k='k.w.only') -> 'r.e.turn':\n"
               "    x: 'l.o.cal' = 1\n"
               "[v for v in 'i.t.er']\n"
               "g: 'v.a.r' = 0\n"
               "lambda q='l.a.m': 'b.o.dy'\n"
               "{'k.e.y': 'v.a.l', **m}\n")
        self.assertEqual([s for _, s in strings(src, "L0A2")],
                         ["d.e.fault", "k.w.only", "r.e.turn", "v.a.r",
                          "l.a.m", "b.o.dy", "k.e.y", "v.a.l"])
        self.assertEqual([s for _, s in strings(src, "L1A2")],
                         ["d.e.fault", "k.w.only", "l.o.cal", "r.e.turn", "v.a.r",
                          "l.a.m", "b.o.dy", "k.e.y", "v.a.l"])

    def test_pre_order(self):
        src = "import_module('a.b.c', 'x.y.z')\n"
        self.assertEqual(strings(src, "L0SC"), [(1, "a.b.c")])
        self.assertEqual(strings(src, "L0A2"), [(1, "a.b.c"), (1, "x.y.z")])

    def test_match_patterns(self):
        src = ("match x:\n"
               "    case {'a.b.c': 'd.e.f', 'g.h.i': C(k='j.k.l')} if 'm.n.o':\n"
               "        'p.q.r'\n")
        self.assertEqual([s for _, s in strings(src, "L0A2")],
                         ["a.b.c", "g.h.i", "d.e.f", "j.k.l", "m.n.o"])
        self.assertEqual(strings(src, "L1A2")[-1], (3, "p.q.r"))


class DottedNameTest(unittest.TestCase):
    def test_cases(self):
        passing = ["pkg.mod", "_x.y2", "os", "é.ß", "a.x\u00b2", "ǅ.ⅰ"]
        failing = ["", ".rel", "pkg.", "a..b", "a-b.c", "1a.b", "pkg/mod",
                   "a b", "a.b ", "\u00b2a", "a.\u2028"]
        for text in passing:
            self.assertTrue(reference.is_dotted_name(text), text)
        for text in failing:
            self.assertFalse(reference.is_dotted_name(text), text)

    def test_alphabetic_table_is_loaded(self):
        # Combining vowel signs are Alphabetic without being letters.
        self.assertTrue(reference.is_dotted_name("\u0915\u093e"))


if __name__ == "__main__":
    unittest.main()
