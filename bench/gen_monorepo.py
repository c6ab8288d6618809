#!/usr/bin/env python3
"""Writes a synthetic Python monorepo for benchmarks: OUT/gyx.toml and
OUT/src/<top-level packages>/..., with exactly FILES .py files.

Same seed, same file count: byte-identical tree, whatever the number of
worker processes (the layout and imports are planned on one random stream;
each file body has its own stream seeded by the file's number).

Shape, chosen to look like a large company code base:
- packages 3 to 5 deep, each with an __init__.py; leaf packages hold most of
  the modules;
- modules of 2 to 20 KB (most near the low end), __init__.py files small;
- about ten first-party imports per module, mostly of nearby modules (same
  package, own subpackages, sibling packages), some relative
  (`from . import x`, `from ..pkg import y`), plus standard-library imports,
  a few imports nested in functions, under TYPE_CHECKING or in try/except,
  and now and then importlib.import_module("a.b.c");
- modules are numbered in post-order (a package's subpackages, then its
  modules, then its __init__.py) and imports point to lower numbers, except
  for a few percent of back-edges, which is what makes cycles.

Usage: gen_monorepo.py OUT --files N [--seed S] [--jobs J] [--back-edges P]
"""

import argparse
import math
import multiprocessing
import os
import random
import sys

WORDS = (
    "account accounts adapter adapters admin agent alert api archive asset audit auth backend "
    "batch billing blob broker bucket cache catalog channel checkout client cluster codec "
    "common config connector consumer context core cron customer dashboard data dataset "
    "deploy device discovery dispatch document domain driver email engine entity event "
    "export feature feed fetch filter flow form gateway graph grid handler health history "
    "identity image index ingest inventory invoice job kernel ledger lifecycle loader locale "
    "logging lookup mailer manager mapping market media message metric middleware migration "
    "model monitor network node notify order payment pipeline plugin policy pool portal "
    "pricing profile project provider proxy publish query queue quota rate record registry "
    "render replica report request resource retry review route rule runner sampler scheduler "
    "schema search secret segment sensor service session shard signal snapshot source "
    "storage stream subscription sync table task template tenant token topic trace "
    "transform transport upload user util validate vault version view warehouse webhook "
    "worker workflow zone"
).split()

SUFFIXES = ("", "", "", "s", "_v2", "_base", "_impl", "_utils", "_types", "_helpers",
            "_api", "_core", "_io", "_defs", "_ops")

CLASS_SUFFIXES = ("Manager", "Service", "Client", "Config", "Error", "Handler", "Record",
                  "Builder", "Factory", "Registry", "State", "Result", "Request", "Response",
                  "Policy", "Adapter", "Store", "Reader", "Writer", "Schema")

STDLIB = ("os", "sys", "re", "json", "time", "logging", "typing", "functools", "itertools",
          "collections", "dataclasses", "pathlib", "datetime", "enum", "abc", "uuid",
          "hashlib", "contextlib", "threading", "asyncio", "decimal", "math", "random",
          "subprocess", "tempfile", "shutil", "io", "struct", "base64", "copy")

STDLIB_FROM = (("typing", "Any, Dict, List, Optional"), ("typing", "Iterable, Iterator, Tuple"),
               ("dataclasses", "dataclass, field"), ("collections", "defaultdict, OrderedDict"),
               ("functools", "lru_cache, partial, wraps"), ("pathlib", "Path"),
               ("datetime", "datetime, timedelta, timezone"), ("enum", "Enum, auto"),
               ("abc", "ABC, abstractmethod"), ("contextlib", "contextmanager"),
               ("concurrent.futures", "ThreadPoolExecutor"), ("urllib.parse", "urlparse, urlencode"),
               ("__future__", "annotations"))

THIRD_PARTY = ("requests", "yaml", "attr", "pydantic", "sqlalchemy", "numpy as np", "click")


def camel(name):
    return "".join(part.capitalize() for part in name.split("_") if part)


class Package:
    __slots__ = ("path", "parent", "children", "modules", "init", "start", "end")

    def __init__(self, path, parent):
        self.path = path          # tuple of names from the source root
        self.parent = parent      # Package or None
        self.children = []        # subpackages, in module-number order
        self.modules = []         # module numbers of own non-__init__ modules
        self.init = -1            # module number of __init__.py
        self.start = 0            # first module number of the subtree
        self.end = 0              # last module number of the subtree (its __init__)


