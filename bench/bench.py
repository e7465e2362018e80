#!/usr/bin/env python3
"""Runs the solver over folders of formulas and prints one row per formula.

    python3 bench/bench.py [--solver PATH] [--timeout SECONDS] [--repeat N] FOLDER...
    python3 bench/bench.py --compare OLD NEW [--repeat N] [--jobs J] [--plot FILE.png] FOLDER...

Each row shows the answer, the CPU seconds of the run (user + system, from the operating
system), the conflicts and the propagations per second (from the solver's statistics, when it
prints them), the parse time (from the problem statistics) and the peak resident memory in
megabytes of 10^6 bytes
(the kernel's high-water mark of the program, sampled from /proc every 5 ms while it runs, so
a lower bound for runs of a few milliseconds; a run never sampled shows the rusage peak, which
also counts this script's pages held between fork and exec).
Formulas are the files ending in .cnf, .cnf.gz or .gz, in name order. A run that passes the
time limit is stopped (SIGINT first, so that the solver can print its statistics, then SIGKILL)
and counted as a time-out. With --repeat N every formula runs N times and the row shows the
median CPU time.

With --compare OLD NEW the two binaries run on the same formulas, interleaved (OLD NEW OLD NEW
... for each formula, --repeat pairs), so that a drift of the machine's speed hits both alike.
Each row shows the median CPU seconds of both and the median of the per-pair ratios NEW/OLD
(below 1: NEW is faster). The summary gives the ratios per family (the file name up to its first
'-' or digit) and overall: the ratio of the summed medians, the median and the geometric mean of
the per-formula ratios, over the formulas both solved. A formula whose printed counts
(restarts, conflicts, decisions, propagations, conflict literals) differ between the two
builds, or between runs of one build, is flagged "COUNTS DIFFER". --compare OTHER with one
binary compares --solver (as OLD) with OTHER (as NEW); OTHER then only needs to print an answer
line ("s SATISFIABLE" or "s UNSATISFIABLE", with or without braces), and missing statistics
show as "-". --jobs J runs J formulas at once (the pairs of one formula stay in one worker, in
turn); on a busy machine keep it well below the number of idle cores.

--plot FILE.png draws a cactus plot (formulas solved against CPU seconds, one line per solver)
when matplotlib can be imported (Debian: python3-matplotlib, for /usr/bin/python3); without it
the plot is skipped with a note and everything else runs.

Exit status: 1 when answers contradict each other, 2 when only counts differ, 0 otherwise.
Generate formulas first: bench/gen_suite.py (a graded set, into bench/suite) or
bench/gen_random3sat.py (one 200 MB formula for the reader, into bench/data).
"""

import argparse
import math
import os
import re
import signal
import statistics
import sys
import tempfile
import threading
import time

ANSWER = re.compile(r"^s \{?(SATISFIABLE|UNSATISFIABLE|UNKNOWN)\}?\s*$", re.M)
CONFLICTS = re.compile(r"^c conflicts\s*:\s*\{?\s*(\d+)", re.M)
PROPAGATIONS = re.compile(r"^c propagations\s*:\s*\{?\s*(\d+)", re.M)
COUNTS = [re.compile(r"^c %s\s*:\s*\{?\s*(\d+)" % name, re.M)
          for name in ("restarts", "conflicts", "decisions", "propagations", "conflict literals")]
SOLVER_CPU = re.compile(r"^c CPU time\s*:\s*\{?\s*([0-9.eE+-]+)", re.M)
PARSE_TIME = re.compile(r"Parse time:\s*([0-9.]+) s", re.M)
SHARING = re.compile(r"^c portfolio: clauses exported (\d+) \((\d+) literals\), imported (\d+)", re.M)

SHORT = {"SATISFIABLE": "SAT", "UNSATISFIABLE": "UNSAT", "UNKNOWN": "UNKNOWN"}


class Run:
    def __init__(self):
        self.answer = "ERROR"
        self.status = None
        self.cpu = 0.0  # user + system seconds, from the operating system
        self.wall = 0.0
        self.maxrss_mb = 0.0
        self.conflicts = None
        self.props_per_sec = None
        self.parse_time = None
        self.timed_out = False
        self.counts = None  # the five printed counts, when all are printed
        self.threads = 1
        self.exported = None  # clauses shared by a portfolio run (-threads above 1)
        self.exported_literals = None
        self.imported = None


