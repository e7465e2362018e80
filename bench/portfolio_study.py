#!/usr/bin/env python3
"""What the threads of a portfolio do, over a folder of formulas (bench/gen_industrial.py
writes one): per run the answer, wall-clock and CPU seconds, the configuration that answered,
the clauses exported and imported, how many of the exported ones another thread had published
first (the threads found the same clause: their searches overlap), and how much the imported
clauses took part in conflict analysis; per command the solved count and PAR-2 by family.

    python3 bench/portfolio_study.py --timeout 60 --jobs 1 \\
        --config "ext8=build/rel/brivane -extended -threads=8" \\
        --config "ext1=build/rel/brivane -extended" bench/industrial

Each --config is NAME=COMMAND; the formula's path is appended. The thread count of a command is
read from its -threads=N (1 without it). CPU time is the child's user + system time from the
operating system (os.wait4), so it is the CPU time of all its threads; "cpu/thr" divides it by
the thread count. A run past the limit gets SIGINT, then SIGKILL 5 s later, and counts as
unsolved: PAR-2 counts it as twice the limit (wall clock and CPU per thread alike). The family
is the file name up to its first '-'. The figures of the threads are read from the
`c portfolio:` lines of the statistics. Answers that contradict each other are flagged and make
the exit status 1. --csv FILE also writes one row per run. Standard library only.
"""

import argparse
import collections
import concurrent.futures
import csv
import os
import re
import shlex
import signal
import subprocess
import sys
import tempfile
import threading
import time

ANSWER = re.compile(r"^s \{?(SATISFIABLE|UNSATISFIABLE)\}?\s*$", re.M)
WINNER = re.compile(r"^c portfolio: thread (\d+) of (\d+) answered \(configuration ([^)]+)\)", re.M)
VOLUME = re.compile(r"^c portfolio: clauses exported (\d+) \((\d+) literals\), imported (\d+) \(duplicates (\d+), dropped (\d+)\)", re.M)
ALL_CONFLICTS = re.compile(r"^c portfolio: conflicts in all threads (\d+)", re.M)
ANALYSIS = re.compile(r"^c portfolio: imported clauses in conflict analysis (\d+) times \((\d+) clauses\), in (\d+) of the conflicts", re.M)
THREAD = re.compile(r"^c portfolio: thread (\d+) \(([^)]+)\): conflicts (\d+), exported (\d+) \(duplicates (\d+)\), imported (\d+), "
                    r"in analysis (\d+) times \((\d+) clauses, (\d+) conflicts\)", re.M)
CONFLICTS = re.compile(r"^c conflicts\s*:\s*\{?\s*(\d+)", re.M)
THREADS = re.compile(r"-threads=(\d+)")