class Plan:
    """Layout of the tree: packages and numbered modules."""

    def __init__(self, rng, files):
        self.rng = rng
        self.packages = []
        self.tops = []
        self.mod_pkg = []         # module number -> Package
        self.mod_name = []        # module number -> name ("__init__" for packages)
        tops = max(2, round(files / 4000))
        budgets = self.split(files, tops)
        names = self.unique_names(tops, set())
        for name, budget in zip(names, budgets):
            self.tops.append(self.build((name,), None, budget))
        self.top_of = {top.path[0]: top for top in self.tops}

    def split(self, total, parts):
        weights = [self.rng.uniform(0.5, 1.5) for _ in range(parts)]
        scale = total / sum(weights)
        sizes = [max(1, int(w * scale)) for w in weights]
        sizes[-1] += total - sum(sizes)
        while sizes[-1] < 1:  # rounding overshoot: take it back from the largest
            big = sizes.index(max(sizes[:-1]))
            sizes[big] -= 1
            sizes[-1] += 1
        return sizes

    def unique_names(self, count, taken):
        out = []
        while len(out) < count:
            if self.rng.random() < 0.6:
                name = self.rng.choice(WORDS) + self.rng.choice(SUFFIXES)
            else:
                name = self.rng.choice(WORDS) + "_" + self.rng.choice(WORDS)
            if name not in taken:
                taken.add(name)
                out.append(name)
        return out

    def add_module(self, pkg, name):
        self.mod_pkg.append(pkg)
        self.mod_name.append(name)
        return len(self.mod_name) - 1

    def build(self, path, parent, budget):
        """A package at depth len(path) holding `budget` files, __init__ included."""
        rng = self.rng
        depth = len(path)
        pkg = Package(path, parent)
        self.packages.append(pkg)
        pkg.start = len(self.mod_name)
        rest = budget - 1
        if depth >= 5 or (depth >= 3 and rest <= rng.randint(12, 28)):
            own, kids = rest, 0
        else:
            own = min(rest, rng.randint(0, 3) if depth < 3 else rng.randint(3, 10))
            below = rest - own
            capacity = 22 * 6 ** (4 - depth)  # files a child subtree holds at fan-out 6
            kids = max(rng.randint(2, 6), math.ceil(below / capacity))
            kids = min(kids, below)
            if kids == 0 and depth < 3:
                own, kids = 0, min(1, rest)
        taken = set()
        if kids:
            sub_names = self.unique_names(kids, taken)
            for name, sub_budget in zip(sub_names, self.split(rest - own, kids)):
                pkg.children.append(self.build(path + (name,), pkg, sub_budget))
        for name in self.unique_names(own, taken):
            pkg.modules.append(self.add_module(pkg, name))
        pkg.init = self.add_module(pkg, "__init__")
        pkg.end = pkg.init
        return pkg

    def dotted(self, mod):
        pkg = self.mod_pkg[mod]
        name = self.mod_name[mod]
        return ".".join(pkg.path if name == "__init__" else pkg.path + (name,))

    def file_path(self, mod):
        pkg = self.mod_pkg[mod]
        return os.path.join(*pkg.path, self.mod_name[mod] + ".py")


def pick_in(rng, pkg, lo, hi):
    """A module of `pkg`'s subtree numbered in [lo, hi], or None."""
    lo, hi = max(lo, pkg.start), min(hi, pkg.end)
    if lo > hi:
        return None
    return rng.randint(lo, hi)


