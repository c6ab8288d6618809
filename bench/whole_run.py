#!/usr/bin/env python3
"""Whole-run benchmark: what a complete `gyx --format json` costs against the
floor of merely reading the same files (bench/read_floor), on real projects
and on generated monorepos. Prints Markdown tables to standard output
(progress goes to standard error), ready to paste into bench/README.md.

Every figure pairs gyx with the floor in one run: rounds alternate gyx and
read_floor on the same tree with the same CPUs (taskset), and the ratio is the
median of the per-round ratios, so load from other processes on a shared
machine mostly cancels out. Wall times are of the whole process, started and
waited for here. Peak RSS is taken apart, in three more runs under GNU time:
the wait4 rusage of a child started here would report at least this
script's own peak (a child started by vfork keeps its parent's high-water
mark across exec), which is more than gyx's on a small project.

Sections:
  corpora   per project: gyx and read wall with 1 CPU and with all CPUs,
            ratios, speed-up from 1 to all CPUs, peak RSS ÷ .py bytes
  scaling   per generated tree (--scaling): the same with all CPUs only, and
            the wall per file; the last tree's per-file wall ÷ the first's
  tiny      examples/cycle: median wall, CPU time, threads started and system
            calls (strace -f -c); the same counts on --syscalls-project
  trace     --trace-project: peak RSS and output size of
            `--format json --trace src` against the same run without it
  cold      (--cold, needs root) each project once with caches dropped before
            each of gyx and read_floor
  bound     (--parser-bench) per project, 1 CPU, in CPU time: how fast the
            tokenizer alone and the parse alone run (bench/parser_bench
            --once, texts already in memory) against reading the files, and
            so an estimate of the least gyx ÷ read that a run could reach
            were everything but that step free. An estimate, not a bound:
            the three speeds come from separate processes, each with its own
            start-up and cache state, and a whole run has come in below it

Usage:
  bench/whole_run.py --gyx build/cli/gyx [--read-floor build/bench/read_floor]
      [--rounds 5] [--budget 40] [--cold] [--scaling DIR ...] [--trace-project DIR]
      [--syscalls-project DIR] [--tiny DIR] [--parser-bench BIN] PROJECT ...
A project is a directory with a gyx.toml whose source root is src/.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

MB = 1e6


def log(msg):
    print(msg, file=sys.stderr, flush=True)


def available_cpus():
    return sorted(os.sched_getaffinity(0))


def cpu_list(cpus):
    return ",".join(str(c) for c in cpus)


class Run:
    """One finished process: wall seconds, peak RSS bytes, CPU seconds."""

    def __init__(self, wall, rss, cpu, code, out_bytes=0, stdout=b""):
        self.wall, self.rss, self.cpu, self.code = wall, rss, cpu, code
        self.out_bytes, self.stdout = out_bytes, stdout


def run(cmd, cwd=None, capture=False, count_output=False):
    """Runs `cmd`; its output goes to /dev/null, is kept (capture) or only
    counted (count_output, for reports too large to keep)."""
    start = time.perf_counter()
    stdout = subprocess.PIPE if capture or count_output else subprocess.DEVNULL
    proc = subprocess.Popen(cmd, cwd=cwd, stdout=stdout, stderr=subprocess.DEVNULL)
    kept, counted = b"", 0
    if capture:
        kept = proc.stdout.read()
    elif count_output:
        while True:
            chunk = proc.stdout.read(1 << 20)
            if not chunk:
                break
            counted += len(chunk)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    return Run(wall, usage.ru_maxrss * 1024, usage.ru_utime + usage.ru_stime,
               proc.returncode, counted, kept)


def own_peak_rss(cmd, cwd):
    """The peak RSS in bytes of `cmd` itself, or None without GNU time. The
    time program forks the command from its own small process, so the
    figure is the command's, not this script's."""
    if not os.path.exists("/usr/bin/time"):
        return None
    with tempfile.NamedTemporaryFile("r") as out:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", out.name, *cmd], cwd=cwd,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return int(out.read().split()[-1]) * 1024


class Bench:
    def __init__(self, args):
        self.gyx = os.path.abspath(args.gyx)
        self.floor = os.path.abspath(args.read_floor)
        self.args = args
        self.cpus = available_cpus()
        self.one = [self.cpus[0]]
        self.goals = []  # (figure, goal, value) rows of the closing summary

    def gyx_cmd(self, cpus, *extra):
        return ["taskset", "-c", cpu_list(cpus), self.gyx, "--format", "json", *extra]

    def floor_cmd(self, cpus, project):
        return ["taskset", "-c", cpu_list(cpus), self.floor, os.path.join(project, "src")]

    def gyx_run(self, project, cpus, *extra):
        r = run(self.gyx_cmd(cpus, *extra), cwd=project)
        if r.code not in (0, 1):
            sys.exit(f"whole_run: gyx exited with {r.code} in {project}")
        return r

    def floor_run(self, project, cpus):
        r = run(self.floor_cmd(cpus, project), capture=True)
        if r.code != 0:
            sys.exit(f"whole_run: read_floor failed on {project}")
        m = re.match(rb"files (\d+) bytes (\d+)", r.stdout)
        r.files, r.bytes = int(m.group(1)), int(m.group(2))
        return r

    def paired(self, project, cpus):
        """Alternates gyx and read_floor for --rounds rounds, or fewer once
        --budget seconds are spent (at least one); returns medians and the
        median ratios."""
        g, f = [], []
        start = time.perf_counter()
        for i in range(self.args.rounds):
            if i > 0 and time.perf_counter() - start > self.args.budget:
                break
            # Alternate which goes first so that neither always follows the other.
            if i % 2 == 0:
                g.append(self.gyx_run(project, cpus))
                f.append(self.floor_run(project, cpus))
            else:
                f.append(self.floor_run(project, cpus))
                g.append(self.gyx_run(project, cpus))
        return {
            "gyx": statistics.median(r.wall for r in g),
            "read": statistics.median(r.wall for r in f),
            "ratio": statistics.median(a.wall / b.wall for a, b in zip(g, f)),
            # CPU time hardly moves when other processes share the CPUs, while
            # a long run's wall grows with them and a short one's does not.
            "cpu_ratio": statistics.median(a.cpu / b.cpu for a, b in zip(g, f)),
            "rss": self.peak_rss(project, cpus, g),
            "cpu": statistics.median(r.cpu for r in g),
            "read_cpu": statistics.median(r.cpu for r in f),
            "rounds": len(g),
        }

    def peak_rss(self, project, cpus, rounds):
        """gyx's own peak RSS over three runs; the rounds' wait4 figure when
        GNU time is missing."""
        peaks = [own_peak_rss(self.gyx_cmd(cpus), project) for _ in range(3)]
        if None in peaks:
            return max(r.rss for r in rounds)
        return max(peaks)

    def size(self, project, section):
        """Files and .py bytes (the floor's count) of `project`; also warms
        the page cache."""
        r = self.floor_run(project, self.cpus)
        log(f"{section}: {project} ({r.files} files, {r.bytes / MB:.1f} MB)")
        return r.files, r.bytes

    # -- sections ----------------------------------------------------------

    def corpora(self, projects):
        rows = []
        n = len(self.cpus)
        for p in projects:
            files, nbytes = self.size(p, "corpora")
            self.gyx_run(p, self.cpus)  # warm-up
            one = self.paired(p, self.one)
            all_ = self.paired(p, self.cpus)
            rows.append((p, files, nbytes, one, all_))
        print(f"### Whole run against reading the files (warm cache; median of paired rounds)\n")
        print(f"| project | files | .py MB | rounds 1/{n} | gyx 1 CPU s | read 1 CPU s | gyx ÷ read, 1 CPU "
              f"| gyx ÷ read, 1 CPU, CPU time | gyx 1 CPU, CPU s | read 1 CPU, CPU s "
              f"| gyx MB/s, 1 CPU, CPU time | gyx MB/s, 1 CPU | read MB/s, 1 CPU | gyx {n} CPUs s | read {n} CPUs s | gyx ÷ read, {n} CPUs | gyx speed-up 1→{n} "
              f"| read speed-up 1→{n} | peak RSS MB, {n} CPUs | peak RSS ÷ .py bytes |")
        print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:"
              "|---:|---:|---:|")
        for p, files, nbytes, one, a in rows:
            print(f"| {name(p)} | {files} | {nbytes / MB:.1f} | {one['rounds']}/{a['rounds']} "
                  f"| {one['gyx']:.3f} | {one['read']:.3f} | **{one['ratio']:.2f}** "
                  f"| {one['cpu_ratio']:.2f} | {one['cpu']:.3f} | {one['read_cpu']:.3f} "
                  f"| {nbytes / MB / one['cpu']:.0f} | {nbytes / MB / one['gyx']:.0f} "
                  f"| {nbytes / MB / one['read']:.0f} | {a['gyx']:.3f} | {a['read']:.3f} "
                  f"| **{a['ratio']:.2f}** | {one['gyx'] / a['gyx']:.2f} | {one['read'] / a['read']:.2f} "
                  f"| {a['rss'] / MB:.0f} | **{a['rss'] / nbytes:.2f}** |")
            p = name(p)
            self.goals.append((f"{p}: gyx ÷ read, 1 CPU (wall; CPU time)", "≤ 3",
                               f"{one['ratio']:.2f}; {one['cpu_ratio']:.2f}"))
            self.goals.append((f"{p}: gyx MB/s, 1 CPU (read MB/s)", "≈ 350 or more",
                               f"{nbytes / MB / one['gyx']:.0f} ({nbytes / MB / one['read']:.0f})"))
            self.goals.append((f"{p}: gyx ÷ read, {n} CPUs", "≤ 2", f"{a['ratio']:.2f}"))
            self.goals.append((f"{p}: speed-up 1→{n} CPUs, gyx / read", "close to read's",
                               f"{one['gyx'] / a['gyx']:.2f} / {one['read'] / a['read']:.2f}"))
            if nbytes > 100 * MB:
                self.goals.append((f"{p}: peak RSS ÷ .py bytes", "≤ 0.5", f"{a['rss'] / nbytes:.2f}"))
            else:
                self.goals.append((f"{p}: peak RSS MB (.py MB)", f"≤ {nbytes / MB + 10:.0f}",
                                   f"{a['rss'] / MB:.0f} ({nbytes / MB:.1f})"))
        print()

    def scaling(self, trees):
        rows = []
        n = len(self.cpus)
        for p in trees:
            files, nbytes = self.size(p, "scaling")
            rows.append((p, files, nbytes, self.paired(p, self.cpus)))
        print(f"### Generated monorepos, {n} CPUs (warm cache)\n")
        print(f"| tree | files | .py MB | rounds | gyx s | read s | gyx ÷ read | gyx µs per file "
              f"| per file ÷ first tree's | peak RSS MB | peak RSS ÷ .py bytes |")
        print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
        first = None
        for p, files, nbytes, a in rows:
            per_file = a["gyx"] / files * 1e6
            first = first or per_file
            print(f"| {name(p)} | {files} | {nbytes / MB:.1f} | {a['rounds']} | {a['gyx']:.3f} "
                  f"| {a['read']:.3f} | **{a['ratio']:.2f}** | {per_file:.1f} | **{per_file / first:.2f}** "
                  f"| {a['rss'] / MB:.0f} | {a['rss'] / nbytes:.2f} |")
        if len(rows) > 1:
            last = rows[-1]
            self.goals.append((f"wall per file, {name(last[0])} ÷ {name(rows[0][0])}", "≤ 1.2",
                               f"{last[3]['gyx'] / last[1] / (rows[0][3]['gyx'] / rows[0][1]):.2f}"))
        print()

    def syscalls(self, project):
        """Threads started and system calls of one run, from strace -f -c."""
        if not shutil.which("strace"):
            return None
        with tempfile.NamedTemporaryFile("r", suffix=".strace") as out:
            subprocess.run(["strace", "-f", "-c", "-o", out.name, self.gyx, "--format", "json"],
                           cwd=project, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            calls = {}
            for line in out.read().splitlines():
                cols = line.split()
                # Rows: % time, seconds, usecs/call, calls, [errors,] syscall.
                if (len(cols) >= 5 and re.match(r"^[\d.]+$", cols[0]) and cols[3].isdigit()
                        and cols[-1] != "total"):
                    calls[cols[-1]] = int(cols[3])
        calls["total"] = sum(calls.values())
        threads = calls.get("clone", 0) + calls.get("clone3", 0)
        return threads, calls.get("total", 0), calls.get("sched_yield", 0), calls.get("futex", 0)

    def tiny(self, project, syscalls_project):
        log(f"tiny: {project}")
        runs = [self.gyx_run(project, self.cpus) for _ in range(21)]
        wall = statistics.median(r.wall for r in runs) * 1e3
        cpu = statistics.median(r.cpu for r in runs) * 1e3
        print("### Start-up and threads\n")
        print("| project | median wall ms | median CPU ms | threads started | system calls "
              "| sched_yield | futex |")
        print("|---|---:|---:|---:|---:|---:|---:|")
        counts = self.syscalls(project)
        fmt = lambda c: " | ".join(str(x) for x in c) if c else "strace missing | | |"
        print(f"| {name(project)} (21 runs) | **{wall:.1f}** | {cpu:.1f} | {fmt(counts)} |")
        self.goals.append((f"{name(project)}: wall ms", "≤ 10", f"{wall:.1f}"))
        if counts:
            self.goals.append((f"{name(project)}: threads started", "only where work pays",
                               str(counts[0])))
        if syscalls_project:
            log(f"tiny: system calls on {syscalls_project}")
            counts = self.syscalls(syscalls_project)
            print(f"| {name(syscalls_project)} (counts only) | | | {fmt(counts)} |")
        print()

    def trace(self, project):
        log(f"trace: {project}")
        plain = run(self.gyx_cmd(self.cpus), cwd=project, count_output=True)
        traced = run(self.gyx_cmd(self.cpus, "--trace", "src"), cwd=project, count_output=True)
        print(f"### Memory against output size: `--format json --trace src` on {name(project)}, "
              f"{len(self.cpus)} CPUs\n")
        print("| run | wall s | output MB | peak RSS MB |")
        print("|---|---:|---:|---:|")
        for label, r in (("without --trace", plain), ("--trace src", traced)):
            print(f"| {label} | {r.wall:.2f} | {r.out_bytes / MB:.1f} | {r.rss / MB:.0f} |")
        print(f"| **peak RSS with ÷ without: {traced.rss / plain.rss:.2f}; "
              f"difference {(traced.rss - plain.rss) / MB:.0f} MB** | | | |")
        self.goals.append((f"{name(project)}: peak RSS with --trace src − without, MB", "≤ 100",
                           f"{(traced.rss - plain.rss) / MB:.0f}"))
        print()

    def cold(self, projects):
        drop = "/proc/sys/vm/drop_caches"
        print(f"### Cold cache ({len(self.cpus)} CPUs, one run each, caches dropped before each)\n")
        if not os.access(drop, os.W_OK):
            print(f"Not measured: {drop} is not writable by this user.\n")
            return

        def dropped():
            os.sync()
            with open(drop, "w") as fh:
                fh.write("3\n")

        print("| project | gyx s | read s | gyx ÷ read |")
        print("|---|---:|---:|---:|")
        for p in projects:
            log(f"cold: {p}")
            dropped()
            g = self.gyx_run(p, self.cpus)
            dropped()
            f = self.floor_run(p, self.cpus)
            print(f"| {name(p)} | {g.wall:.3f} | {f.wall:.3f} | {g.wall / f.wall:.2f} |")
        print()

    def bound(self, projects, parser_bench):
        """Rounds of read_floor, the tokenizer alone and the parse alone, all
        on one CPU (--rounds, within --budget, as the paired rounds; the
        order turns each round). Speeds are taken in CPU time, which other
        processes on the machine hardly disturb: read_floor's user + system
        time, parser_bench's own CPU-time figure for its parse loop. A run
        reads every file and tokenizes and parses it, so the medians of the
        speeds estimate the least ratio a run could reach."""
        one = ["taskset", "-c", cpu_list(self.one), os.path.abspath(parser_bench)]

        def read(project):
            f = self.floor_run(project, self.one)
            return f.bytes / MB / f.cpu

        def speed(project, *extra):
            out = run([*one, os.path.join(project, "src"), "--once", *extra], capture=True)
            if out.code != 0:
                sys.exit(f"whole_run: parser_bench failed on {project}")
            return float(re.search(rb"one round:\s+[\d.]+ MB/s wall,\s+([\d.]+) MB/s CPU",
                                   out.stdout).group(1))

        rows = []
        for p in projects:
            log(f"bound: {p}")
            measures = [lambda: read(p), lambda: speed(p, "--tokens"), lambda: speed(p)]
            speeds = [[], [], []]
            start = time.perf_counter()
            for i in range(self.args.rounds):
                if i > 0 and time.perf_counter() - start > self.args.budget:
                    break
                for k in range(3):
                    j = (i + k) % 3
                    speeds[j].append(measures[j]())
            rows.append((p, len(speeds[0]), *(statistics.median(x) for x in speeds)))
        print("### What bounds gyx ÷ read on 1 CPU (warm cache; CPU time; median of rounds)\n")
        print("| project | rounds | read MB/s | tokenizer alone MB/s | parse alone MB/s "
              "| estimated least gyx ÷ read, tokenizer alone "
              "| estimated least gyx ÷ read, parse alone |")
        print("|---|---:|---:|---:|---:|---:|---:|")
        for p, rounds, r, t, q in rows:
            print(f"| {name(p)} | {rounds} | {r:.0f} | {t:.0f} | {q:.0f} | **{1 + r / t:.2f}** "
                  f"| **{1 + r / q:.2f}** |")
        print()


def machine():
    """The processor model and the memory, as Linux reports them."""
    model, mem = "unknown processor", ""
    try:
        with open("/proc/cpuinfo") as fh:
            model = next((l.split(":", 1)[1].strip() for l in fh if l.startswith("model name")), model)
        with open("/proc/meminfo") as fh:
            kb = int(next(l.split()[1] for l in fh if l.startswith("MemTotal")))
            mem = f", {kb / 1024 / 1024:.0f} GiB RAM"
    except (OSError, ValueError):
        pass
    return model + mem


def name(path):
    return os.path.basename(os.path.normpath(path))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("projects", nargs="*")
    parser.add_argument("--gyx", required=True)
    parser.add_argument("--read-floor", default=os.path.join(here, "..", "build", "bench", "read_floor"))
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--budget", type=float, default=40,
                        help="seconds after which no new round starts (per tree and CPU set)")
    parser.add_argument("--scaling", nargs="*", default=[])
    parser.add_argument("--trace-project")
    parser.add_argument("--tiny", default=os.path.join(here, "..", "examples", "cycle"))
    parser.add_argument("--syscalls-project")
    parser.add_argument("--cold", action="store_true")
    parser.add_argument("--parser-bench", help="bench/parser_bench, for the bound section")
    args = parser.parse_args()

    bench = Bench(args)
    version = subprocess.run([bench.gyx, "--version"], capture_output=True, text=True).stdout.strip()
    started = time.time()
    print(f"## Whole-run figures: {version} ({bench.gyx})\n")
    print(f"Machine: {machine()}; {os.cpu_count()} processors, {len(bench.cpus)} usable; "
          f"\"1 CPU\" is taskset -c {bench.one[0]}, \"{len(bench.cpus)} CPUs\" is "
          f"taskset -c {cpu_list(bench.cpus)}. Load average at start: "
          f"{' '.join(f'{x:.1f}' for x in os.getloadavg())}; "
          f"{time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}.\n")
    if args.projects:
        bench.corpora(args.projects)
    if args.scaling:
        bench.scaling(args.scaling)
    if args.tiny:
        bench.tiny(args.tiny, args.syscalls_project)
    if args.trace_project:
        bench.trace(args.trace_project)
    if args.cold:
        bench.cold(args.projects)
    if args.parser_bench:
        bench.bound(args.projects, args.parser_bench)
    print("### Figures against the goals\n")
    print("| figure | goal | value |")
    print("|---|---|---:|")
    for figure, goal, value in bench.goals:
        print(f"| {figure} | {goal} | {value} |")
    print()
    print(f"Load average at end: {' '.join(f'{x:.1f}' for x in os.getloadavg())}; "
          f"the whole benchmark took {time.time() - started:.0f} s.")


if __name__ == "__main__":
    main()
