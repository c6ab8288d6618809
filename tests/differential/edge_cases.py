#!/usr/bin/python3
"""Edge cases of the grammar and of the extraction rules.

COMPARED files are checked against Python's ast like real code (through
check.py): small sources at the corners of the tokenizer, the grammar, the
syntax errors and the collector's rules, plus the nesting limits that
CPython itself enforces. NEWER files use syntax that the installed Python
does not know yet; their answers were worked out by hand.

Usage: edge_cases.py --dump PATH/gyx_extract_dump [--jobs N]
Exit status 1 when a compared file disagrees or a newer one differs from
its answer.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# name -> source; "bad_" sources are rejected by Python.
COMPARED = {
    'bad_ann_star': '*a: int\n',
    'bad_ann_tuple': 'a, b: int\n',
    'bad_assign_debug': '__debug__ = 1\n',
    'bad_assign_keyword': 'None = 1\n',
    'bad_assign_literal': '1 = x\n',
    'bad_async_comp': '[x async for x in y]\n',
    'bad_async_for_out': 'async for x in y: pass\n',
    'bad_aug': 'a, b += 1\n',
    'bad_await_lambda': 'async def f():\n    lambda: await x\n',
    'bad_await_out': 'await x\n',
    'bad_backtick': 'x = `a`\n',
    'bad_bom_middle': 'x = 1\n\ufeffy = 2\n',
    'bad_break': 'break\n',
    'bad_bytes_escape': 'x = b"\\N{BULLET}"\n',
    'bad_bytes_nonascii': 'x = b"é"\n',
    'bad_class_kw': 'class C(a=1, b): pass\n',
    'bad_close': 'x = 1)\n',
    'bad_comp_target': '[x for f() in y]\n',
    'bad_continuation_eof': 'x = 1 \\',
    'bad_continue_finally': 'for x in y:\n    try:\n        pass\n    finally:\n        continue\n',
    'bad_decimal': 'x = 1.e\n',
    'bad_decorator': '@\ndef f(): pass\n',
    'bad_dedent': 'if x:\n    import a\n  import b\n',
    'bad_default_except': 'try:\n    pass\nexcept:\n    pass\nexcept E:\n    pass\n',
    'bad_del': 'del f()\n',
    'bad_del_paren': 'del (a, f())\n',
    'bad_dict_star': '{*a: 1}\n',
    'bad_else': 'else: pass\n',
    'bad_escape': 'x = "\\N{NOT A NAME}"\n',
    'bad_except_star_bare': 'try:\n    pass\nexcept*:\n    pass\n',
    'bad_exec': 'exec "x"\n',
    'bad_fstring_conv': 'x = f"{a!x}"\n',
    'bad_fstring_empty': 'x = f"{}"\n',
    'bad_fstring_hash': 'x = f"{a#}"\n',
    'bad_fstring_lone': 'x = f"}"\n',
    'bad_future': 'from __future__ import braces\n',
    'bad_future_late': 'import a\nfrom __future__ import annotations\n',
    'bad_gen_unparen': 'f(x for x in y, 1)\n',
    'bad_global_param': 'def f(a):\n    global a\n',
    'bad_identifier_start_digit': '١x = 1\n',
    'bad_import_star_func': 'def f():\n    from m import *\n',
    'bad_indent_start': '  import a\n',
    'bad_invalid_char': 'x = 1 $ 2\n',
    'bad_keyword_arg': 'f(1=2)\n',
    'bad_kw_repeat': 'f(a=1, a=2)\n',
    'bad_kwonly_bare': 'def f(*): pass\n',
    'bad_lambda_ann': 'lambda x: int: 1\n',
    'bad_lambda_default': 'def f(a=1, b): pass\n',
    'bad_lambda_star': 'lambda *: 1\n',
    'bad_long': 'x = 10L\n',
    'bad_match_bind2': 'match x:\n    case [a, a]: pass\n',
    'bad_match_irrefutable': 'match x:\n    case a:\n        pass\n    case 1:\n        pass\n',
    'bad_match_or_names': 'match x:\n    case [a] | [b]: pass\n',
    'bad_match_star2': 'match x:\n    case [*a, *b]: pass\n',
    'bad_mismatch': 'x = (1]\n',
    'bad_mix': 'x = "a" b"b"\n',
    'bad_nbsp': 'x =\xa01\n',
    'bad_ne': 'x = 1 <> 2\n',
    'bad_nonlocal_global': 'def f():\n    global x\n    nonlocal x\n',
    'bad_nonlocal_mod': 'nonlocal x\n',
    'bad_number': 'x = 0777\n',
    'bad_number2': 'x = 1__0\n',
    'bad_number3': 'x = 1_\n',
    'bad_octal_old': 'x = 0o8\n',
    'bad_param_repeat': 'def f(a, a): pass\n',
    'bad_pos_after_kw': 'f(a=1, 2)\n',
    'bad_print': 'print "x"\n',
    'bad_rb_f': 'x = bf"x"\n',
    'bad_return_expr': 'return x\n',
    'bad_return_gen_async': 'async def f():\n    yield 1\n    return 2\n',
    'bad_semicolon_compound': 'x = 1; if x: pass\n',
    'bad_slash_first': 'def f(/, a): pass\n',
    'bad_star': '*a = 1\n',
    'bad_star_expr': 'x = *a\n',
    'bad_star_expr2': 'print(*a for a in b)\n',
    'bad_starstar_pos': 'f(**a, *b)\n',
    'bad_string_eol': 'x = "abc\n',
    'bad_tab_ws': 'if x:\n  \timport a\n        import b\n',
    'bad_target': 'f() = 1\n',
    'bad_u_escape': 'x = "\\u12"\n',
    'bad_unclosed': 'x = [1, 2\n',
    'bad_unicode_escape': 'x = "\\U99999999"\n',
    'bad_unicode_ident': 'x€ = 1\n',
    'bad_ur': 'x = ur"x"\n',
    'bad_walrus': 'x := 1\n',
    'bad_walrus_attr': '(a.b := 1)\n',
    'bad_walrus_comp_iter': '[x for x in (y := [1])]\n',
    'bad_with_star': 'with *a: pass\n',
    'bad_x_escape': 'x = "\\x1"\n',
    'bad_yield_class': 'class C:\n    yield 1\n',
    'bad_yield_comp': '[(yield x) for x in y]\n',
    'bad_zwsp': 'x = 1\u200b\n',
    'blank_lines': '\n\n\n   \n\t\nimport a\n',
    'bom_cr': '\ufeffimport a\r\n"a.b.c"\r\n',
    'calls': 'import_module("a.b")\n__import__("c.d", globals())\nx.import_module("e.f")\nx.__import__("g.h")\nimport_module(*["i.j"])\nimport_module(name="k.l")\nimport_module(f"m.n")\nimport_module("o.p" "q")\nimport_module(("r.s"))\n(import_module)("t.u")\nimport_module("v.w", "x.y.z")\n',
    'comprehensions': 'a = ["e.l.t" for x in "i.t.er" if "c.o.nd"]\nb = {"k.e.y": "v.a.l" for k in "i.t.er"}\nc = ("g.e.n" for x in y)\nd = {"s.e.t" for x in y}\n',
    'continuation': 'import a, \\\n    b\nfrom c import (d,\n    e)\nx = "a.b.c" \\\n  "d"\nif True: import f; import g\n',
    'cr_lines': 'import a\rimport b\r\nx = """\r"""\rimport c\n',
    'crlf_strings': 'x = "a.b.c"\r\ny = """\r\nq.r.s"""\r\nimport_module(\r\n  "m.n.o")\r\n',
    'decorators': '@a.b("x.y.z")\n@c\ndef f(p="d.e.f", /, q="g.h.i", *args, r="j.k.l", **kw) -> "r.e.t": import inner\n@dec("c.l.s")\nclass C(B("b.a.s"), k="k.e.y"):\n    "d.o.c"\n',
    'ellipsis': 'x = ...\ndef f() -> "a.b.c": ...\n',
    'empty': '',
    'escapes': 'a = "\\x61.b.c"\nb = "a\\56b\\56c"\nc = "\\N{LATIN SMALL LETTER A}.b.c"\nd = "a.b.\\u0063"\ne = r"a.b.c\\\\"\nf = "a.b" "." "c"\ng = ("a."\n     "b.c")\nh = u"x.y.z"\n',
    'formfeed': '\x0cimport a\n\x0c\nif x:\n    \x0cimport b\n',
    'fstring_spec_2': 'x = f"{x:{\'a.b.c\'}}"\n',
    'bad_fstring_spec_4': 'x = f"{x:{y:{z:{w}}}}"\n',
    'fstring_nested_quotes_ok': 'x = f"{\'a\'}" f\'{"b"}\' f"""{\'\'\'c\'\'\'}"""\n',
    'fstrings': 'a = f"a.b.c{x}"\nb = f"{\'a.b.c\'}"\nc = f"{x:{\'d.e.f\'}}"\nd = f"""\n{\n\'g.h.i\'\n}"""\ne = f"{x!r:>10}" f"{y=}"\nf = "p.q.r" f"{z}"\ng = rf"{\'s.t.u\'}\\d"\n',
    'identifier_other_id': '℘ = 1\n℮ = 2\nx· = 3\n',
    'keywords_soft': 'match = 1\ncase = 2\ntype = 3\n_ = 4\nmatch(x)\nprint(match, case, type)\n',
    'lambda_dict': 'f = lambda a="a.b.c", *, b="d.e.f": "g.h.i"\nd = {"k.1": "v.1", **m, "k.2": "v.2"}\ns = x["s.u.b":"s.l.c":"s.t.p"]\nw = (y := "w.a.l")\nc = "a.b" < "c.d" < "e.f"\ni = "t.r.u" if "c.o.n" else "f.a.l"\n',
    'match': 'match "s.u.b":\n    case {"k.a": "v.a", "k.b": [1, "v.b"], **rest} if "g.r.d":\n        import m1\n    case C("p.a", k="p.b") | D.E:\n        import m2\n    case ["a.b.c", *rest]:\n        pass\n    case -1 | 1+2j | None:\n        pass\n    case x if import_module("m.a.t"):\n        pass\n',
    'mixed_indent': 'if x:\n        import a\n\tif y: pass\n',
    'nested_defs': 'def f():\n    def g():\n        import deep\n        return __import__("in.ner")\n    class C:\n        from . import x\n    return g\nasync def h():\n    async with a as b:\n        import e\n    async for i in j:\n        import k\n    await import_module("a.w.t")\n',
    'nfkc': 'import ﬁle\nfrom ｐｋｇ import ｎａｍｅ as ａｌｉａｓ\nimport ℌ.ℓ\n',
    'no_newline': 'import a\n"x.y.z"',
    'number_ok': 'x = 0 + 00 + 0_0 + 1_0 + 0x_f + 1e1_0 + 1_0j + 0.0_1\n',
    'only_comment': '# just a comment',
    'semicolons': 'import a; import b;\n',
    'starred': 'a, *b = "s.t.a", "r.r.e"\nprint(*"p.r.t", **{"k.w.a": 1})\n',
    'statements': 'for x in "i.t.r":\n    import a\nelse:\n    import b\nwhile "w.h.l":\n    import c\nwith m("c.t.x") as y, n:\n    import d\ntry:\n    import e\nexcept E("e.x.c"):\n    import f\nelse:\n    import g\nfinally:\n    import h\nassert "a.s.t", "m.s.g"\nraise X("r.a.i") from Y("f.r.m")\ndel a["d.e.l"]\nx: "a.n.n" = "v.a.l"\ny += "a.u.g"\nglobal q\n',
    'tabs': 'if x:\n\timport a\n\tif y:\n\t\timport b\n',
    'trystar': 'try:\n    import a\nexcept* ValueError("v.e.x"):\n    import b\n',
    'unicode_strings': 'a = "é.ß.ǅ"\nb = "x.y²"\nc = "a.ⅰ"\nd = "a.b\xa0"\ne = "ℌ.x.y"\nf = "a.٣"\ng = "का.b"\nh = "a.\u200d"\n',
    'walrus_comp': '[y := f(x) for x in "a.b.c"]\n',
    'yield': 'def g():\n    x = yield "y.i.e"\n    yield\n    yield from "y.f.r"\n',
}


