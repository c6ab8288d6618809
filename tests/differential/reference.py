#!/usr/bin/python3
"""Reference import extraction on top of Python's own `ast` module.

An independent second implementation of gyx's import collector, used to
check gyx file by file. One parse and one walk per file give the results of
every setting combination at once: the walk visits everything (as with local
imports on) and tags each candidate record with whether it belongs to a
module-level statement; every combination is then a filter of that list,
because switching local imports off only drops records, it never reorders.

Run as a program it prints one JSON object per file, one line each:
  {"file": ..., "status": "ok", "results": {COMBO: [record, ...], ...}}
  {"file": ..., "status": "error", "error": ..., "limit": bool, ["final": true]}
  {"file": ..., "status": "skip", "reason": ...}
A record is {"kind", "module", "level", "line", "names": [[name, asname]]}.
"limit": Python gave up on nesting depth or memory; "final": no newer Python
accepts the file either.
"""

import ast
import bisect
import glob
import json
import re
import sys
import unicodedata
import warnings

# Setting combinations: local imports off/on x string imports off, on in
# call-site mode, on in "all" mode with 0 and with 2 minimum dots.
# Name: "L" + local (0/1) + string part ("S0", "SC", "A<min dots>").
STRING_MODES = [("S0", None, 0), ("SC", "call", 0), ("A0", "all", 0),
                ("A2", "all", 2)]
COMBOS = [f"L{local}{part}" for part, _, _ in STRING_MODES for local in (0, 1)]


# ---------------------------------------------------------------- dotted names

def _load_alphabetic():
    """The Unicode Alphabetic property as an inversion list, from the copy
    of the character database that every Debian build machine carries with
    perl. Returns None when it is not there."""
    for path in sorted(glob.glob("/usr/share/perl/*/unicore/lib/Alpha/Y.pl")):
        with open(path, encoding="ascii") as f:
            text = f.read()
        body = text.split("<<'END';\n", 1)[1].split("\nEND", 1)[0].split()
        if body and body[0].startswith("V"):
            return [int(x) for x in body[1:]]
    return None


_ALPHA = _load_alphabetic()
_ASCII_DOTTED = re.compile(r"[A-Za-z_][A-Za-z0-9_]*(?:\.[A-Za-z_][A-Za-z0-9_]*)*\Z")


def _is_alpha(ch):
    if _ALPHA is not None:
        return bisect.bisect_right(_ALPHA, ord(ch)) % 2 == 1
    # Rough stand-in without the table: letters and letter numbers.
    cat = unicodedata.category(ch)
    return cat[0] == "L" or cat == "Nl"


def _is_digit(ch):
    return unicodedata.category(ch) in ("Nd", "Nl", "No")


def is_dotted_name(text):
    """True when every '.'-separated part is non-empty, starts with '_' or
    a letter and goes on with '_', letters and digits (Unicode-wide)."""
    if text.isascii():
        return _ASCII_DOTTED.match(text) is not None
    for part in text.split("."):
        if not part:
            return False
        if not (part[0] == "_" or _is_alpha(part[0])):
            return False
        for ch in part[1:]:
            if not (ch == "_" or _is_alpha(ch) or _is_digit(ch)):
                return False
    return True


# ------------------------------------------------------------------ collector

def _record(kind, line, names, module=None, level=0):
    return {"kind": kind, "module": module, "level": level, "line": line,
            "names": names}


def _defaults(args):
    """Parameter default values in parameter order: positional, then
    keyword-only (the kw_defaults slots of parameters without one are None)."""
    out = list(args.defaults)
    out.extend(d for d in args.kw_defaults if d is not None)
    return out


def _pattern_exprs(pattern, out):
    """The expressions inside a match pattern, field by field in the order
    of Python's abstract grammar: a mapping's keys all come before its
    value patterns, as a Dict's keys come before its values."""
    t = type(pattern)
    if t is ast.MatchValue:
        out.append(pattern.value)
    elif t is ast.MatchSequence or t is ast.MatchOr:
        for p in pattern.patterns:
            _pattern_exprs(p, out)
    elif t is ast.MatchMapping:
        out.extend(pattern.keys)
        for p in pattern.patterns:
            _pattern_exprs(p, out)
    elif t is ast.MatchClass:
        out.append(pattern.cls)
        for p in pattern.patterns:
            _pattern_exprs(p, out)
        for p in pattern.kwd_patterns:
            _pattern_exprs(p, out)
    elif t is ast.MatchAs:
        if pattern.pattern is not None:
            _pattern_exprs(pattern.pattern, out)
    # MatchSingleton and MatchStar hold no expression.