def choose_target(plan, rng, mod, back):
    """A module near `mod`: below its number, or above it for a back-edge."""
    pkg = plan.mod_pkg[mod]
    top = plan.top_of[pkg.path[0]]
    lo, hi = (mod + 1, 1 << 62) if back else (0, mod - 1)
    r = rng.random()
    if back:
        # Back-edges stay near (same or sibling package, now and then the
        # same top-level package): they make many cycles of modest size
        # rather than one component swallowing the tree.
        r = 0.0 if r < 0.9 else 0.6
    candidates = []
    if r < 0.40:
        candidates = [m for m in pkg.modules if lo <= m <= hi]
    elif r < 0.55 and pkg.children:
        sub = rng.choice(pkg.children)
        found = pick_in(rng, sub, lo, hi)
        candidates = [found] if found is not None else []
    elif r < 0.75 and pkg.parent is not None:
        sib = rng.choice(pkg.parent.children)
        if sib is not pkg:
            found = pick_in(rng, sib, lo, hi)
            candidates = [found] if found is not None else []
    elif r < 0.90:
        found = pick_in(rng, top, lo, hi)
        candidates = [found] if found is not None else []
    else:
        other = rng.choice(plan.tops)
        found = pick_in(rng, other, lo, hi)
        candidates = [found] if found is not None else []
    if candidates:
        return rng.choice(candidates)
    if back:
        return None  # a far back-edge would merge most of the tree into one cycle
    # Nothing near: anything in the allowed range of the whole tree.
    last = len(plan.mod_name) - 1
    lo, hi = max(lo, 0), min(hi, last)
    return rng.randint(lo, hi) if lo <= hi else None


def import_statement(plan, rng, mod, target):
    """One import of `target` written from `mod` in a form a developer would use."""
    pkg = plan.mod_pkg[mod]
    tpkg = plan.mod_pkg[target]
    tname = plan.mod_name[target]
    symbol = camel(tname if tname != "__init__" else tpkg.path[-1]) + rng.choice(CLASS_SUFFIXES)
    r = rng.random()
    if tname != "__init__" and tpkg is pkg and r < 0.5:
        if r < 0.3:
            return f"from . import {tname}"
        return f"from .{tname} import {symbol}"
    if (tname != "__init__" and pkg.parent is not None and tpkg.parent is pkg.parent
            and r < 0.4):
        sib = tpkg.path[-1]
        if r < 0.2:
            return f"from ..{sib} import {tname}"
        return f"from ..{sib}.{tname} import {symbol}"
    dotted = plan.dotted(target)
    head, _, last = dotted.rpartition(".")
    r = rng.random()
    if r < 0.25 or not head:
        return f"import {dotted}"
    if r < 0.35:
        return f"import {dotted} as {last}_mod"
    if r < 0.70:
        return f"from {head} import {last}"
    other = camel(last) + rng.choice(CLASS_SUFFIXES)
    return f"from {dotted} import {symbol}, {other}" if other != symbol else \
        f"from {dotted} import {symbol}"


def plan_imports(plan, rng, back_rate):
    """Per module: (top-level import lines, nested first-party import lines)."""
    out = []
    for mod, name in enumerate(plan.mod_name):
        if name == "__init__":
            pkg = plan.mod_pkg[mod]
            lines = []
            for child in rng.sample(pkg.modules, min(len(pkg.modules), rng.randint(0, 3))):
                cname = plan.mod_name[child]
                lines.append(f"from .{cname} import {camel(cname)}{rng.choice(CLASS_SUFFIXES)}")
            out.append((lines, []))
            continue
        count = max(2, int(rng.gauss(10, 3)))
        lines, seen = [], set()
        for _ in range(3 * count):
            if len(lines) == count:
                break
            target = choose_target(plan, rng, mod, rng.random() < back_rate)
            if target is None or target == mod or target in seen:
                continue
            seen.add(target)
            lines.append(import_statement(plan, rng, mod, target))
        nested = []
        for _ in range(rng.choice((0, 0, 1, 1, 2, 3))):
            target = choose_target(plan, rng, mod, rng.random() < back_rate)
            if target is not None and target != mod:
                nested.append(import_statement(plan, rng, mod, target))
        out.append((lines, nested))
    return out


# ---------------------------------------------------------------------------
# File bodies. Everything below runs in the worker processes.

DOC_WORDS = ("the", "a", "of", "for", "to", "and", "with", "when", "each", "every", "is",
             "returns", "given", "record", "value", "request", "cache", "entry", "items",
             "current", "state", "result", "batch", "configured", "default", "optional",
             "timeout", "retries", "field", "user", "tenant", "update", "pending", "window")