def nesting_probes():
    """CPython's own limits, at and around their edges (at most 200 open
    brackets, at most 100 indentation levels), and deep operator chains
    that every parser must take."""
    out = {}
    for n in (199, 200, 201):
        out[f"parens_{n}"] = "x = " + "(" * n + "1" + ")" * n + "\n"
        out[f"lists_{n}"] = "x = " + "[" * n + "1" + "]" * n + "\n"
    for n in (98, 99, 100, 101):
        out[f"indent_{n}"] = ("".join(" " * i + "if x:\n" for i in range(n))
                              + " " * n + "import deep\n")
    for n in (100, 200):
        out[f"unary_{n}"] = "x = " + "-" * n + "1\n"
        out[f"not_{n}"] = "x = " + "not " * n + "1\n"
        out[f"power_{n}"] = "x = " + "2**" * n + "1\n"
        out[f"lambda_{n}"] = "x = " + "lambda: " * n + "'a.b.c'\n"
        out[f"ifexp_{n}"] = "x = 'a.b.c'" + " if a else 'd.e.f'" * n + "\n"
    for n in (1000, 5000):
        out[f"attr_{n}"] = "x = a" + ".b" * n + "\n"
        out[f"call_{n}"] = "x = f" + "()" * n + "\n"
        out[f"plus_{n}"] = "x = 'a.b.c'" + " + 1" * n + "\n"
        out[f"compare_{n}"] = "x = 1" + " < 'a.b.c'" * n + "\n"
        out[f"elif_{n}"] = "if a: pass\n" + "elif a: import b\n" * n
    return out