class Collector:
    """Walks a whole module; `events` gets (kind, top, dots, record) in
    pre-order, where kind is "imp" (import statement), "call" (call-site
    string import) or "const" (string constant passing the name test), and
    top says whether a collector with local imports off would see it."""

    def __init__(self, line_of):
        self.line_of = line_of
        self.events = []

    # Statements. `top` is true for a module-level statement.
    def stmt(self, s, top):
        t = type(s)
        ev = self.events
        if t is ast.Import:
            names = [[a.name, a.asname] for a in s.names]
            ev.append(("imp", top, 0, _record("import", self.line_of(s.lineno), names)))
            return
        if t is ast.ImportFrom:
            names = [[a.name, a.asname] for a in s.names]
            ev.append(("imp", top, 0, _record("from", self.line_of(s.lineno), names,
                                              s.module, s.level or 0)))
            return
        e = self.expr
        body = self.body
        if t is ast.Expr:
            e(s.value, top)
        elif t is ast.Assign:
            for x in s.targets:
                e(x, top)
            e(s.value, top)
        elif t is ast.FunctionDef or t is ast.AsyncFunctionDef:
            for x in _defaults(s.args):
                e(x, top)
            body(s.body)
            for x in s.decorator_list:
                e(x, top)
            if s.returns is not None:
                e(s.returns, top)
            self.type_params(s, top)
        elif t is ast.ClassDef:
            for x in s.bases:
                e(x, top)
            for k in s.keywords:
                e(k.value, top)
            body(s.body)
            for x in s.decorator_list:
                e(x, top)
            self.type_params(s, top)
        elif t is ast.If or t is ast.While:
            e(s.test, top)
            body(s.body)
            body(s.orelse)
        elif t is ast.Return:
            if s.value is not None:
                e(s.value, top)
        elif t is ast.Delete:
            for x in s.targets:
                e(x, top)
        elif t is ast.AugAssign:
            e(s.target, top)
            e(s.value, top)
        elif t is ast.AnnAssign:
            e(s.target, top)
            e(s.annotation, top)
            if s.value is not None:
                e(s.value, top)
        elif t is ast.For or t is ast.AsyncFor:
            e(s.target, top)
            e(s.iter, top)
            body(s.body)
            body(s.orelse)
        elif t is ast.With or t is ast.AsyncWith:
            for item in s.items:
                e(item.context_expr, top)
                if item.optional_vars is not None:
                    e(item.optional_vars, top)
            body(s.body)
        elif t is ast.Match:
            e(s.subject, top)
            for case in s.cases:
                exprs = []
                _pattern_exprs(case.pattern, exprs)
                for x in exprs:
                    e(x, top)
                if case.guard is not None:
                    e(case.guard, top)
                body(case.body)
        elif t is ast.Raise:
            if s.exc is not None:
                e(s.exc, top)
            if s.cause is not None:
                e(s.cause, top)
        elif t is ast.Try or t.__name__ == "TryStar":
            body(s.body)
            for h in s.handlers:
                if h.type is not None:
                    e(h.type, top)
                body(h.body)
            body(s.orelse)
            body(s.finalbody)
        elif t is ast.Assert:
            e(s.test, top)
            if s.msg is not None:
                e(s.msg, top)
        elif t.__name__ == "TypeAlias":  # newer Pythons only
            e(s.name, top)
            self.type_params(s, top)
            e(s.value, top)
        # Global, Nonlocal, Pass, Break, Continue: nothing.

    def body(self, stmts):
        for s in stmts:
            self.stmt(s, False)

    def type_params(self, node, top):
        for p in getattr(node, "type_params", ()):
            bound = getattr(p, "bound", None)
            if bound is not None:
                self.expr(bound, top)

    # Expressions.
    def expr(self, x, top):
        t = type(x)
        e = self.expr
        if t is ast.Constant:
            v = x.value
            if type(v) is str and is_dotted_name(v):
                self.events.append(("const", top, v.count("."),
                                    _record("string", self.line_of(x.lineno), [[v, None]])))
        elif t is ast.Name:
            pass
        elif t is ast.Attribute:
            e(x.value, top)
        elif t is ast.Call:
            f = x.func
            ft = type(f)
            if ((ft is ast.Name and f.id in ("__import__", "import_module")) or
                    (ft is ast.Attribute and f.attr == "import_module")) and x.args:
                a = x.args[0]
                if (type(a) is ast.Constant and type(a.value) is str
                        and is_dotted_name(a.value)):
                    self.events.append(("call", top, 0, _record(
                        "string", self.line_of(a.lineno), [[a.value, None]])))
            e(f, top)
            for a in x.args:
                e(a, top)
            for k in x.keywords:
                e(k.value, top)
        elif t is ast.JoinedStr:
            for v in x.values:
                if type(v) is ast.FormattedValue:
                    e(v, top)
        elif t is ast.FormattedValue:
            e(x.value, top)
            if x.format_spec is not None:
                e(x.format_spec, top)
        elif t is ast.ListComp or t is ast.SetComp or t is ast.GeneratorExp:
            e(x.elt, top)
        elif t is ast.DictComp:
            e(x.key, top)
            e(x.value, top)
        elif t is ast.Lambda:
            for d in _defaults(x.args):
                e(d, top)
            e(x.body, top)
        elif t is ast.Dict:
            for k in x.keys:
                if k is not None:
                    e(k, top)
            for v in x.values:
                e(v, top)
        elif t is ast.BinOp:
            e(x.left, top)
            e(x.right, top)
        elif t is ast.BoolOp:
            for v in x.values:
                e(v, top)
        elif t is ast.UnaryOp:
            e(x.operand, top)
        elif t is ast.Compare:
            e(x.left, top)
            for c in x.comparators:
                e(c, top)
        elif t is ast.IfExp:
            e(x.test, top)
            e(x.body, top)
            e(x.orelse, top)
        elif t is ast.NamedExpr:
            e(x.target, top)
            e(x.value, top)
        elif t is ast.Subscript:
            e(x.value, top)
            e(x.slice, top)
        elif t is ast.Slice:
            for v in (x.lower, x.upper, x.step):
                if v is not None:
                    e(v, top)
        elif t is ast.Tuple or t is ast.List or t is ast.Set:
            for v in x.elts:
                e(v, top)
        elif t is ast.Starred or t is ast.Await or t is ast.YieldFrom:
            e(x.value, top)
        elif t is ast.Yield:
            if x.value is not None:
                e(x.value, top)
        else:
            raise AssertionError(f"unhandled expression {t.__name__}")


