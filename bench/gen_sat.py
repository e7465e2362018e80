#!/usr/bin/env python3
"""Writes a set of mostly satisfiable formulas into bench/satsuite (not kept in git), for the
phase extensions (-target, -rephase, -walk, -extended).

    python3 bench/gen_sat.py                    # every family, into bench/satsuite
    python3 bench/gen_sat.py --out DIR --families k3,k5

Families (the file name starts with the family, then its size):
  k3      uniform random 3-SAT at 4.2 clauses per variable (threshold about 4.27)
  k5      uniform random 5-SAT at 20 clauses per variable (threshold about 21.1)
  k7      uniform random 7-SAT at 85 clauses per variable (threshold about 87.8)
  flat    3-colouring of a graph with a hidden 3-colouring (edges only between its classes)
  qcp     quasigroup completion: a shuffled Latin square with 42% of its cells emptied
  factor  a multiplier whose product is a semiprime (the multiplier of bench/gen_suite.py)

Near the threshold some random formulas are unsatisfiable; the answers show which. The same
arguments always give the same files. Standard library only.
"""

import argparse
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_suite import Cnf, factor  # noqa: E402


def ksat(k, n, ratio, seed):
    rnd = random.Random(seed * 1000 + k)
    cnf = Cnf()
    cnf.nvars = n
    for _ in range(int(round(ratio * n))):
        vs = rnd.sample(range(1, n + 1), k)
        cnf.add(*[v if rnd.random() < 0.5 else -v for v in vs])
    return cnf


def flat(n, edges, seed):
    rnd = random.Random(seed)
    colour = [rnd.randrange(3) for _ in range(n)]
    cnf = Cnf()
    x = [[cnf.var() for _ in range(3)] for _ in range(n)]
    for v in range(n):
        cnf.add(*x[v])
        for a in range(3):
            for b in range(a + 1, 3):
                cnf.add(-x[v][a], -x[v][b])
    seen = set()
    while len(seen) < edges:
        u, v = rnd.randrange(n), rnd.randrange(n)
        if u == v or colour[u] == colour[v] or (min(u, v), max(u, v)) in seen:
            continue
        seen.add((min(u, v), max(u, v)))
        for a in range(3):
            cnf.add(-x[u][a], -x[v][a])
    return cnf


def qcp_clauses(order, holes, seed):
    """The clauses of qcp(order, holes, seed), one tuple at a time, without holding them."""
    rnd = random.Random(seed)
    rows, cols, syms = list(range(order)), list(range(order)), list(range(order))
    rnd.shuffle(rows), rnd.shuffle(cols), rnd.shuffle(syms)

    def x(r, c, s):
        return 1 + (r * order + c) * order + s

    for r in range(order):
        for c in range(order):
            yield tuple(x(r, c, s) for s in range(order))
            for s in range(order):
                for t in range(s + 1, order):
                    yield (-x(r, c, s), -x(r, c, t))
    for s in range(order):
        for r in range(order):
            yield tuple(x(r, c, s) for c in range(order))
            for c in range(order):
                for d in range(c + 1, order):
                    yield (-x(r, c, s), -x(r, d, s))
        for c in range(order):
            yield tuple(x(r, c, s) for r in range(order))
            for r in range(order):
                for q in range(r + 1, order):
                    yield (-x(r, c, s), -x(q, c, s))
    cells = [(r, c) for r in range(order) for c in range(order)]
    rnd.shuffle(cells)
    for r, c in cells[int(holes * len(cells)):]:
        yield (x(r, c, syms[(rows[r] + cols[c]) % order]),)


def qcp_counts(order, holes):
    """Variables and clauses of qcp(order, holes, seed)."""
    cells = order * order
    return order ** 3, 3 * cells + 3 * cells * (order * (order - 1) // 2) + cells - int(holes * cells)


def qcp(order, holes, seed):
    cnf = Cnf()
    cnf.nvars = order ** 3
    for clause in qcp_clauses(order, holes, seed):
        cnf.add(*clause)
    return cnf


FAMILIES = {
    "k3": [("k3-%d-s%d" % (n, s), lambda n=n, s=s: (ksat(3, n, 4.2, s), "random 3-SAT n=%d ratio 4.2 seed %d" % (n, s)))
           for n in (300, 350, 400, 500) for s in (1, 2, 3)],
    "k5": [("k5-%d-s%d" % (n, s), lambda n=n, s=s: (ksat(5, n, 20, s), "random 5-SAT n=%d ratio 20 seed %d" % (n, s)))
           for n in (80, 100, 120) for s in (1, 2, 3)],
    "k7": [("k7-%d-s%d" % (n, s), lambda n=n, s=s: (ksat(7, n, 85, s), "random 7-SAT n=%d ratio 85 seed %d" % (n, s)))
           for n in (45, 55, 65) for s in (1, 2)],
    "flat": [("flat-%d-s%d" % (n, s), lambda n=n, s=s: (flat(n, int(2.4 * n), s), "flat 3-colouring n=%d seed %d" % (n, s)))
             for n in (300, 500) for s in (1, 2)],
    "qcp": [("qcp-%d-s%d" % (o, s), lambda o=o, s=s: (qcp(o, 0.42, s), "quasigroup completion order %d seed %d" % (o, s)))
            for o in (25, 30) for s in (1, 2)],
    "factor": [("factor-%d-sat-s%d" % (b, s), lambda b=b, s=s: (factor(b, True, s)[0], "multiplier for a %d-bit semiprime" % b))
               for b, s in [(34, 2), (36, 3), (38, 4), (40, 5)]],
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", default=os.path.join(here, "satsuite"), help="output folder (default: %(default)s)")
    ap.add_argument("--families", default=",".join(FAMILIES), help="comma-separated families (default: all)")
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for fam in args.families.split(","):
        if fam not in FAMILIES:
            sys.exit("unknown family %s (known: %s)" % (fam, ", ".join(FAMILIES)))
        for stem, build in FAMILIES[fam]:
            cnf, comment = build()
            path = os.path.join(args.out, stem + ".cnf")
            cnf.write(path, comment)
            print(path)


if __name__ == "__main__":
    main()