# name -> (source, {combination: [record, ...]}), records as compact() gives.
NEWER = {
    "type_alias": (
        'type A[T: "x.y.z"] = "v.a.l"\ntype B[T: "b.n.d", *Ts, **P] = list[T]\n'
        'if x:\n    type C = "i.n.n"\n',
        {"L1A0": ["1 string x.y.z", "1 string v.a.l", "2 string b.n.d", "4 string i.n.n"],
         "L0A2": ["1 string x.y.z", "1 string v.a.l", "2 string b.n.d"]}),
    "type_params": (
        'def f[T: "b.n.d" = int](x="d.e.f") -> "r.e.t":\n    import inner\n'
        'class C[T: ("a.b.c", str)](B):\n    import cinner\n'
        'def g[T = "d.f.t"](): pass\n',
        {"L1A0": ["1 string d.e.f", "2 import inner", "1 string r.e.t", "1 string b.n.d",
                  "4 import cinner", "3 string a.b.c"],
         "L0A2": ["1 string d.e.f", "1 string r.e.t", "1 string b.n.d", "3 string a.b.c"]}),
    "fstring_nested_quotes": (
        'a = f"{"a.b.c"}"\nb = f"{f"{"n.e.s"}"}"\nc = f"{x:{"s.p.c"}}"\n'
        'd = f"{\n    "m.u.l"  # comment\n}"\ne = f"{\'\\n\'.join(["b.s.l"])}"\n',
        {"L0A2": ["1 string a.b.c", "2 string n.e.s", "3 string s.p.c", "5 string m.u.l",
                  "7 string b.s.l"]}),
    "fstring_spec_3": (
        'x = f"{x:{y:{\'a.b.c\'}}}"\n',
        {"L0A2": ["1 string a.b.c"]}),
    "template_strings": (
        'a = t"{"t.s.t"}"\nb = t"lit.e.ral"\nc = import_module(t"x.y.z")\n',
        {"L1A0": ["1 string t.s.t"], "L1SC": []}),
    "except_without_parens": (
        'try:\n    import a\nexcept E("e.x.c"), F:\n    import b\n'
        'try:\n    pass\nexcept* G, H:\n    import c\n',
        {"L1A0": ["2 import a", "3 string e.x.c", "4 import b", "8 import c"],
         "L0A2": ["3 string e.x.c"]}),
}


