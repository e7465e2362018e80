#!/usr/bin/env python3
"""Runs the solver over a folder of formulas and prints one row per formula.

    python3 bench/bench.py [--solver PATH] [--timeout SECONDS] [--compare OTHER] FOLDER

Each row shows the answer, the CPU seconds of the run (user + system, from the operating
system), the conflicts and the propagations per second (from the solver's statistics, when it
prints them), the parse time (from the problem statistics) and the peak resident memory in
megabytes of 10^6 bytes
(the kernel's high-water mark of the program, sampled from /proc every 5 ms while it runs, so
a lower bound for runs of a few milliseconds; a run never sampled shows the rusage peak, which
also counts this script's pages held between fork and exec).
Formulas are the files ending in .cnf, .cnf.gz or .gz, in name order. A run that passes the
time limit is stopped (SIGINT first, so that the solver can print its statistics, then SIGKILL)
and counted as a time-out.

With --compare, a second solver binary runs on the same formulas and its columns are printed
beside the first. Its transcript only needs an answer line ("s SATISFIABLE" or
"s UNSATISFIABLE", with or without braces); missing statistics show as "-". Answers that
contradict each other are flagged and make the script exit with status 1.
"""

import argparse
import os
import re
import signal
import sys
import tempfile
import time

ANSWER = re.compile(r"^s \{?(SATISFIABLE|UNSATISFIABLE|UNKNOWN)\}?\s*$", re.M)
CONFLICTS = re.compile(r"^c conflicts\s*:\s*\{?\s*(\d+)", re.M)
PROPAGATIONS = re.compile(r"^c propagations\s*:\s*\{?\s*(\d+)", re.M)
SOLVER_CPU = re.compile(r"^c CPU time\s*:\s*\{?\s*([0-9.eE+-]+)", re.M)
PARSE_TIME = re.compile(r"Parse time:\s*([0-9.]+) s", re.M)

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


def run_one(binary, formula, timeout, extra_args):
    """Runs binary on formula; returns a Run with the rusage of that child alone."""
    run = Run()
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


def columns(run):
    return "%-7s %8.2f %10s %10s %7s %8.1f" % (
        run.answer,
        run.cpu,
        fmt(run.conflicts, "d"),
        fmt(run.props_per_sec and run.props_per_sec / 1e6, ".2f"),
        fmt(run.parse_time, ".2f"),
        run.maxrss_mb,
    )


HEAD = "%-7s %8s %10s %10s %7s %8s" % ("answer", "cpu s", "conflicts", "Mprops/s", "parse s", "peak MB")


def summary(label, runs):
    solved = [r for r in runs if r.answer in ("SAT", "UNSAT")]
    sat = sum(1 for r in runs if r.answer == "SAT")
    unsat = sum(1 for r in runs if r.answer == "UNSAT")
    timeouts = sum(1 for r in runs if r.answer == "TIMEOUT")
    other = len(runs) - len(solved) - timeouts
    total = sum(r.cpu for r in runs)
    peak = max((r.maxrss_mb for r in runs), default=0.0)
    print("%s: %d formulas, %d solved (%d SAT, %d UNSAT), %d time-outs, %d other; "
          "CPU %.2f s in all, %.2f s on solved; peak memory %.1f MB"
          % (label, len(runs), len(solved), sat, unsat, timeouts, other, total, sum(r.cpu for r in solved), peak))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_solver = os.path.join(os.path.dirname(here), "build", "release", "brivane")
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("folder", help="folder holding the formulas")
    ap.add_argument("--solver", default=default_solver, help="solver binary (default: %(default)s)")
    ap.add_argument("--timeout", type=float, default=60.0, help="wall-clock seconds per formula (default: 60)")
    ap.add_argument("--compare", metavar="OTHER_BINARY", help="second solver binary to run side by side")
    ap.add_argument("--solver-args", default="", help="extra arguments for the first solver, space separated")
    args = ap.parse_args()

    for binary in [args.solver] + ([args.compare] if args.compare else []):
        if not os.access(binary, os.X_OK):
            sys.exit("not an executable: %s" % binary)
    files = formulas_in(args.folder)
    if not files:
        sys.exit("no .cnf, .cnf.gz or .gz files in %s" % args.folder)
    extra = args.solver_args.split()

    width = max(len(os.path.basename(f)) for f in files)
    width = max(width, len("formula"))
    if args.compare:
        print("%-*s  %s  |  %s" % (width, "formula", HEAD, HEAD))
    else:
        print("%-*s  %s" % (width, "formula", HEAD))

    first, second, disagreements = [], [], []
    for f in files:
        name = os.path.basename(f)
        a = run_one(args.solver, f, args.timeout, extra)
        first.append(a)
        if args.compare:
            b = run_one(args.compare, f, args.timeout, [])
            second.append(b)
            flag = ""
            if {a.answer, b.answer} == {"SAT", "UNSAT"}:
                flag = "  << DISAGREE"
                disagreements.append(name)
            print("%-*s  %s  |  %s%s" % (width, name, columns(a), columns(b), flag), flush=True)
        else:
            print("%-*s  %s" % (width, name, columns(a)), flush=True)

    print()
    summary(os.path.basename(args.solver), first)
    if args.compare:
        summary(os.path.basename(args.compare), second)
        if disagreements:
            print("answers disagree on: %s" % ", ".join(disagreements))
            sys.exit(1)


if __name__ == "__main__":
    main()
