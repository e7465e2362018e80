#!/usr/bin/env python3
"""Writes a harder graded set into bench/suite-hard (not kept in git), for runs with many
solvers (threads or MPI processes): the families of gen_suite.py at sizes that take the
one-threaded release build roughly 10 to 100 seconds.

    python3 bench/gen_hard_suite.py [--out DIR]

The same arguments always give the same files. Standard library only.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_suite as g  # noqa: E402

SETS = [
    ("rand3-325-s11", lambda: (g.rand3(325, 11), "random 3-SAT n=325 seed 11")),
    ("rand3-325-s12", lambda: (g.rand3(325, 12), "random 3-SAT n=325 seed 12")),
    ("rand3-350-s13", lambda: (g.rand3(350, 13), "random 3-SAT n=350 seed 13")),
    ("rand3-350-s14", lambda: (g.rand3(350, 14), "random 3-SAT n=350 seed 14")),
    ("factor-38-sat-s7", lambda: g.factor(38, True, 7)),
    ("factor-40-sat-s8", lambda: g.factor(40, True, 8)),
    ("factor-40-sat-s9", lambda: g.factor(40, True, 9)),
    ("factor-34-unsat-s10", lambda: g.factor(34, False, 10)),
    ("factor-36-unsat-s11", lambda: g.factor(36, False, 11)),
    ("parity-48-s5", lambda: (g.parity(48, 5), "two parity chains over 48 variables")),
    ("parity-50-s6", lambda: (g.parity(50, 6), "two parity chains over 50 variables")),
    ("colour-65-8-s7", lambda: (g.colouring(65, 8, 0.5, 7), "8-colouring, 65 vertices")),
    ("colour-70-9-s8", lambda: (g.colouring(70, 9, 0.5, 8), "9-colouring, 70 vertices")),
    ("php-12", lambda: (g.php(12), "pigeonhole 13 into 12")),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", default=os.path.join(here, "suite-hard"), help="output folder (default: %(default)s)")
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