def compact(rec):
    """One record as text: "<line> <kind> [<dots><module>] <name>[ as <alias>], ..."."""
    names = ", ".join(n if a is None else f"{n} as {a}" for n, a in rec["names"])
    if rec["kind"] == "from":
        return f"{rec['line']} from {'.' * rec['level']}{rec['module'] or ''} {names}"
    return f"{rec['line']} {rec['kind']} {names}"


def write_files(directory, sources):
    paths = []
    for name, src in sorted(sources.items()):
        path = os.path.join(directory, name + ".py")
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write(src)
        paths.append(path)
    return paths


def check_newer(dump, directory):
    """Messages for the NEWER files whose results differ from their answers."""
    paths = write_files(directory, {n: src for n, (src, _) in NEWER.items()})
    out = subprocess.run([dump] + paths, check=True, capture_output=True, text=True).stdout
    failures = []
    for line, name in zip(out.splitlines(), sorted(NEWER)):
        got = json.loads(line)
        if got["status"] != "ok":
            failures.append(f"{name}: gyx rejects it: {got.get('error')}")
            continue
        for combo, want in NEWER[name][1].items():
            have = [compact(r) for r in got["results"][combo]]
            if have != want:
                failures.append(f"{name} {combo}: gyx {have}, expected {want}")
    return failures


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--dump", required=True, help="path of gyx_extract_dump")
    ap.add_argument("--jobs", type=int, default=2)
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        compared_dir = os.path.join(tmp, "compared")
        newer_dir = os.path.join(tmp, "newer")
        os.mkdir(compared_dir)
        os.mkdir(newer_dir)
        write_files(compared_dir, {**COMPARED, **nesting_probes()})
        status = subprocess.run(
            [sys.executable, os.path.join(HERE, "check.py"), "--dump", args.dump,
             "--jobs", str(args.jobs), "--strict", "--name", "edge cases", compared_dir]).returncode
        failures = check_newer(args.dump, newer_dir)
    print(f"newer syntax: {len(NEWER)} files, {len(failures)} differing from their answers")
    for f in failures:
        print("  " + f)
    return 1 if status or failures else 0


if __name__ == "__main__":
    sys.exit(main())
