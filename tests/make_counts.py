#!/usr/bin/env python3
"""Writes the table of printed search counts that tests/search_counts_test.cc checks.

Run once against the solver whose search is the reference (the release build of the main
branch before any speed work) and commit the result:

    python3 tests/make_counts.py /path/to/brivane > tests/data/counts.txt

Every bundled formula of tests/data/cnf is run under each option setting below; the rows of
those the solver answers within --limit seconds are written. The table is never regenerated to
follow a change of the code: a count that differs from it is a change of the search.
"""

import argparse
import os
import re
import subprocess
import sys

# The option settings the table covers: the defaults and a few that take other paths
# through minimisation, chronological backtracking, phase saving, random choices and CHB.
SETTINGS = [
    [],
    ["-ccmin-mode=0"],
    ["-ccmin-mode=1"],
    ["-chrono=-1"],
    ["-confl-to-chrono=0"],
    ["-phase-saving=0"],
    ["-phase-saving=1"],
    ["-rnd-init", "-rnd-seed=7"],
    ["-step-size=0.1"],
    ["-chrono=0", "-confl-to-chrono=0"],
    ["-rnd-freq=0.05"],
]

COUNTS = ["restarts", "conflicts", "decisions", "propagations", "conflict literals"]
COUNT_RE = {name: re.compile(r"^c %s\s*: \{?\s*(\d+)" % re.escape(name), re.M) for name in COUNTS}
ANSWER_RE = re.compile(r"^s \{?(SATISFIABLE|UNSATISFIABLE)\}?", re.M)


def run(solver, options, path, limit):
    try:
        proc = subprocess.run([solver] + options + [path], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=limit)
    except subprocess.TimeoutExpired:
        return None
    out = proc.stdout.decode("utf-8", "replace")
    answer = ANSWER_RE.search(out)
    if proc.returncode not in (10, 20) or not answer:
        return None
    counts = []
    for name in COUNTS:
        m = COUNT_RE[name].search(out)
        if not m:
            sys.exit("no '%s' line in the output for %s %s" % (name, path, " ".join(options)))
        counts.append(m.group(1))
    return ("SAT" if answer.group(1) == "SATISFIABLE" else "UNSAT"), counts


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("solver")
    ap.add_argument("--cnf-dir", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "cnf"))
    ap.add_argument("--limit", type=float, default=8.0, help="seconds a run may take (default 8)")
    args = ap.parse_args()

    print("# Printed counts of the reference search: formula, options (',' between, '-' for none),")
    print("# answer, restarts, conflicts, decisions, propagations, conflict literals.")
    print("# Written by tests/make_counts.py; never edited to follow the code.")
    for name in sorted(os.listdir(args.cnf_dir)):
        if not name.endswith(".cnf"):
            continue
        for options in SETTINGS:
            got = run(args.solver, options, os.path.join(args.cnf_dir, name), args.limit)
            if got is None:
                print("skipped %s %s" % (name, " ".join(options)), file=sys.stderr)
                continue
            answer, counts = got
            print(" ".join([name, ",".join(options) or "-", answer] + counts))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
