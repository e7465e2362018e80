#!/usr/bin/env python3
"""Costs of incremental use through the C interface of libbrivane.so (ctypes, standard library).

1. Many short solves: N solve calls on one solver, each under a fresh set of random assumptions,
   on a bundled formula; prints the total and per-call time and the answers.
2. Per-conflict cost with and without assumptions on a large formula with a planted solution:
   the same conflict budget without assumptions, under assumptions that agree with the planted
   solution (so the solve is not ended by them; the search differs, since they fix variables),
   and under as many assumptions on fresh variables (re-decided after every restart and every
   backjump below them, but constraining nothing: the search is nearly the same, so this
   isolates the cost of the assumption levels); prints microseconds per conflict of each,
   interleaved over several rounds.

    python3 bench/incremental.py --library build/release/libbrivane.so

CPU times on a loaded machine vary by 20% from run to run; instruction counts do not. --only
KIND runs one large solve of that kind (without, planted or fresh) and nothing else, for
counting the instructions of ipasir_solve alone:

    valgrind --tool=callgrind --trace-children=yes --callgrind-out-file=cg.out \
        python3 bench/incremental.py --only fresh --vars 5000 --budget 5000
    callgrind_annotate --inclusive=yes cg.out | grep ipasir_solve
"""

import argparse
import ctypes
import os
import random
import statistics
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def load(path):
    lib = ctypes.CDLL(path)
    vp, i32 = ctypes.c_void_p, ctypes.c_int32
    for name, res, args in (("ipasir_init", vp, []), ("ipasir_release", None, [vp]), ("ipasir_add", None, [vp, i32]),
                            ("ipasir_assume", None, [vp, i32]), ("ipasir_solve", ctypes.c_int, [vp]),
                            ("brivane_set_conflict_limit", None, [vp, ctypes.c_int64]),
                            ("brivane_conflicts", ctypes.c_int64, [vp])):
        f = getattr(lib, name)
        f.restype, f.argtypes = res, args
    return lib


def read_dimacs(path):
    clauses, cur, nvars = [], [], 0
    with open(path) as f:
        for line in f:
            if line.startswith(("c", "p")):
                if line.startswith("p"):
                    nvars = int(line.split()[2])
                continue
            for tok in line.split():
                x = int(tok)
                if x == 0:
                    clauses.append(cur)
                    cur = []
                else:
                    cur.append(x)
    return nvars, clauses


def add_all(lib, s, clauses):
    add = lib.ipasir_add
    for c in clauses:
        for x in c:
            add(s, x)
        add(s, 0)


def short_solves(lib, formula, calls, per_call, seed):
    nvars, clauses = read_dimacs(formula)
    rng = random.Random(seed)
    s = lib.ipasir_init()
    add_all(lib, s, clauses)
    answers = {10: 0, 20: 0, 0: 0}
    t0 = time.process_time()
    for _ in range(calls):
        for _ in range(per_call):
            lib.ipasir_assume(s, rng.choice((1, -1)) * rng.randint(1, nvars))
        answers[lib.ipasir_solve(s)] += 1
    elapsed = time.process_time() - t0
    conflicts = lib.brivane_conflicts(s)
    lib.ipasir_release(s)
    print("%d solves of %s under %d random assumptions each: %.3f s, %.1f us per solve, %d conflicts in all "
          "(%d SAT, %d UNSAT, %d stopped)" % (calls, os.path.basename(formula), per_call, elapsed, 1e6 * elapsed / calls,
                                                conflicts, answers[10], answers[20], answers[0]))


def planted(nvars, nclauses, seed):
    rng = random.Random(seed)
    hidden = [None] + [rng.random() < 0.5 for _ in range(nvars)]
    clauses = []
    while len(clauses) < nclauses:
        vs = rng.sample(range(1, nvars + 1), 3)
        c = [v if rng.random() < 0.5 else -v for v in vs]
        if any((x > 0) == hidden[abs(x)] for x in c):
            clauses.append(c)
    return hidden, clauses


def per_conflict(lib, nvars, ratio, budget, n_assume, rounds, seed, only=None):
    hidden, clauses = planted(nvars, int(nvars * ratio), seed)
    rng = random.Random(seed + 1)
    kinds = {
        "without": [],
        "planted": [v if hidden[v] else -v for v in rng.sample(range(1, nvars + 1), n_assume)],
        "fresh": [nvars + 1 + i for i in range(n_assume)],
    }
    cost = {k: [] for k in kinds}
    order = list(kinds)
    if only:
        kinds = {only: kinds[only]}
        order, rounds = [only], 1
    for r in range(rounds):
        for kind in (order[r % 3:] + order[:r % 3] if not only else order):
            s = lib.ipasir_init()
            add_all(lib, s, clauses)
            lib.brivane_set_conflict_limit(s, budget)
            for a in kinds[kind]:
                lib.ipasir_assume(s, a)
            t0 = time.process_time()
            answer = lib.ipasir_solve(s)
            elapsed = time.process_time() - t0
            conflicts = lib.brivane_conflicts(s)
            lib.ipasir_release(s)
            cost[kind].append(1e6 * elapsed / max(conflicts, 1))
            print("  round %d %-8s answer %2d, %6d conflicts, %.2f s, %.1f us per conflict" % (
                r + 1, kind, answer, conflicts, elapsed, cost[kind][-1]))
    if only:
        return
    base = statistics.median(cost["without"])
    for kind in kinds:
        m = statistics.median(cost[kind])
        print("median per conflict, %-8s: %.1f us (ratio %.3f)" % (kind, m, m / base))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--library", default=os.path.join(HERE, "..", "build", "release", "libbrivane.so"))
    ap.add_argument("--formula", default=os.path.join(HERE, "..", "tests", "data", "cnf", "splr-uf250-02.cnf"))
    ap.add_argument("--calls", type=int, default=1000)
    ap.add_argument("--assume", type=int, default=5, help="assumptions per short solve")
    ap.add_argument("--vars", type=int, default=30000, help="variables of the large formula")
    ap.add_argument("--ratio", type=float, default=4.2)
    ap.add_argument("--budget", type=int, default=10000, help="conflicts per large solve")
    ap.add_argument("--large-assume", type=int, default=200)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--only", choices=("without", "planted", "fresh"))
    args = ap.parse_args()
    lib = load(args.library)
    if not args.only:
        short_solves(lib, args.formula, args.calls, args.assume, args.seed)
    print("large formula: %d variables, %d clauses, planted solution" % (args.vars, int(args.vars * args.ratio)))
    per_conflict(lib, args.vars, args.ratio, args.budget, args.large_assume, args.rounds, args.seed, args.only)


if __name__ == "__main__":
    main()