def run_one(binary, formula, timeout, extra_args):
    """Runs binary on formula; returns a Run with the rusage of that child alone."""
    run = Run()
    for a in extra_args:
        if a.startswith("-threads="):
            run.threads = int(a.split("=", 1)[1])
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        start = time.monotonic()
        pid = os.fork()
        if pid == 0:
            try:
                os.dup2(out.fileno(), 1)
                os.dup2(err.fileno(), 2)
                devnull = os.open(os.devnull, os.O_RDONLY)
                os.dup2(devnull, 0)
                os.execv(binary, [binary] + extra_args + [formula])
            finally:
                os._exit(127)
        interrupted_at = None
        hwm_kb = None
        while True:
            wpid, wstatus, usage = os.wait4(pid, os.WNOHANG)
            if wpid == pid:
                break
            hwm_kb = peak_rss_kb(pid, hwm_kb)
            now = time.monotonic()
            if interrupted_at is None and now - start > timeout:
                run.timed_out = True
                os.kill(pid, signal.SIGINT)
                interrupted_at = now
            elif interrupted_at is not None and now - interrupted_at > 5:
                os.kill(pid, signal.SIGKILL)
            time.sleep(0.005)
        run.wall = time.monotonic() - start
        run.status = os.waitstatus_to_exitcode(wstatus)
        run.cpu = usage.ru_utime + usage.ru_stime
        # The rusage peak also counts this script's own pages, which the child held between
        # fork and exec; the kernel's high-water mark of the running program does not.
        # Both figures are in KiB; the table shows megabytes of 10^6 bytes.
        run.maxrss_mb = (hwm_kb if hwm_kb is not None else usage.ru_maxrss) * 1024 / 1e6
        out.seek(0)
        text = out.read().decode("utf-8", "replace")

    m = ANSWER.findall(text)
    if m:
        run.answer = SHORT[m[-1]]
    elif run.timed_out:
        run.answer = "UNKNOWN"
    if run.timed_out:
        run.answer = "TIMEOUT"
    m = CONFLICTS.search(text)
    if m:
        run.conflicts = int(m.group(1))
    p, c = PROPAGATIONS.search(text), SOLVER_CPU.search(text)
    if p and c:
        secs = float(c.group(1))
        run.props_per_sec = int(p.group(1)) / secs if secs > 0 else None
    m = PARSE_TIME.search(text)
    if m:
        run.parse_time = float(m.group(1))
    m = SHARING.search(text)
    if m:
        run.exported, run.exported_literals, run.imported = (int(g) for g in m.groups())
    found = [r.search(text) for r in COUNTS]
    if all(found):
        run.counts = tuple(int(f.group(1)) for f in found)
    return run


def own_comm():
    with open("/proc/self/comm") as f:
        return f.read()


OWN_COMM = own_comm() if os.path.exists("/proc/self/comm") else None


def peak_rss_kb(pid, previous):
    """The VmHWM of a running child in kilobytes once it runs the new program (its name is no
    longer this script's), or previous when it cannot be read yet."""
    try:
        with open("/proc/%d/comm" % pid) as f:
            if f.read() == OWN_COMM:
                return previous  # between fork and exec
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return max(int(line.split()[1]), previous or 0)
    except OSError:
        pass
    return previous


def formulas_in(folder):
    names = [n for n in sorted(os.listdir(folder)) if n.endswith((".cnf", ".cnf.gz", ".gz"))]
    return [os.path.join(folder, n) for n in names]


def fmt(value, pattern):
    return "-" if value is None else format(value, pattern)


def family(path):
    """The family of a formula: its file name up to the first '-' or digit."""
    m = re.match(r"[A-Za-z_]+", os.path.basename(path))
    return m.group(0) if m else os.path.basename(path)


