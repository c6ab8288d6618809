#!/usr/bin/python3
"""Differential check of gyx's import extraction against Python's `ast`.

For every file, gyx_extract_dump (gyx's parser and collector) and
reference.py (Python's parser with an independent collector) each decide
accept/reject and give the import list of every setting combination; the
two must agree. Both sides run in parallel over chunks of the file list.

Usage:
  check.py --dump PATH/gyx_extract_dump [--jobs N] [--report FILE]
           [--hand-checked FILE] [--newer-python PYTHON] [--strict] [--name LABEL]
           (DIR | --files LISTFILE | --stdlib)

--stdlib checks the standard library of the Python running this script,
wherever it is installed.

Outcome per file:
  agree      same decision and, when accepted, the same lists everywhere;
  disagree   anything else, except:
  newer      Python rejects, gyx accepts: may be syntax newer than the
             installed Python; to be checked by hand (files already checked
             are listed in --hand-checked and counted as agreeing). With
             --newer-python, a newer interpreter's ast settles the files it
             accepts: they agree or disagree by its results;
  limit      Python gave up on nesting depth or memory, gyx accepted;
  skipped    not valid UTF-8 or declares another encoding (not comparable).
Exit status 1 when a file disagrees (with --strict also for unchecked
"newer" and "limit" files) or when no file was compared; else 0.
"""

import argparse
import difflib
import json
import multiprocessing
import os
import subprocess
import sys
import sysconfig
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reference  # noqa: E402


def list_files(args):
    if args.files:
        with open(args.files, encoding="utf-8") as f:
            files = [line.rstrip("\n") for line in f if line.strip()]
    else:
        files = []
        for root, dirs, names in os.walk(args.dir):
            dirs.sort()
            for n in names:
                p = os.path.join(root, n)
                if n.endswith(".py") and os.path.isfile(p) and not os.path.islink(p):
                    files.append(p)
    return sorted(set(files))


def start_gyx(dump, files, jobs, tmpdir):
    """Starts `jobs` dump processes over slices of `files`; returns them with
    their output paths."""
    procs = []
    step = (len(files) + jobs - 1) // jobs or 1
    for i in range(0, len(files), step):
        list_path = os.path.join(tmpdir, f"list{i}")
        out_path = os.path.join(tmpdir, f"out{i}")
        with open(list_path, "w", encoding="utf-8") as f:
            f.write("".join(p + "\n" for p in files[i:i + step]))
        with open(list_path, "rb") as fin, open(out_path, "wb") as fout:
            procs.append((subprocess.Popen([dump], stdin=fin, stdout=fout), out_path,
                          files[i:i + step]))
    return procs


def collect_gyx(procs):
    out = {}
    for proc, out_path, chunk in procs:
        status = proc.wait()
        with open(out_path, encoding="utf-8") as f:
            for line in f:
                if line.endswith("\n"):
                    obj = json.loads(line)
                    out[obj["file"]] = obj
        if status != 0:
            # The dump writes files in order: the first one missing killed it.
            culprit = next((p for p in chunk if p not in out), "?")
            sys.exit(f"error: gyx_extract_dump ended with status {status} on {culprit}")
    return out


def _reference_one(path):
    return reference.extract_file(path)


def run_reference(files, jobs):
    if jobs <= 1:
        return {p: reference.extract_file(p) for p in files}
    with multiprocessing.Pool(jobs, initializer=sys.setrecursionlimit,
                              initargs=(100000,)) as pool:
        return {obj["file"]: obj for obj in
                pool.imap_unordered(_reference_one, files, chunksize=8)}


def render(rec):
    names = ", ".join(n if a is None else f"{n} as {a}" for n, a in rec["names"])
    text = f"{rec['line']:>5} {rec['kind']:<6}"
    if rec["kind"] == "from":
        text += f" {'.' * rec['level']}{rec['module'] or ''}"
    return f"{text} [{names}]"


def combo_diff(gyx_list, ref_list, limit=12):
    lines = list(difflib.unified_diff([render(r) for r in ref_list],
                                      [render(r) for r in gyx_list],
                                      "reference", "gyx", n=1, lineterm=""))
    if len(lines) > limit:
        lines = lines[:limit] + [f"... ({len(lines) - limit} more diff lines)"]
    return lines


