#!/usr/bin/python3
"""Writes token-level mutants of real Python files, for the differential
check: near-valid code is where a parser most easily accepts too much or
too little.

Each mutant is its source file with one edit at a token: the token deleted,
doubled, swapped with the next one, or replaced by another token of the same
file; or one line deleted or its indentation changed; or one character
deleted, or one of the characters that steer the tokenizer inserted.

Usage: mutate.py [--seed N] [--per-file N] [--max-files N] OUT_DIR SOURCE_DIR...
Then:  check.py --dump .../gyx_extract_dump OUT_DIR
"""

import argparse
import io
import os
import random
import sys
import tokenize

SKIP = {tokenize.ENCODING, tokenize.ENDMARKER, tokenize.DEDENT}


def token_spans(text):
    """(start, end, token text) as string indices, for every real token."""
    starts = [0]
    for line in text.splitlines(keepends=True):
        starts.append(starts[-1] + len(line))
    spans = []
    try:
        for tok in tokenize.generate_tokens(io.StringIO(text).readline):
            if tok.type in SKIP or tok.start[0] > len(starts) - 1:
                continue
            a = starts[tok.start[0] - 1] + tok.start[1]
            b = starts[tok.end[0] - 1] + tok.end[1] if tok.end[0] <= len(starts) - 1 else len(text)
            if b > a:
                spans.append((a, b, text[a:b]))
    except (tokenize.TokenError, IndentationError, SyntaxError):
        pass
    return spans


STEERING = ["\\", "'", '"', "{", "}", "(", ")", "[", "]", ":", "#", " ", "\t", "\n",
            "\r", "\x0c", "f", "r", "b", "t", "u", ".", ",", "=", "!", "*", "@", "\u00e9"]


def mutate(text, spans, rng):
    kind = rng.randrange(8)
    if kind >= 6 and text:
        i = rng.randrange(len(text))
        if kind == 6:
            return text[:i] + text[i + 1:]
        return text[:i] + rng.choice(STEERING) + text[i:]
    if kind == 4 or not spans:  # delete a line
        lines = text.splitlines(keepends=True)
        if not lines:
            return text
        del lines[rng.randrange(len(lines))]
        return "".join(lines)
    if kind == 5:  # change a line's indentation
        lines = text.splitlines(keepends=True)
        if not lines:
            return text
        i = rng.randrange(len(lines))
        lines[i] = rng.choice(["", " ", "    ", "\t", "        "]) + lines[i].lstrip(" \t")
        return "".join(lines)
    i = rng.randrange(len(spans))
    a, b, tok = spans[i]
    if kind == 0:
        return text[:a] + text[b:]
    if kind == 1:
        return text[:b] + " " + tok + text[b:]
    if kind == 2 and i + 1 < len(spans):
        c, d, nxt = spans[i + 1]
        return text[:a] + nxt + text[b:c] + tok + text[d:]
    other = spans[rng.randrange(len(spans))][2]
    return text[:a] + other + text[b:]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--per-file", type=int, default=10)
    ap.add_argument("--max-files", type=int, default=0)
    ap.add_argument("out")
    ap.add_argument("sources", nargs="+")
    args = ap.parse_args()
    rng = random.Random(args.seed)
    files = []
    for src in args.sources:
        for root, dirs, names in os.walk(src):
            dirs.sort()
            files.extend(os.path.join(root, n) for n in sorted(names) if n.endswith(".py"))
    if args.max_files and len(files) > args.max_files:
        files = sorted(rng.sample(files, args.max_files))
    os.makedirs(args.out, exist_ok=True)
    count = 0
    for path in files:
        try:
            with open(path, encoding="utf-8") as f:
                text = f.read()
        except (UnicodeDecodeError, OSError):
            continue
        spans = token_spans(text)
        stem = os.path.basename(path)[:-3]
        for k in range(args.per_file):
            out = os.path.join(args.out, f"{count:06d}_{stem}_{k}.py")
            with open(out, "w", encoding="utf-8", newline="") as f:
                f.write(mutate(text, spans, rng))
        count += 1
    print(f"{count * args.per_file} mutants of {count} files in {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