class Result:
    """The runs of one binary on one formula; the row shows the run of median CPU time."""

    def __init__(self, runs):
        self.runs = runs
        ordered = sorted(runs, key=lambda r: r.cpu)
        self.median_run = ordered[(len(ordered) - 1) // 2]
        self.cpu = statistics.median(r.cpu for r in runs)
        answers = {r.answer for r in runs}
        self.answer = runs[0].answer if len(answers) == 1 else "/".join(sorted(answers))
        self.maxrss_mb = max(r.maxrss_mb for r in runs)
        self.wall = statistics.median(r.wall for r in runs)
        self.threads = runs[0].threads

    def solved(self):
        return all(r.answer in ("SAT", "UNSAT") for r in self.runs)

    def counts(self):
        """The set of count tuples its finished runs printed (None: not comparable)."""
        if not self.solved() or any(r.counts is None for r in self.runs):
            return None
        return {r.counts for r in self.runs}


def columns(res):
    r = res.median_run
    return "%3d %-7s %8.2f %8.2f %10s %10s %7s %8.1f" % (
        res.threads,
        res.answer,
        res.cpu,
        res.wall,
        fmt(r.conflicts, "d"),
        fmt(r.props_per_sec and r.props_per_sec / 1e6, ".2f"),
        fmt(r.parse_time, ".2f"),
        res.maxrss_mb,
    )


HEAD = "%3s %-7s %8s %8s %10s %10s %7s %8s" % ("thr", "answer", "cpu s", "wall s", "conflicts", "Mprops/s", "parse s",
                                               "peak MB")


def par2_report(timeout, by_threads):
    """PAR-2 over wall-clock seconds (an unsolved formula counts twice the time limit) and the
    clauses the portfolio shared, per thread count. "PAR-2 cpu/thr" counts each solved formula
    as its CPU seconds divided by the thread count: the time each thread searched, which is the
    wall-clock time on a machine with a free core for every thread (on a busy machine the
    wall-clock figure also holds the waiting for a core)."""
    print("threads  formulas  solved  PAR-2 wall s  speed-up  PAR-2 cpu/thr  speed-up  exported clauses  (literals)"
          "  imported")
    base = base_cpu = None
    for threads, results in by_threads:
        par2 = sum(r.wall if r.solved() else 2 * timeout for r in results)
        par2_cpu = sum(r.cpu / threads if r.solved() else 2 * timeout for r in results)
        base = par2 if base is None else base
        base_cpu = par2_cpu if base_cpu is None else base_cpu
        exported = sum(r.median_run.exported or 0 for r in results)
        literals = sum(r.median_run.exported_literals or 0 for r in results)
        imported = sum(r.median_run.imported or 0 for r in results)
        print("%7d  %8d  %6d  %12.2f  %8.2f  %13.2f  %8.2f  %16d  %10d  %8d" % (
            threads, len(results), sum(1 for r in results if r.solved()), par2, base / par2 if par2 > 0 else 0.0,
            par2_cpu, base_cpu / par2_cpu if par2_cpu > 0 else 0.0, exported, literals, imported))


def summary(label, results):
    solved = [r for r in results if r.answer in ("SAT", "UNSAT")]
    sat = sum(1 for r in results if r.answer == "SAT")
    unsat = sum(1 for r in results if r.answer == "UNSAT")
    timeouts = sum(1 for r in results if r.answer == "TIMEOUT")
    other = len(results) - len(solved) - timeouts
    total = sum(r.cpu for r in results)
    peak = max((r.maxrss_mb for r in results), default=0.0)
    print("%s: %d formulas, %d solved (%d SAT, %d UNSAT), %d time-outs, %d other; "
          "CPU %.2f s in all, %.2f s on solved; peak memory %.1f MB"
          % (label, len(results), len(solved), sat, unsat, timeouts, other, total, sum(r.cpu for r in solved), peak))


def geomean(xs):
    return math.exp(sum(math.log(x) for x in xs) / len(xs)) if xs else None


def pair_ratio(a, b):
    """Median of the per-pair ratios b/a, over pairs where both runs solved with CPU time."""
    ratios = [rb.cpu / ra.cpu for ra, rb in zip(a.runs, b.runs)
              if ra.answer in ("SAT", "UNSAT") and rb.answer in ("SAT", "UNSAT") and ra.cpu > 0 and rb.cpu > 0]
    return statistics.median(ratios) if ratios else None


def ratio_report(files, first, second):
    """Per-family and overall ratios NEW/OLD over the formulas both solved."""
    fams = {}
    for f, a, b in zip(files, first, second):
        r = pair_ratio(a, b)
        if r is None or not (a.solved() and b.solved()):
            continue
        fams.setdefault(family(f), []).append((a.cpu, b.cpu, r))
    if not fams:
        print("no formula solved by both: no ratio")
        return
    print("ratio NEW/OLD (below 1: NEW faster)      formulas  OLD cpu s  NEW cpu s  sum ratio  median  geomean")
    every = []
    for name in sorted(fams):
        rows = fams[name]
        every += rows
        sa, sb = sum(r[0] for r in rows), sum(r[1] for r in rows)
        print("  %-38s %8d %10.2f %10.2f %10.3f %7.3f %8.3f" % (
            name, len(rows), sa, sb, sb / sa if sa > 0 else float("nan"),
            statistics.median(r[2] for r in rows), geomean([r[2] for r in rows])))
    sa, sb = sum(r[0] for r in every), sum(r[1] for r in every)
    print("  %-38s %8d %10.2f %10.2f %10.3f %7.3f %8.3f" % (
        "overall", len(every), sa, sb, sb / sa if sa > 0 else float("nan"),
        statistics.median(r[2] for r in every), geomean([r[2] for r in every])))


def cactus(path, labelled):
    """Solved formulas against CPU seconds, one line per solver; False when matplotlib is missing."""
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        return False
    fig, ax = plt.subplots(figsize=(7, 4.5))
    for label, results in labelled:
        times = sorted(r.cpu for r in results if r.solved())
        xs, ys = [0.0], [0]
        for k, t in enumerate(times, 1):
            xs += [t, t]
            ys += [k - 1, k]
        ax.plot(xs, ys, label="%s (%d solved)" % (label, len(times)))
    ax.set_xlabel("CPU seconds")
    ax.set_ylabel("formulas solved")
    ax.set_title("Solved formulas against time")
    ax.grid(True, alpha=0.3)
    ax.legend(loc="lower right")
    fig.tight_layout()
    fig.savefig(path, dpi=100)
    return True


def run_all(files, binaries, timeout, extras, repeat, jobs, on_done):
    """Runs every formula: for each, `repeat` rounds of the binaries in turn (A B A B ...).
    on_done(index, results) is called in formula order as soon as a formula and those before
    it are finished."""
    results = [None] * len(files)
    lock = threading.Lock()
    next_job = [0]
    printed = [0]

    def work():
        while True:
            with lock:
                k = next_job[0]
                if k >= len(files):
                    return
                next_job[0] += 1
            runs = [[] for _ in binaries]
            for _ in range(repeat):
                for b, binary in enumerate(binaries):
                    runs[b].append(run_one(binary, files[k], timeout, extras[b]))
            with lock:
                results[k] = [Result(r) for r in runs]
                while printed[0] < len(files) and results[printed[0]] is not None:
                    on_done(printed[0], results[printed[0]])
                    printed[0] += 1

    threads = [threading.Thread(target=work) for _ in range(max(1, jobs))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return results


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_solver = os.path.join(os.path.dirname(here), "build", "release", "brivane")
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("folders", nargs="*", metavar="FOLDER", help="folders holding the formulas")
    ap.add_argument("--solver", default=default_solver, help="solver binary (default: %(default)s)")
    ap.add_argument("--timeout", type=float, default=60.0, help="wall-clock seconds per run (default: 60)")
    ap.add_argument("--compare", nargs="+", metavar="BINARY", help="OLD NEW, or one OTHER binary beside --solver")
    ap.add_argument("--repeat", type=int, default=1, help="runs of each binary on each formula (default: 1)")
    ap.add_argument("--jobs", type=int, default=1, help="formulas run at once (default: 1)")
    ap.add_argument("--plot", metavar="FILE.png", help="draw a cactus plot (needs matplotlib)")
    ap.add_argument("--solver-args", default="", help="extra arguments for the first (OLD) binary, space separated")
    ap.add_argument("--args", default="", help="extra arguments for every binary, space separated")
    ap.add_argument("--threads", metavar="N,N,...", help="run --solver with each -threads=N in turn and report the "
                    "PAR-2 (wall clock) and the sharing volume by thread count")
    args = ap.parse_args()

    # "--compare OLD NEW FOLDER": argparse hands the folder to --compare; folders are directories.
    binaries = [args.solver]
    if args.compare:
        named = [c for c in args.compare if not os.path.isdir(c)]
        args.folders = [c for c in args.compare if os.path.isdir(c)] + args.folders
        if len(named) == 2:
            binaries = named
        elif len(named) == 1:
            binaries = [args.solver, named[0]]
        else:
            sys.exit("--compare takes OLD NEW (or one binary to set beside --solver)")
    if args.repeat < 1 or args.jobs < 1:
        sys.exit("--repeat and --jobs take a positive number")
    for binary in binaries:
        if not os.access(binary, os.X_OK) or os.path.isdir(binary):
            sys.exit("not an executable: %s" % binary)
    if not args.folders:
        sys.exit("no folder of formulas given (see --help)")
    files = []
    for folder in args.folders:
        if os.path.isdir(folder):
            files += formulas_in(folder)
    if not files:
        sys.exit("no .cnf, .cnf.gz or .gz files in %s. Generate formulas first:\n"
                 "  python3 bench/gen_suite.py          # a graded set (1-60 s each), into bench/suite\n"
                 "  python3 bench/gen_random3sat.py     # one 200 MB formula for the reader, into bench/data"
                 % " or ".join(args.folders))
    common = args.args.split()
    extras = [args.solver_args.split() + common] + [common] * (len(binaries) - 1)

    width = max(max(len(os.path.basename(f)) for f in files), len("formula"))
    if args.threads:
        counts = [int(t) for t in args.threads.split(",")]
        print("%-*s  %s" % (width, "formula", HEAD))
        by_threads = []
        for t in counts:
            def on_row(k, res):
                print("%-*s  %s" % (width, os.path.basename(files[k]), columns(res[0])), flush=True)
            results = run_all(files, [args.solver], args.timeout, [extras[0] + ["-threads=%d" % t]], args.repeat,
                              args.jobs, on_row)
            by_threads.append((t, [r[0] for r in results]))
            print()
        for t, results in by_threads:
            summary("-threads=%d" % t, results)
        print()
        par2_report(args.timeout, by_threads)
        return
    comparing = len(binaries) == 2
    if comparing:
        print("%-*s  %s  |  %s  %6s" % (width, "formula", HEAD, HEAD, "ratio"))
    else:
        print("%-*s  %s" % (width, "formula", HEAD))

    disagreements, count_diffs = [], []

    def on_done(k, res):
        name = os.path.basename(files[k])
        if not comparing:
            print("%-*s  %s" % (width, name, columns(res[0])), flush=True)
            return
        a, b = res
        flag = ""
        answers = {r.answer for r in a.runs + b.runs}
        if {"SAT", "UNSAT"} <= answers:
            flag += "  << DISAGREE"
            disagreements.append(name)
        ca, cb = a.counts(), b.counts()
        if ca is not None and cb is not None and (len(ca) > 1 or len(cb) > 1 or ca != cb):
            flag += "  << COUNTS DIFFER"
            count_diffs.append(name)
        print("%-*s  %s  |  %s  %6s%s" % (width, name, columns(a), columns(b), fmt(pair_ratio(a, b), ".3f"), flag),
              flush=True)

    results = run_all(files, binaries, args.timeout, extras, args.repeat, args.jobs, on_done)

    print()
    labels = [os.path.basename(b) for b in binaries]
    if comparing and labels[0] == labels[1]:
        labels = [binaries[0], binaries[1]]
    for b, label in enumerate(labels):
        summary(label, [r[b] for r in results])
    if comparing:
        print()
        ratio_report(files, [r[0] for r in results], [r[1] for r in results])
    if args.plot:
        if cactus(args.plot, [(label, [r[b] for r in results]) for b, label in enumerate(labels)]):
            print("cactus plot written to %s" % args.plot)
        else:
            print("no cactus plot: matplotlib cannot be imported by %s (Debian: python3-matplotlib for "
                  "/usr/bin/python3)" % sys.executable)
    if comparing:
        if count_diffs:
            print("printed counts differ on: %s" % ", ".join(count_diffs))
        if disagreements:
            print("answers disagree on: %s" % ", ".join(disagreements))
            sys.exit(1)
        if count_diffs:
            sys.exit(2)


if __name__ == "__main__":
    main()