def sentence(rng, lo=6, hi=14):
    words = [rng.choice(DOC_WORDS) for _ in range(rng.randint(lo, hi))]
    return " ".join(words).capitalize() + "."


def ident(rng):
    return rng.choice(WORDS) + rng.choice(("", "_id", "_count", "_name", "_map", "_list", "s"))


def function(rng, name, indent, method, nested_imports, is_async=False):
    pad = " " * indent
    body = pad + "    "
    args = ["self"] if method else []
    args += [f"{ident(rng)}: {rng.choice(('int', 'str', 'float', 'bool', 'Optional[str]', 'List[int]', 'Dict[str, Any]'))}"
             for _ in range(rng.randint(0, 3))]
    if rng.random() < 0.4:
        args.append(f"{ident(rng)}_timeout: float = {rng.randint(1, 120)}.0")
    if rng.random() < 0.2:
        args.append("**kwargs")
    deco = []
    if method:
        deco_choice = rng.random()
        if deco_choice < 0.10:
            deco.append(pad + "@property")
            args = ["self"]
        elif deco_choice < 0.17:
            deco.append(pad + "@staticmethod")
            args = args[1:]
        elif deco_choice < 0.24:
            deco.append(pad + "@classmethod")
            args = ["cls"] + args[1:]
    elif rng.random() < 0.2:
        deco.append(pad + rng.choice(("@lru_cache(maxsize=128)", "@contextmanager", "@retry(times=3)",
                                      "@register(\"" + name + "\")")))
    ret = rng.choice(("", " -> None", " -> int", " -> str", " -> Dict[str, Any]", " -> bool"))
    kw = "async def" if is_async else "def"
    lines = deco + [f"{pad}{kw} {name}({', '.join(args)}){ret}:"]
    lines.append(f'{body}"""{sentence(rng)}')
    if rng.random() < 0.5:
        lines.append("")
        lines.append(f"{body}{sentence(rng, 8, 20)}")
        lines.append(f"{body}{sentence(rng, 4, 12)}")
    lines.append(f'{body}"""')
    for stmt in nested_imports:
        lines.append(f"{body}{stmt}  # deferred: avoids an import cycle at load time")
    local = ident(rng)
    for _ in range(rng.randint(2, 9)):
        r = rng.random()
        if r < 0.15:
            lines.append(f"{body}# {sentence(rng, 5, 12)}")
        elif r < 0.3:
            lines.append(f"{body}{local} = [x * {rng.randint(2, 9)} for x in range({rng.randint(3, 50)}) if x % {rng.randint(2, 5)}]")
        elif r < 0.42:
            lines.append(f"{body}if {local} is None or len({local}) > {rng.randint(1, 999)}:")
            lines.append(f"{body}    logger.debug(f\"{{{local}!r}} skipped after {{len({local})}} items\")")
            lines.append(f"{body}    {local} = {{}}")
        elif r < 0.52:
            lines.append(f"{body}for key, value in sorted(dict({local} or {{}}).items()):")
            lines.append(f"{body}    if not value:")
            lines.append(f"{body}        continue")
            lines.append(f"{body}    {local}_seen = {{key: value, \"at\": {rng.randint(0, 9999)}}}")
        elif r < 0.62:
            lines.append(f"{body}try:")
            lines.append(f"{body}    {local} = int(str({local}).strip() or {rng.randint(0, 99)})")
            lines.append(f"{body}except (TypeError, ValueError) as exc:")
            lines.append(f"{body}    raise RuntimeError(f\"bad {local}: {{exc}}\") from exc")
        elif r < 0.70:
            lines.append(f"{body}with open(os.path.join(\"{ident(rng)}\", f\"{{{local}}}.json\"), encoding=\"utf-8\") as fh:")
            lines.append(f"{body}    {local} = json.load(fh)")
        elif r < 0.78:
            lines.append(f"{body}{local} = {{k: v for k, v in zip(\"{ident(rng)}\", range({rng.randint(2, 30)}))}}")
        elif r < 0.86:
            lines.append(f"{body}{local} = sorted({local} or [], key=lambda item: (item is None, str(item)))")
        elif r < 0.93:
            if is_async:
                lines.append(f"{body}{local} = await asyncio.sleep({rng.randint(0, 5)} / 10, result={local})")
            else:
                lines.append(f"{body}{local} = \"\"\"{sentence(rng, 3, 8)}\"\"\" if {local} else '{ident(rng)}'")
        else:
            lines.append(f"{body}while {local} and len({local}) > {rng.randint(1, 5)}:")
            lines.append(f"{body}    {local} = {local}[:-1]")
    tagged = 'f"{' + local + '}-' + ident(rng) + '"'
    lines.append(f"{body}return {rng.choice((local, 'None', 'True', f'len({local} or [])', tagged))}")
    return lines


