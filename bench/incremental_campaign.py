#!/usr/bin/env python3
"""A long campaign of random incremental sessions through the Python module, checked from
outside the solver: random 3-SAT near the threshold with 60-180 variables in 3-12 groups
switched by activation literals, 20-60 solves per session under random sets of activation
literals (sometimes none, sometimes with two random literals added), a few clauses added
between solves. Every model must satisfy every clause so far and the assumptions; every
failed set must be part of the assumptions and be refuted with the formula by a fresh solver;
every answer must equal a fresh solver's.

    python3 bench/incremental_campaign.py --sessions 400 [--first-seed 1] [--jobs 8]
      [--option chrono=-1 ...] [--library build/release/libbrivane.so.1]

Prints one line per failing session and a summary; exits 1 if any session failed.
"""

import argparse
import multiprocessing
import os
import random
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "python"))


def session(args):
    seed, options = args
    from brivane import Solver

    rng = random.Random(seed)
    nvars = rng.randint(60, 180)
    groups = rng.randint(3, 12)
    clauses = []

    def clause3():
        vs = rng.sample(range(1, nvars + 1), 3)
        return [v if rng.random() < 0.5 else -v for v in vs]

    def fresh(extra_units):
        with Solver(clauses + [[u] for u in extra_units]) as f:
            return f.solve()

    s = Solver(options=options) if options else Solver()
    try:
        for _ in range(int(nvars * rng.uniform(4.26, 6.0))):
            c = clause3() + [-(nvars + 1 + rng.randrange(groups))]
            clauses.append(c)
            s.add_clause(c)
        solves = rng.randint(20, 60)
        for k in range(1, solves + 1):
            assumed = []
            if rng.random() >= 0.1:
                assumed = [nvars + 1 + g for g in range(groups) if rng.random() < 0.7]
            if rng.random() < 0.2:
                assumed += [rng.choice((1, -1)) * rng.randint(1, nvars) for _ in range(2)]
            r = s.solve(assumed)
            if r is True:
                m = set(s.model())
                bad = sum(1 for c in clauses if not any(x in m for x in c))
                if bad or not all(a in m for a in assumed):
                    return (seed, k, "model falsifies %d clauses" % bad, s.conflicts)
            elif r is False:
                core = s.core()
                if any(a not in assumed for a in core):
                    return (seed, k, "failed set not within the assumptions", s.conflicts)
                if fresh(core) is not False:
                    return (seed, k, "failed set not refuted by a fresh solver", s.conflicts)
            else:
                return (seed, k, "no answer", s.conflicts)
            if r != fresh(assumed):
                return (seed, k, "a fresh solver answers otherwise", s.conflicts)
            if rng.random() < 0.3:
                for _ in range(rng.randint(1, 3)):
                    c = clause3()
                    if rng.random() < 0.7:
                        c.append(-(nvars + 1 + rng.randrange(groups)))
                    clauses.append(c)
                    s.add_clause(c)
        return (seed, solves, None, s.conflicts)
    finally:
        s.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--sessions", type=int, default=100)
    ap.add_argument("--first-seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--option", action="append", default=[], help="name=value, for every session's solver")
    ap.add_argument("--library", help="the shared library (else BRIVANE_LIBRARY or the module's search)")
    a = ap.parse_args()
    if a.library:
        os.environ["BRIVANE_LIBRARY"] = os.path.abspath(a.library)
    options = {}
    for o in a.option:
        name, _, value = o.partition("=")
        options[name] = float(value)
    work = [(seed, options) for seed in range(a.first_seed, a.first_seed + a.sessions)]
    start = time.time()
    failed = solves = conflicts = 0
    with multiprocessing.Pool(a.jobs) as pool:
        for seed, k, fault, confl in pool.imap_unordered(session, work):
            conflicts += confl
            if fault:
                failed += 1
                print("seed %d, solve %d: %s" % (seed, k, fault), flush=True)
            else:
                solves += k
    print("%d sessions, %d failed; %d solves checked, %d conflicts in all, %.1f s"
          % (a.sessions, failed, solves, conflicts, time.time() - start))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
