#!/usr/bin/env python3
"""Writes one large quasigroup completion formula (the qcp family of gen_sat.py) without
holding it in memory, for the portfolio's memory figures on formulas of gigabytes.

    python3 bench/gen_large_qcp.py --order 94 --out /tmp/qcp94.cnf     # about 2.1 GB

Order n gives n^3 variables and about 1.5 n^4 clauses, nearly all binary. The same arguments
always give the same file, and an order gen_sat.py also writes gives its file.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_sat import qcp_clauses, qcp_counts  # noqa: E402


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--order", type=int, default=94)
    ap.add_argument("--holes", type=float, default=0.42, help="share of the cells emptied (default: %(default)s)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    nvars, nclauses = qcp_counts(args.order, args.holes)
    with open(args.out, "w", buffering=1 << 22) as f:
        f.write("c quasigroup completion order %d seed %d\n" % (args.order, args.seed))
        f.write("p cnf %d %d\n" % (nvars, nclauses))
        batch = []
        for clause in qcp_clauses(args.order, args.holes, args.seed):
            batch.append(" ".join(map(str, clause)) + " 0\n")
            if len(batch) >= 1 << 16:
                f.write("".join(batch))
                batch.clear()
        f.write("".join(batch))
    print("%s: %d variables, %d clauses, %d bytes" % (args.out, nvars, nclauses, os.path.getsize(args.out)))


if __name__ == "__main__":
    main()
