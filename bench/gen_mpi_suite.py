#!/usr/bin/env python3
"""Writes a held-out set for the scaling runs of brivane-mpi into bench/suite-mpi (not kept in
git): the families of gen_suite.py at sizes beyond those of gen_hard_suite.py, other seeds, so
that four threads take roughly 10 to 120 seconds and the launcher's fixed cost (about half a
second) is a small share of a run.

    python3 bench/gen_mpi_suite.py [--out DIR]

The same arguments always give the same files. Standard library only.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_suite as g  # noqa: E402

SETS = [
    ("rand3-400-s24", lambda: (g.rand3(400, 24), "random 3-SAT n=400 seed 24")),
    ("rand3-375-s22", lambda: (g.rand3(375, 22), "random 3-SAT n=375 seed 22")),
    ("rand3-400-s23", lambda: (g.rand3(400, 23), "random 3-SAT n=400 seed 23")),
    ("factor-42-sat-s21", lambda: g.factor(42, True, 21)),
    ("factor-44-sat-s22", lambda: g.factor(44, True, 22)),
    ("factor-38-unsat-s23", lambda: g.factor(38, False, 23)),
    ("factor-40-unsat-s24", lambda: g.factor(40, False, 24)),
    ("parity-54-s21", lambda: (g.parity(54, 21), "two parity chains over 54 variables")),
    ("colour-75-9-s21", lambda: (g.colouring(75, 9, 0.5, 21), "9-colouring, 75 vertices")),
    ("colour-75-9-s22", lambda: (g.colouring(75, 9, 0.5, 22), "9-colouring, 75 vertices")),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", default=os.path.join(here, "suite-mpi"), help="output folder (default: %(default)s)")
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for stem, build in SETS:
        cnf, comment = build()
        if not isinstance(comment, str):
            comment = "multiplier for the product %d" % comment
        path = os.path.join(args.out, stem + ".cnf")
        cnf.write(path, comment)
        print("%s: %d variables, %d clauses" % (path, cnf.nvars, len(cnf.clauses)))


if __name__ == "__main__":
    main()