def class_block(rng, name, nested_pool):
    lines = []
    base = rng.choice(("", "(object)", "(ABC)", "(Exception)", f"({camel(rng.choice(WORDS))}Base)", "(Enum)"))
    dataclass = rng.random() < 0.25 and base in ("", "(object)")
    if dataclass:
        lines.append("@dataclass")
    lines.append(f"class {name}{base}:")
    lines.append(f'    """{sentence(rng)}')
    lines.append("")
    lines.append(f"    {sentence(rng, 10, 22)}")
    lines.append('    """')
    lines.append("")
    if base == "(Enum)":
        for i in range(rng.randint(2, 8)):
            lines.append(f"    {rng.choice(WORDS).upper()}_{i} = {i}")
        return lines
    if dataclass:
        for _ in range(rng.randint(2, 7)):
            default = rng.choice(("0", "None", '""', "1.0"))
            lines.append(f"    {ident(rng)}: {rng.choice(('int', 'str', 'float', 'Optional[str]'))} = {default}")
        lines.append(f"    tags: List[str] = field(default_factory=list)")
        lines.append("")
    else:
        lines.append(f"    {rng.choice(WORDS).upper()}_LIMIT = {rng.randint(1, 10000)}")
        lines.append("")
        lines.append("    def __init__(self, name: str, *, verbose: bool = False) -> None:")
        lines.append("        self.name = name")
        lines.append("        self.verbose = verbose")
        lines.append(f"        self._{ident(rng)} = {{}}  # filled lazily on first use")
        lines.append("")
    for _ in range(rng.randint(1, 5)):
        nested = [nested_pool.pop()] if nested_pool and rng.random() < 0.5 else []
        lines += function(rng, ident(rng), 4, True, nested, is_async=rng.random() < 0.1)
        lines.append("")
    lines.append("    def __repr__(self) -> str:")
    lines.append(f"        return f\"{name}({{self.__dict__!r}})\"")
    return lines


