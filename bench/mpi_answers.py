#!/usr/bin/env python3
"""Answers of brivane-mpi against an independent solver, over folders of formulas.

    python3 bench/mpi_answers.py --mpi build/release/brivane-mpi --reference cadical \\
        --processes 2,4,8 --threads 1,2 --tcp both FOLDER [FOLDER ...]

Every formula is solved once by the reference (a solver outside this project, run as
`REFERENCE FILE`, whose s line gives the answer), then by `mpirun --oversubscribe --bind-to none
-np P brivane-mpi -threads=T FILE RESULT` for every P and T asked for, with and without
`--mca btl tcp,self` (--tcp on/off/both). A run is right when its exit status (10, 20) and its
s line agree with the reference and, for a satisfiable answer, the model in the result file
satisfies every clause of the formula as read here (plain DIMACS; a .gz file is read with
gzip). The process that answered is taken from the run's "c answered by process" line. Each
wrong run is printed with its command; the summary counts runs, right ones, satisfiable ones
and those answered by a process other than 0, and the exit status is 1 when any run was wrong.
mpirun refuses to start as root unless told twice: the runs get OMPI_ALLOW_RUN_AS_ROOT=1 and
OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 in their environment. Standard library only.
"""

import argparse
import gzip
import os
import re
import subprocess
import sys
import tempfile

ANSWER = re.compile(r"^s \{?(SATISFIABLE|UNSATISFIABLE|UNKNOWN)\}?\s*$", re.M)
WINNER = re.compile(r"^c answered by process ([0-9]+) of", re.M)


def formulas_in(folder):
    names = sorted(n for n in os.listdir(folder) if n.endswith((".cnf", ".cnf.gz", ".gz")))
    return [os.path.join(folder, n) for n in names]


def read_clauses(path):
    opener = gzip.open if path.endswith(".gz") else open
    clauses, current = [], []
    with opener(path, "rt") as f:
        for line in f:
            if line.startswith(("c", "p", "%")):
                continue
            for tok in line.split():
                lit = int(tok)
                if lit == 0:
                    clauses.append(current)
                    current = []
                else:
                    current.append(lit)
    if current:
        clauses.append(current)
    return clauses


def result_model(text):
    """The literals of a result file's model (the line after "SAT")."""
    lines = text.split("\n")
    if not lines or lines[0].strip() != "SAT":
        return None
    return {int(t) for line in lines[1:] for t in line.split() if t != "0"}


def satisfies(clauses, model):
    return all(any(lit in model for lit in c) for c in clauses)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--mpi", default="build/release/brivane-mpi")
    ap.add_argument("--reference", default="cadical")
    ap.add_argument("--processes", default="2,4,8")
    ap.add_argument("--threads", default="1,2")
    ap.add_argument("--tcp", choices=["on", "off", "both"], default="both")
    ap.add_argument("--timeout", type=float, default=300)
    ap.add_argument("folders", nargs="+")
    args = ap.parse_args()

    env = dict(os.environ, OMPI_ALLOW_RUN_AS_ROOT="1", OMPI_ALLOW_RUN_AS_ROOT_CONFIRM="1")
    tcp_modes = {"on": [True], "off": [False], "both": [False, True]}[args.tcp]
    runs = right = sat = remote = 0
    wrong = []
    for folder in args.folders:
        for formula in formulas_in(folder):
            ref = subprocess.run([args.reference, formula], capture_output=True, text=True, timeout=args.timeout)
            m = ANSWER.search(ref.stdout)
            if m is None or m.group(1) == "UNKNOWN":
                print("skipped (no reference answer): %s" % formula)
                continue
            expected = m.group(1)
            clauses = read_clauses(formula)
            for p in [int(x) for x in args.processes.split(",")]:
                for t in [int(x) for x in args.threads.split(",")]:
                    for tcp in tcp_modes:
                        with tempfile.TemporaryDirectory() as tmp:
                            result = os.path.join(tmp, "result")
                            command = ["mpirun", "--oversubscribe", "--bind-to", "none", "-np", str(p)]
                            if tcp:
                                command += ["--mca", "btl", "tcp,self"]
                            command += [args.mpi, "-threads=%d" % t, formula, result]
                            try:
                                r = subprocess.run(command, capture_output=True, text=True, env=env,
                                                   timeout=args.timeout)
                                out, status = r.stdout, r.returncode
                            except subprocess.TimeoutExpired:
                                out, status = "", None
                            runs += 1
                            got = ANSWER.search(out)
                            got = got.group(1) if got else None
                            good = got == expected and status == (10 if expected == "SATISFIABLE" else 20)
                            if good and expected == "SATISFIABLE":
                                model = result_model(open(result).read()) if os.path.exists(result) else None
                                good = model is not None and satisfies(clauses, model)
                            w = WINNER.search(out)
                            if good:
                                right += 1
                                sat += expected == "SATISFIABLE"
                                remote += w is not None and w.group(1) != "0"
                            else:
                                wrong.append("%s: expected %s, got %s (status %s)" % (" ".join(command), expected, got, status))
                                print("WRONG " + wrong[-1], flush=True)
    print("runs %d, right %d (%d satisfiable, models checked), answered by a process other than 0: %d, wrong %d"
          % (runs, right, sat, remote, len(wrong)))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
