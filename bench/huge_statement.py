#!/usr/bin/env python3
"""Peak memory of gyx on one file that is one huge statement.

Generates projects into a temporary directory, each `gyx.toml`
(`source-roots = ["src"]`) and one file `src/pkg/big.py` of the given size,
runs gyx on each and prints its peak RSS, less that of a run on a project
with one empty file, against the file's size. Rows:

  plus    x = 1+1+1...                       one binary-operator chain
  list    TABLE = [(1, 'name_1', 0.5, None), ...]   a generated table
  dict    MAP = {'key_1': [1, 0.5, 'v'], ...}       a generated mapping
  import  import a,a,a...                    one import of millions of names

For an expression row the figure is "over ÷ size"; for the import row it is
the bytes per name beyond the file's own size, (over - size) ÷ names, as
every name has to be kept.

Usage: bench/huge_statement.py [--gyx build/cli/gyx] [--sizes 16,64]
                               [--rows plus,list,dict,import] [--verbose]
Sizes are in MiB; each run is one process, so the rows run one after another.
The peak RSS is what GNU time (/usr/bin/time) reports.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

MIB = 1 << 20


def plain_chunks(head, unit, tail, size):
    """`head`, then `unit` as often as fits in `size` bytes, then `tail`."""
    count = max(1, (size - len(head) - len(tail)) // len(unit))
    return [head] + [unit * 65536] * (count // 65536) + [unit * (count % 65536), tail], count


def rows(size, opener, closer, row):
    """A literal of numbered rows, so that no two are alike, of at most `size`
    bytes (gyx reads no file larger than 256 MiB)."""
    def pieces():
        total = len(opener) + len(closer)
        yield opener
        k = 0
        while True:
            text = row(k)
            if total + len(text) > size:
                break
            total += len(text)
            k += 1
            yield text
        yield closer
    return pieces()


def generate(row, size):
    """The pieces of the text of `row` at about `size` bytes, and its count of
    names (the import row) or None."""
    if row == "plus":
        return plain_chunks("x = 1", "+1", "\n", size)[0], None
    if row == "import":
        pieces, count = plain_chunks("import a", ",a", "\n", size)
        return pieces, count + 1
    if row == "list":
        return rows(size, "TABLE = [\n", "]\n",
                    lambda k: f"    ({k}, 'name_{k}', {k % 97}.5, None),\n"), None
    if row == "dict":
        return rows(size, "MAP = {\n", "}\n",
                    lambda k: f"    'key_{k}': [{k}, {k % 89}.25, 'v{k % 7}'],\n"), None
    raise SystemExit(f"unknown row {row}")


def project(root, name, pieces):
    path = os.path.join(root, name)
    os.makedirs(os.path.join(path, "src", "pkg"))
    with open(os.path.join(path, "gyx.toml"), "w") as f:
        f.write('source-roots = ["src"]\n')
    with open(os.path.join(path, "src", "pkg", "big.py"), "w") as f:
        for piece in pieces:
            f.write(piece)
    return path


def peak_rss(gyx, cwd):
    """Peak RSS in bytes of one gyx run in `cwd`, its exit code, wall time and
    output. GNU time reports it: a child forked from this process would count
    this process's pages until it runs gyx."""
    start = time.monotonic()
    proc = subprocess.run(["/usr/bin/time", "-f", "%M", gyx], cwd=cwd, capture_output=True)
    wall = time.monotonic() - start
    lines = proc.stderr.decode(errors="replace").splitlines()
    return int(lines[-1]) * 1024, proc.returncode, wall, proc.stdout + "\n".join(lines[:-1]).encode()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--gyx", default="build/cli/gyx")
    ap.add_argument("--sizes", default="16,64")
    ap.add_argument("--rows", default="plus,list,dict,import")
    ap.add_argument("--verbose", action="store_true", help="print gyx's output of each run")
    args = ap.parse_args()
    gyx = os.path.abspath(args.gyx)
    sizes = [int(s) for s in args.sizes.split(",")]
    rows = args.rows.split(",")

    with tempfile.TemporaryDirectory(prefix="gyx-huge-") as root:
        empty = project(root, "empty", [])
        base, code, _, _ = peak_rss(gyx, empty)
        if code != 0:
            sys.exit(f"gyx failed on the empty project (exit {code})")
        print(f"gyx: {gyx}")
        print(f"empty-project baseline: {base / 1e6:.1f} MB peak RSS\n")
        print("| row | file MiB | peak RSS MB | over baseline MB | figure | exit | wall s |")
        print("|---|---:|---:|---:|---|---:|---:|")
        for row in rows:
            for size in sizes:
                pieces, count = generate(row, size * MIB)
                path = project(root, f"{row}-{size}", pieces)
                rss, code, wall, output = peak_rss(gyx, path)
                over = rss - base
                file_size = os.path.getsize(os.path.join(path, "src", "pkg", "big.py"))
                if row == "import":
                    figure = f"{(over - file_size) / count:.1f} B/name ({count:,} names)"
                else:
                    figure = f"{over / file_size:.2f} × size"
                print(f"| {row} | {file_size / MIB:.0f} | {rss / 1e6:.0f} | {over / 1e6:.0f} "
                      f"| {figure} | {code} | {wall:.1f} |", flush=True)
                if args.verbose:
                    sys.stdout.write(output.decode(errors="replace"))
                subprocess.run(["rm", "-rf", path], check=True)


if __name__ == "__main__":
    main()