def module_body(seed, number, dotted, is_init, imports, nested, target_size):
    rng = random.Random(seed * 1_000_003 + number)
    out = [f'"""{dotted}: {sentence(rng)}', "", sentence(rng, 12, 30), '"""']
    if is_init:
        out += imports
        if imports:
            names = [line.rsplit(" ", 1)[1] for line in imports]
            out.append("")
            out.append("__all__ = [" + ", ".join(f'"{n}"' for n in names) + "]")
        out.append("")
        out.append(f"__version__ = \"{rng.randint(0, 9)}.{rng.randint(0, 40)}.{rng.randint(0, 9)}\"")
        return "\n".join(out) + "\n"
    out.append("from __future__ import annotations")
    out.append("")
    always = ("os", "json", "logging", "asyncio")
    for name in always + tuple(n for n in rng.sample(STDLIB, rng.randint(3, 6)) if n not in always):
        out.append(f"import {name}")
    for mod, names in rng.sample(STDLIB_FROM[:-1], 3):
        out.append(f"from {mod} import {names}")
    out.append("from typing import Any, Dict, List, Optional")
    out.append("from dataclasses import dataclass, field")
    out.append("from abc import ABC")
    out.append("from enum import Enum")
    out.append("from functools import lru_cache")
    out.append("from contextlib import contextmanager")
    if rng.random() < 0.3:
        out.append(f"import {rng.choice(THIRD_PARTY)}")
    out.append("")
    firsts = list(imports)
    if len(firsts) > 3 and rng.random() < 0.15:
        moved = firsts.pop()
        out += ["from typing import TYPE_CHECKING", "", "if TYPE_CHECKING:", f"    {moved}", ""]
    if len(firsts) > 3 and rng.random() < 0.1:
        moved = firsts.pop()
        out += ["try:", f"    {moved}", "except ImportError:  # optional dependency", "    pass", ""]
    out += firsts
    out.append("")
    out.append("logger = logging.getLogger(__name__)")
    out.append("")
    out.append("def retry(times: int = 3):")
    out.append("    def wrap(fn):")
    out.append("        return fn")
    out.append("    return wrap")
    out.append("")
    out.append("def register(name: str):")
    out.append("    return retry(1)")
    out.append("")
    out.append(f"DEFAULT_{rng.choice(WORDS).upper()} = {rng.randint(0, 1 << 20)}")
    out.append(f"_REGISTRY: Dict[str, Any] = {{}}")
    out.append("")
    nested_pool = list(nested)
    size = sum(len(line) + 1 for line in out)
    stem = camel(dotted.rsplit(".", 1)[-1])
    produced = 0
    while size < target_size or nested_pool:
        out.append("")
        r = rng.random()
        if r < 0.45:
            block = class_block(rng, stem + rng.choice(CLASS_SUFFIXES) + (str(produced) if produced else ""),
                                nested_pool)
        else:
            nested_here = [nested_pool.pop()] if nested_pool else []
            block = function(rng, ident(rng) + "_" + str(produced), 0, False, nested_here,
                             is_async=rng.random() < 0.1)
        if rng.random() < 0.08:
            block.append("")
            block.append(f"_{ident(rng).upper()}_MODULE = importlib.import_module(\"{dotted}\")")
            block.insert(0, "import importlib")
        out.append("")
        out += block
        size += sum(len(line) + 1 for line in block) + 2
        produced += 1
    out.append("")
    out.append("if __name__ == \"__main__\":")
    out.append(f"    logging.basicConfig(level=logging.INFO)")
    out.append(f"    logger.info(\"{dotted} loaded %d entries\", len(_REGISTRY))")
    return "\n".join(out) + "\n"


def write_batch(args):
    seed, root, jobs = args
    written = 0
    for number, rel, dotted, is_init, imports, nested, size in jobs:
        text = module_body(seed, number, dotted, is_init, imports, nested, size)
        with open(os.path.join(root, rel), "w", encoding="utf-8") as fh:
            fh.write(text)
        written += len(text)
    return written


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("out")
    parser.add_argument("--files", type=int, required=True)
    parser.add_argument("--seed", type=int, default=13)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--back-edges", type=float, default=0.02,
                        help="share of imports that point to a later module (default 0.02)")
    args = parser.parse_args()
    if args.files < 10:
        sys.exit("gen_monorepo.py: --files must be at least 10")
    if os.path.exists(args.out) and os.listdir(args.out):
        sys.exit(f"gen_monorepo.py: {args.out} exists and is not empty")

    rng = random.Random(args.seed)
    plan = Plan(rng, args.files)
    assert len(plan.mod_name) == args.files, (len(plan.mod_name), args.files)
    imports = plan_imports(plan, rng, args.back_edges)

    src = os.path.join(args.out, "src")
    for pkg in plan.packages:
        os.makedirs(os.path.join(src, *pkg.path), exist_ok=True)
    with open(os.path.join(args.out, "gyx.toml"), "w", encoding="utf-8") as fh:
        fh.write('source-roots = ["src"]\n')

    jobs = []
    for number, name in enumerate(plan.mod_name):
        is_init = name == "__init__"
        size = 0 if is_init else int(2000 + 18000 * rng.random() ** 1.6)
        lines, nested = imports[number]
        jobs.append((number, plan.file_path(number), plan.dotted(number), is_init, lines, nested, size))
    batches = [(args.seed, src, jobs[i:i + 500]) for i in range(0, len(jobs), 500)]
    with multiprocessing.Pool(max(1, args.jobs)) as pool:
        total = sum(pool.imap_unordered(write_batch, batches))
    depths = [len(p.path) for p in plan.packages if not p.children]
    print(f"{args.out}: {args.files} files, {len(plan.packages)} packages "
          f"(leaves {min(depths)}-{max(depths)} deep), {total / 1e6:.1f} MB")


if __name__ == "__main__":
    main()
