#!/usr/bin/env python3
"""Wall-clock PAR-2 of several ways of running the solver (thread counts, MPI process counts)
over folders of formulas.

    python3 bench/par2_wall.py --timeout 150 \\
        --config "1x8=build/release/brivane -threads=8" \\
        --config "4x2=mpirun --bind-to none -np 4 build/release/brivane-mpi -threads=2" \\
        bench/suite-hard

Each --config is NAME=COMMAND; the formula's path is appended to the command. For every
formula the configurations run one after the other (their order rotates from formula to
formula, so that a drift of the machine's load hits all alike). A run is timed from its start
to the end of the whole command (for MPI: the launcher's start-up and shut-down included) and
counts as solved when it prints an answer line (s SATISFIABLE / s UNSATISFIABLE, with or
without braces) within the time limit; a run past the limit gets SIGINT, then SIGKILL for its
process group after 10 s. PAR-2: the mean over the formulas of the wall time of a solved run,
or twice the limit for an unsolved one.

The rows show the seconds of every configuration; the summary its PAR-2, the count solved and
the ratio of its PAR-2 to the first configuration's. Answers that contradict each other are
flagged and make the exit status 1. mpirun refuses to start as root unless told twice: the
runs get OMPI_ALLOW_RUN_AS_ROOT=1 and OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 in their environment.
Formulas: files ending in .cnf, .cnf.gz or .gz, in name order. Standard library only.
"""

import argparse
import os
import re
import shlex
import signal
import subprocess
import sys
import time

ANSWER = re.compile(r"^s \{?(SATISFIABLE|UNSATISFIABLE|UNKNOWN)\}?\s*$", re.M)
SHORT = {"SATISFIABLE": "SAT", "UNSATISFIABLE": "UNSAT", "UNKNOWN": "UNKNOWN"}


def formulas_in(folder):
    names = sorted(n for n in os.listdir(folder) if n.endswith((".cnf", ".cnf.gz", ".gz")))
    return [os.path.join(folder, n) for n in names]


def run_one(command, formula, timeout, env):
    start = time.monotonic()
    p = subprocess.Popen(command + [formula], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env,
                         start_new_session=True, text=True)
    try:
        out, _ = p.communicate(timeout=timeout)
        wall = time.monotonic() - start
        timed_out = False
    except subprocess.TimeoutExpired:
        p.send_signal(signal.SIGINT)
        try:
            out, _ = p.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            out, _ = p.communicate()
        wall = time.monotonic() - start
        timed_out = True
    m = ANSWER.findall(out or "")
    answer = SHORT[m[-1]] if m else "-"
    if timed_out or answer == "UNKNOWN":
        answer = "TIMEOUT" if timed_out else answer
    return answer, wall


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("folders", nargs="+", metavar="FOLDER")
    ap.add_argument("--config", action="append", required=True, metavar="NAME=COMMAND")
    ap.add_argument("--timeout", type=float, default=150.0, help="wall-clock seconds per run (default: 150)")
    args = ap.parse_args()

    configs = []
    for c in args.config:
        name, _, cmd = c.partition("=")
        configs.append((name, shlex.split(cmd)))
    env = dict(os.environ, OMPI_ALLOW_RUN_AS_ROOT="1", OMPI_ALLOW_RUN_AS_ROOT_CONFIRM="1")
    files = [f for d in args.folders for f in formulas_in(d)]
    if not files:
        sys.exit("no formulas found (generate them: python3 bench/gen_hard_suite.py)")

    width = max(len(os.path.basename(f)) for f in files) + 2
    print("%-*s" % (width, "formula") + "".join("%16s" % n for n, _ in configs))
    sys.stdout.flush()
    scores = {n: [] for n, _ in configs}
    solved = {n: 0 for n, _ in configs}
    contradictions = 0
    for k, f in enumerate(files):
        results = {}
        order = configs[k % len(configs):] + configs[:k % len(configs)]
        for name, cmd in order:
            results[name] = run_one(cmd, f, args.timeout, env)
        answers = {a for a, _ in results.values() if a in ("SAT", "UNSAT")}
        row = "%-*s" % (width, os.path.basename(f))
        for name, _ in configs:
            a, wall = results[name]
            ok = a in ("SAT", "UNSAT") and wall <= args.timeout
            scores[name].append(wall if ok else 2 * args.timeout)
            solved[name] += ok
            row += "%16s" % ("%s %.2f" % (a, wall) if ok else a)
        if len(answers) > 1:
            contradictions += 1
            row += "  ANSWERS CONTRADICT"
        print(row)
        sys.stdout.flush()

    print()
    base = sum(scores[configs[0][0]]) / len(files)
    for name, cmd in configs:
        par2 = sum(scores[name]) / len(files)
        print("%-6s PAR-2 %8.2f s  solved %d/%d  ratio to %s %.3f   (%s)" %
              (name, par2, solved[name], len(files), configs[0][0], par2 / base if base > 0 else float("nan"),
               " ".join(cmd)))
    return 1 if contradictions else 0


if __name__ == "__main__":
    sys.exit(main())