def combine(events):
    """Every setting combination's record list from the walk's events."""
    out = {}
    for part, mode, min_dots in STRING_MODES:
        for local in (0, 1):
            recs = []
            for kind, top, dots, rec in events:
                if not (local or top):
                    continue
                if (kind == "imp" or (kind == "call" and mode == "call") or
                        (kind == "const" and mode == "all" and dots >= min_dots)):
                    recs.append(rec)
            out[f"L{local}{part}"] = recs
    return out


# ----------------------------------------------------------------- file level

_COOKIE = re.compile(rb"^[ \t\f]*#.*?coding[:=][ \t]*([-\w.]+)")
_BREAK = re.compile(r"\r\n|\r|\n")


def _cookie_is_utf8(name):
    n = name.decode("ascii", "replace").lower().replace("_", "-")
    return n in ("utf-8", "utf8") or n.startswith("utf-8-")


def skip_reason(data):
    """Why a file is left out of the comparison, or None. gyx reads every
    file as UTF-8, so files that are not valid UTF-8 or declare another
    encoding are not comparable."""
    try:
        data.decode("utf-8")
    except UnicodeDecodeError:
        return "not valid UTF-8"
    for line in data.split(b"\n", 2)[:2]:
        m = _COOKIE.match(line)
        if m and not _cookie_is_utf8(m.group(1)):
            return "coding cookie " + m.group(1).decode("ascii", "replace")
    return None


def line_index(text):
    """lines[k] = gyx's line number of Python's line k (1-based): one plus
    the '\\n' characters before it. Python also ends a line at a lone '\\r',
    gyx counts only '\\n'."""
    lines = [1, 1]
    newlines = 0
    for m in _BREAK.finditer(text):
        if m.group().endswith("\n"):
            newlines += 1
        lines.append(newlines + 1)
    return lines


def extract_file(path):
    """The JSON object for one file (see the module comment)."""
    with open(path, "rb") as f:
        data = f.read()
    reason = skip_reason(data)
    if reason is not None:
        return {"file": path, "status": "skip", "reason": reason}
    text = data.decode("utf-8")
    if text.startswith("\ufeff"):
        text = text[1:]
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            tree = ast.parse(text)
    except SyntaxError as exc:
        limit = "too many nested" in str(exc.msg) or "too complex" in str(exc.msg)
        return {"file": path, "status": "error", "limit": limit,
                "error": f"{exc.msg} (line {exc.lineno})"}
    except ValueError as exc:
        # Null bytes: every newer Python rejects them too.
        return {"file": path, "status": "error", "limit": False, "final": True,
                "error": str(exc)}
    except (MemoryError, RecursionError) as exc:
        return {"file": path, "status": "error", "limit": True,
                "error": type(exc).__name__}
    lines = line_index(text)
    collector = Collector(lines.__getitem__)
    for s in tree.body:
        collector.stmt(s, True)
    return {"file": path, "status": "ok", "results": combine(collector.events)}


def main(argv):
    sys.setrecursionlimit(100000)
    paths = argv[1:] or [p.rstrip("\n") for p in sys.stdin if p.strip()]
    out = sys.stdout
    for p in paths:
        out.write(json.dumps(extract_file(p), ensure_ascii=False) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