def run(cmd, path, timeout):
    """(answer or None, wall s, cpu s, stdout)."""
    with tempfile.TemporaryFile("w+") as out:
        start = time.time()
        proc = subprocess.Popen(shlex.split(cmd) + [path], stdout=out, stderr=subprocess.DEVNULL, start_new_session=True)
        timed_out = threading.Event()

        def stop():
            timed_out.set()
            try:
                os.killpg(proc.pid, signal.SIGINT)
                time.sleep(5)
                os.killpg(proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

        timer = threading.Timer(timeout, stop)
        timer.start()
        _, _, usage = os.wait4(proc.pid, 0)
        proc.returncode = 0  # reaped here; keeps Popen from waiting again
        timer.cancel()
        wall = time.time() - start
        out.seek(0)
        text = out.read()
    m = ANSWER.search(text)
    answer = m.group(1) if m and not timed_out.is_set() else None
    return answer, wall, usage.ru_utime + usage.ru_stime, text


def parse(text):
    d = {}
    m = WINNER.search(text)
    d["winner"] = (int(m.group(1)), m.group(3)) if m else None
    m = VOLUME.search(text)
    d["exported"], d["imported"], d["duplicates"] = (int(m.group(1)), int(m.group(3)), int(m.group(4))) if m else (0, 0, 0)
    m = ALL_CONFLICTS.search(text) or CONFLICTS.search(text)
    d["conflicts"] = int(m.group(1)) if m else 0
    m = ANALYSIS.search(text)
    d["uses"], d["used"], d["using"] = (int(m.group(1)), int(m.group(2)), int(m.group(3))) if m else (0, 0, 0)
    d["threads"] = [dict(zip(("thread", "config", "conflicts", "exported", "duplicates", "imported", "uses", "used", "using"),
                             (int(t[0]), t[1]) + tuple(int(x) for x in t[2:]))) for t in THREAD.findall(text)]
    return d


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--config", action="append", required=True, help="NAME=COMMAND")
    ap.add_argument("--timeout", type=float, default=60)
    ap.add_argument("--jobs", type=int, default=1)
    ap.add_argument("--csv", help="write one row per run to this file")
    ap.add_argument("--quiet", action="store_true", help="no table per formula")
    ap.add_argument("folder")
    args = ap.parse_args()
    configs = [c.split("=", 1) for c in args.config]
    nthreads = {name: int(THREADS.search(cmd).group(1)) if THREADS.search(cmd) else 1 for name, cmd in configs}
    names = sorted(n for n in os.listdir(args.folder) if n.endswith(".cnf"))
    # The commands of one formula run one after the other, so that they meet the same load.
    tasks = [(f, name, cmd) for f in names for name, cmd in configs]
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futures = {(f, name): pool.submit(run, cmd, os.path.join(args.folder, f), args.timeout) for f, name, cmd in tasks}
        results = {k: fut.result() for k, fut in futures.items()}

    bad = False
    rows = []
    if not args.quiet:
        print("%-26s %-6s %5s %7s %7s %-28s %7s %8s %6s %6s" % ("formula", "config", "ans", "wall", "cpu", "answered by",
                                                              "export", "import", "dup%", "use%"))
    for f in names:
        answers = set()
        for name, _ in configs:
            answer, wall, cpu, text = results[(f, name)]
            d = parse(text)
            if answer:
                answers.add(answer)
            win = "%d %s" % d["winner"] if d["winner"] and answer else "-"
            dup = 100.0 * d["duplicates"] / d["exported"] if d["exported"] else 0.0
            use = 100.0 * d["using"] / d["conflicts"] if d["conflicts"] else 0.0
            rows.append((f, name, answer, wall, cpu, d))
            if not args.quiet:
                print("%-26s %-6s %5s %7.2f %7.2f %-28s %7d %8d %6.1f %6.1f" % (f[:-4][:26], name, (answer or "-")[:5], wall, cpu,
                                                                              win[:28], d["exported"], d["imported"], dup, use))
        if len(answers) > 1:
            print("%s: ANSWERS DIFFER" % f)
            bad = True

    if args.csv:
        with open(args.csv, "w", newline="") as fh:
            w = csv.writer(fh)
            w.writerow(["formula", "config", "answer", "wall", "cpu", "winner_thread", "winner_config", "conflicts", "exported",
                        "imported", "duplicates", "analysis_uses", "clauses_used", "conflicts_using_imports"])
            for f, name, answer, wall, cpu, d in rows:
                wt, wc = d["winner"] if d["winner"] else ("", "")
                w.writerow([f, name, answer or "", "%.2f" % wall, "%.2f" % cpu, wt, wc, d["conflicts"], d["exported"], d["imported"],
                            d["duplicates"], d["uses"], d["used"], d["using"]])

    limit = 2 * args.timeout
    print()
    print("%-16s %-6s %7s %10s %10s %10s %10s %6s %6s" % ("family", "config", "solved", "PAR-2 wall", "cpu/thr", "exported",
                                                         "imported", "dup%", "use%"))
    families = sorted(set(f.split("-")[0] for f in names)) + ["all"]
    for fam in families:
        for name, _ in configs:
            sel = [r for r in rows if r[1] == name and (fam == "all" or r[0].split("-")[0] == fam)]
            solved = sum(1 for r in sel if r[2])
            par_wall = sum(r[3] if r[2] else limit for r in sel) / len(sel)
            par_cpu = sum(r[4] / nthreads[name] if r[2] else limit for r in sel) / len(sel)
            exp = sum(r[5]["exported"] for r in sel)
            imp = sum(r[5]["imported"] for r in sel)
            dup = sum(r[5]["duplicates"] for r in sel)
            using = sum(r[5]["using"] for r in sel)
            confl = sum(r[5]["conflicts"] for r in sel)
            print("%-16s %-6s %3d/%-3d %10.2f %10.2f %10d %10d %6.1f %6.1f" % (
                "%s (%d)" % (fam, len(sel)), name, solved, len(sel), par_wall, par_cpu, exp, imp,
                100.0 * dup / exp if exp else 0.0, 100.0 * using / confl if confl else 0.0))

    # Which configuration answers, and what the threads' imports did, by configuration.
    for name, _ in configs:
        if nthreads[name] < 2:
            continue
        wins = collections.Counter(r[5]["winner"][1] for r in rows if r[1] == name and r[2] and r[5]["winner"])
        print()
        print("%s: answered by %s" % (name, ", ".join("%s %d" % kv for kv in wins.most_common())))
        per = collections.defaultdict(lambda: [0, 0, 0, 0, 0, 0])
        for r in rows:
            if r[1] != name:
                continue
            for t in r[5]["threads"]:
                p = per[t["config"].split("#")[0]]
                for i, k in enumerate(("conflicts", "exported", "duplicates", "imported", "uses", "using")):
                    p[i] += t[k]
        print("  %-28s %11s %9s %6s %10s %12s %6s" % ("configuration", "conflicts", "exported", "dup%", "imported",
                                                     "uses/confl", "use%"))
        for cfg, p in sorted(per.items()):
            print("  %-28s %11d %9d %6.1f %10d %12.2f %6.1f" % (cfg, p[0], p[1], 100.0 * p[2] / p[1] if p[1] else 0.0, p[3],
                                                              p[4] / p[0] if p[0] else 0.0, 100.0 * p[5] / p[0] if p[0] else 0.0))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
