#!/usr/bin/env python3
"""Writes a large random 3-SAT formula in plain DIMACS, for timing the reader.

The defaults give 2 million variables and 8 million clauses of three distinct variables with
random signs (about 200 MB), always the same file for the same seed.

    python3 bench/gen_random3sat.py                  # bench/data/random3sat-2000000-8000000.cnf
    python3 bench/gen_random3sat.py --vars 1000 --clauses 4260 --out small.cnf
"""

import argparse
import os
import random
import sys


def generate(out, nvars, nclauses, seed):
    rnd = random.Random(seed)
    below = rnd.randrange
    sign = rnd.getrandbits
    out.write("c random 3-SAT, %d variables, %d clauses, seed %d\n" % (nvars, nclauses, seed))
    out.write("p cnf %d %d\n" % (nvars, nclauses))
    chunk = []
    for _ in range(nclauses):
        a = below(nvars) + 1
        b = below(nvars) + 1
        while b == a:
            b = below(nvars) + 1
        c = below(nvars) + 1
        while c == a or c == b:
            c = below(nvars) + 1
        s = sign(3)
        chunk.append("%s%d %s%d %s%d 0\n" % ("-" if s & 1 else "", a, "-" if s & 2 else "", b, "-" if s & 4 else "", c))
        if len(chunk) == 100000:
            out.write("".join(chunk))
            chunk.clear()
    out.write("".join(chunk))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--vars", type=int, default=2000000)
    ap.add_argument("--clauses", type=int, default=8000000)
    ap.add_argument("--seed", type=int, default=20240601)
    ap.add_argument("--out", help="output path (default: bench/data/random3sat-VARS-CLAUSES.cnf)")
    args = ap.parse_args()
    if args.vars < 3:
        sys.exit("need at least 3 variables")

    path = args.out
    if path is None:
        here = os.path.dirname(os.path.abspath(__file__))
        path = os.path.join(here, "data", "random3sat-%d-%d.cnf" % (args.vars, args.clauses))
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    tmp = path + ".part"
    with open(tmp, "w", buffering=1 << 22) as out:
        generate(out, args.vars, args.clauses, args.seed)
    os.replace(tmp, path)
    print("%s: %.1f MB" % (path, os.path.getsize(path) / 1e6))


if __name__ == "__main__":
    main()