def compare(path, g, r):
    """(outcome, detail lines) for one file."""
    rs, gs = r["status"], g["status"]
    if rs == "skip":
        return "skipped", [r["reason"]]
    if gs == "skip":
        return "disagree", [f"gyx skipped it ({g['reason']}), Python did not"]
    if gs == "inconsistent":
        return "disagree", [f"gyx accepts it under some settings only: {g['error']}"]
    if rs == "error" and gs == "error":
        return "agree", []
    if rs == "error" and r.get("final"):
        return "disagree", [f"gyx accepts it; Python: {r['error']}"]
    if rs == "error":
        kind = "limit" if r.get("limit") else "newer"
        return kind, [f"Python: {r['error']}; gyx accepts it"]
    if gs == "error":
        return "disagree", [f"gyx rejects it: {g['error']}; Python accepts it"]
    detail = []
    for combo in reference.COMBOS:
        gl, rl = g["results"].get(combo), r["results"][combo]
        if gl is None:
            detail.append(f"{combo}: missing from gyx's output")
        elif gl != rl:
            detail.append(f"{combo}: gyx {len(gl)} records, reference {len(rl)}")
            detail.extend("    " + line for line in combo_diff(gl, rl))
    return ("disagree", detail) if detail else ("agree", [])


def run_newer_reference(python, files):
    """reference.py's results under another Python, for `files`."""
    if not files:
        return {}
    out = subprocess.run([python, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                               "reference.py")],
                         input="".join(p + "\n" for p in files), capture_output=True,
                         text=True, check=True).stdout
    return {obj["file"]: obj for obj in map(json.loads, out.splitlines())}


def load_hand_checked(path):
    if not path:
        return []
    entries = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                entries.append(line)
    return entries


def is_listed(path, entries):
    return any(path == e or path.endswith("/" + e) for e in entries)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--dump", required=True, help="path of gyx_extract_dump")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    ap.add_argument("--report", help="write the full list of differences here")
    ap.add_argument("--hand-checked", help="files checked by hand (newer syntax)")
    ap.add_argument("--newer-python", help="a newer Python for the files the reference rejects")
    ap.add_argument("--strict", action="store_true")
    ap.add_argument("--name", default="")
    ap.add_argument("--files", help="file with one path per line")
    ap.add_argument("--stdlib", action="store_true",
                    help="the standard library of the Python running this script")
    ap.add_argument("dir", nargs="?")
    args = ap.parse_args()
    if args.stdlib:
        if args.dir:
            ap.error("give a directory or --stdlib, not both")
        args.dir = sysconfig.get_paths()["stdlib"]
    if bool(args.files) == bool(args.dir):
        ap.error("give a directory, --files or --stdlib")
    if args.dir and not os.path.isdir(args.dir):
        sys.exit(f"error: {args.dir} is not a directory")
    sys.setrecursionlimit(100000)

    files = list_files(args)
    jobs = max(1, min(args.jobs, len(files)))
    with tempfile.TemporaryDirectory() as tmpdir:
        procs = start_gyx(args.dump, files, jobs, tmpdir)
        ref = run_reference(files, jobs)
        gyx = collect_gyx(procs)

    hand_checked = load_hand_checked(args.hand_checked)
    counts = {k: 0 for k in ("agree", "disagree", "newer", "limit", "skipped")}
    sections = {k: [] for k in counts}
    outcomes = {path: compare(path, gyx[path], ref[path]) for path in files}
    if args.newer_python:
        newer = run_newer_reference(args.newer_python, sorted(
            p for p, (outcome, _) in outcomes.items() if outcome == "newer"))
        for path, obj in newer.items():
            if obj["status"] == "ok":
                outcome, detail = compare(path, gyx[path], obj)
                outcomes[path] = (outcome, [d + " (newer Python)" for d in detail[:1]] + detail[1:])
    for path in files:
        outcome, detail = outcomes[path]
        if outcome == "newer" and is_listed(path, hand_checked):
            outcome = "agree"
            detail = []
        counts[outcome] += 1
        if detail:
            sections[outcome].append((path, detail))

    label = f"{args.name}: " if args.name else ""
    summary = (f"{label}files {len(files)}, agreeing {counts['agree']}, "
               f"disagreeing {counts['disagree']}, skipped {counts['skipped']}, "
               f"newer syntax? {counts['newer']}, depth limit {counts['limit']}")
    print(summary)
    titles = {"disagree": "Disagreements", "newer": "Python rejects, gyx accepts "
              "(newer syntax? check by hand)", "limit": "Python's nesting or memory "
              "limit, gyx accepts", "skipped": "Skipped"}
    report = [summary, f"reference: Python {sys.version.split()[0]}'s ast"
              + (f", newer syntax settled by {args.newer_python}" if args.newer_python else ""),
              ""]
    for key, title in titles.items():
        if not sections[key]:
            continue
        report.append(f"== {title}: {len(sections[key])}")
        for path, detail in sections[key]:
            report.append(path)
            report.extend("  " + d for d in detail)
        report.append("")
    if args.report:
        with open(args.report, "w", encoding="utf-8") as f:
            f.write("\n".join(report) + "\n")
    else:
        print("\n".join(report[3:]))
    for path, detail in sections["disagree"][:10]:
        print(f"  disagrees: {path}: {detail[0]}", file=sys.stderr)

    failed = counts["disagree"] > 0 or not files or (
        args.strict and counts["newer"] + counts["limit"] > 0)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
