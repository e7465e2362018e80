#!/usr/bin/env python3
"""Writes a large random k-SAT formula in plain DIMACS, streaming (any size fits in memory).

Every clause has k distinct variables with random signs; the same seed gives the same file.
The defaults give a 5-SAT formula of about 200 MB (280,000 variables, 5 M clauses, a ratio of
17.9, below the 5-SAT threshold of about 21.1), for measuring the memory of the portfolio's
threads on long clauses.

    python3 bench/gen_random_ksat.py --out /tmp/r5.cnf                   # 5-SAT, ~200 MB
    python3 bench/gen_random_ksat.py -k 7 --vars 100000 --clauses 2600000 --out /tmp/r7.cnf
"""

import argparse
import random
import sys


def generate(out, k, nvars, nclauses, seed):
    rnd = random.Random(seed)
    below = rnd.randrange
    sign = rnd.getrandbits
    out.write("c random %d-SAT, %d variables, %d clauses, seed %d\n" % (k, nvars, nclauses, seed))
    out.write("p cnf %d %d\n" % (nvars, nclauses))
    chunk = []
    for _ in range(nclauses):
        vs = []
        while len(vs) < k:
            v = below(nvars) + 1
            if v not in vs:
                vs.append(v)
        s = sign(k)
        chunk.append(" ".join(("-%d" % v) if (s >> i) & 1 else ("%d" % v) for i, v in enumerate(vs)) + " 0\n")
        if len(chunk) == 100000:
            out.write("".join(chunk))
            chunk.clear()
    out.write("".join(chunk))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("-k", type=int, default=5)
    ap.add_argument("--vars", type=int, default=280000)
    ap.add_argument("--clauses", type=int, default=5000000)
    ap.add_argument("--seed", type=int, default=20270102)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    if args.k < 1 or args.vars < args.k:
        sys.exit("need k >= 1 and at least k variables")
    import os
    tmp = args.out + ".part"
    with open(tmp, "w", buffering=1 << 22) as out:
        generate(out, args.k, args.vars, args.clauses, args.seed)
    os.replace(tmp, args.out)
    print("%s: %.1f MB" % (args.out, os.path.getsize(args.out) / 1e6))


if __name__ == "__main__":
    main()
