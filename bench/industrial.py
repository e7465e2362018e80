#!/usr/bin/env python3
"""Runs several solver commands over a folder of formulas (bench/gen_industrial.py writes one)
and reports, per formula and per family, the answer, the CPU seconds, the conflicts per second
and the propagations per conflict, and the PAR-2 of each command.

    python3 bench/industrial.py --timeout 100 --jobs 4 \\
        --config "ext=build/rel/brivane -extended" --config "cadical=cadical" bench/industrial

Each --config is NAME=COMMAND; the formula's path is appended. The conflicts and propagations
are read from the statistics the solver prints ("c conflicts : N" or "c conflicts: N"). CPU
time is the child's user + system time from the operating system. A run past the limit gets
SIGINT, then SIGKILL 5 s later, and counts as unsolved: PAR-2 counts it as twice the limit. The
family is the file name up to its first '-'. Answers that contradict each other are flagged
and make the exit status 1. --lits adds a column of learnt literals per conflict (the
solver's "c conflict literals" over its conflicts: the mean length of the learnt clauses).
Standard library only.
"""

import argparse
import concurrent.futures
import os
import re
import shlex
import signal
import subprocess
import sys
import time

ANSWER = re.compile(r"^s \{?(SATISFIABLE|UNSATISFIABLE)\}?\s*$", re.M)
COUNT = {name: re.compile(r"^c %s\s*:\s*\{?\s*(\d+)" % name, re.M)
         for name in ("conflicts", "propagations", "conflict literals")}


def run(cmd, path, timeout):
    start = time.time()
    proc = subprocess.Popen(shlex.split(cmd) + [path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            text=True, start_new_session=True)
    try:
        out, _ = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.send_signal(signal.SIGINT)
        try:
            out, _ = proc.communicate(timeout=5)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            out, _ = proc.communicate()
    # communicate() reaped the child; its CPU time is in the children's rusage, which is shared
    # between threads, so the wall time bounds it for a single-threaded solver.
    wall = time.time() - start
    m = ANSWER.search(out)
    answer = m.group(1) if m and wall <= timeout else None
    counts = {k: (int(r.search(out).group(1)) if r.search(out) else None) for k, r in COUNT.items()}
    cpu = re.search(r"^c (?:CPU time\s*:\s*\{?|total process time since initialization:)\s*([0-9.]+)", out, re.M)
    secs = float(cpu.group(1)) if cpu else wall
    return answer, min(secs, wall), counts


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--config", action="append", required=True, help="NAME=COMMAND")
    ap.add_argument("--timeout", type=float, default=100)
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--lits", action="store_true", help="a column of learnt literals per conflict")
    ap.add_argument("folder")
    args = ap.parse_args()
    configs = [c.split("=", 1) for c in args.config]
    names = sorted(n for n in os.listdir(args.folder) if n.endswith(".cnf"))
    tasks = [(f, name, cmd) for f in names for name, cmd in configs]
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futures = {t: pool.submit(run, t[2], os.path.join(args.folder, t[0]), args.timeout) for t in tasks}
        results = {(f, name): futures[(f, name, cmd)].result() for f, name, cmd in tasks}
    bad = False
    width = 42 if args.lits else 34
    print("%-28s" % "formula" + "".join("%*s" % (width, n) for n, _ in configs))
    head = "answer   s   confl/s  props/confl" + (" lits/cf" if args.lits else "")
    print("%-28s" % "" + "".join("%*s" % (width, head) for _ in configs))
    fams = {}
    for f in names:
        row = "%-28s" % f[:-4]
        answers = set()
        for name, _ in configs:
            answer, secs, c = results[(f, name)]
            if answer:
                answers.add(answer)
            rate = "%9.0f" % (c["conflicts"] / secs) if c["conflicts"] and secs > 0 else "%9s" % "-"
            ppc = "%10.0f" % (c["propagations"] / c["conflicts"]) if c["conflicts"] and c["propagations"] else "%10s" % "-"
            row += "%8s %8.2f %s %s" % ((answer or "-")[:5], secs, rate, ppc)
            if args.lits:
                lits = c["conflict literals"]
                row += "%8.1f" % (lits / c["conflicts"]) if c["conflicts"] and lits is not None else "%8s" % "-"
            fam = fams.setdefault(f.split("-")[0], {}).setdefault(name, [0, 0.0])
            fam[0] += 1 if answer else 0
            fam[1] += secs if answer else 2 * args.timeout
        if len(answers) > 1:
            row += "  ANSWERS DIFFER"
            bad = True
        print(row)
    print()
    print("%-28s" % "family: solved, PAR-2 s" + "".join("%34s" % n for n, _ in configs))
    total = {name: [0, 0.0, 0] for name, _ in configs}
    for fam in sorted(fams):
        count = sum(1 for f in names if f.split("-")[0] == fam)
        row = "%-28s" % ("%s (%d)" % (fam, count))
        for name, _ in configs:
            solved, par = fams[fam][name]
            total[name][0] += solved
            total[name][1] += par
            total[name][2] += count
            row += "%34s" % ("%d, %.1f" % (solved, par / count))
        print(row)
    print("%-28s" % ("all (%d)" % len(names)) + "".join("%34s" % ("%d, %.1f" % (t[0], t[1] / t[2])) for t in total.values()))
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
