#!/usr/bin/env python3
"""A long campaign of random incremental sessions through the Python module, checked from
outside the solver: random 3-SAT near the threshold with 60-180 variables in 3-12 groups
switched by activation literals, 20-60 solves per session under random sets of activation
literals (sometimes none, sometimes with two random literals added), a few clauses added
between solves. Every model must satisfy every clause so far and the assumptions; every
failed set must be part of the assumptions and be refuted with the formula by a fresh solver;
every answer must equal a fresh solver's.

With --simplify the sessions exercise formula simplification instead: 20-120 variables of
equivalence chains, gate definitions, XOR constraints and random clauses (much to eliminate
and substitute), a solver whose options are drawn per session (preprocess, inprocess every
1-50 conflicts, with or without Gaussian elimination, chronological backtracking, -extended)
and set through the options call, variables frozen and melted at random, assumptions over
any variables (eliminated ones among them), and clauses added between solves, some over new
variables; some solves are first cut short by a conflict limit. The same checks apply; the
fresh solver runs without simplification.

    python3 bench/incremental_campaign.py --sessions 400 [--first-seed 1] [--jobs 8]
      [--simplify] [--option chrono=-1 ...] [--library build/release/libbrivane.so.1]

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


SIMPLIFY_OPTIONS = [
    {"preprocess": 1},
    {"preprocess": 1, "inprocess": 1},
    {"preprocess": 1, "inprocess": 1, "simp-gauss": 0},
    {"inprocess": 1, "chrono": 0, "confl-to-chrono": -1},
    {"extended": 1},
    {"extended": 1, "inprocess": 1, "simp-gauss": 0},
    {"preprocess": 1, "inprocess": 1, "elim-occ": 3, "elim-len": 4, "simp-effort": 2},
]


def xor_clauses(vs, rhs):
    out = []
    for a in range(1 << len(vs)):
        if bin(a).count("1") % 2 != rhs:
            out.append([-v if (a >> j) & 1 else v for j, v in enumerate(vs)])
    return out


def simplify_session(args):
    seed, options = args
    from brivane import Solver

    rng = random.Random(seed)
    nvars = rng.randint(20, 150)
    clauses = []

    def lit(v):
        return v if rng.random() < 0.5 else -v

    # Equivalence chains, gates (AND, XOR) and XOR constraints, then random 3-clauses near
    # the threshold of what is left.
    hard = rng.random() < 0.5
    v = 1
    while v + 3 <= nvars:
        kind = 0 if hard else rng.randrange(4)
        a, b, c = lit(v), lit(v + 1), lit(v + 2)
        if hard and rng.random() < 0.8:
            pass
        elif kind == 0:
            clauses += [[-a, b], [a, -b], [-b, c], [b, -c]]
        elif kind == 1:
            clauses += [[-c, a], [-c, b], [c, -a, -b]]
        elif kind == 2:
            clauses += xor_clauses([v, v + 1, v + 2], rng.randint(0, 1))
        else:
            clauses += xor_clauses([v, v + 1, v + 2, v + 3], rng.randint(0, 1))
        v += rng.randint(2, 4)
    # Half of the sessions lightly constrained beyond the structure, half (a few equivalence
    # chains only) near the threshold of random 3-SAT: long searches, so that rounds during the
    # search come.
    ratio = rng.uniform(3.0, 3.9) if hard else rng.uniform(0.3, 1.5)
    for _ in range(int(nvars * ratio)):
        clauses.append([lit(x) for x in rng.sample(range(1, nvars + 1), 3)])
    rng.shuffle(clauses)

    opts = dict(rng.choice(SIMPLIFY_OPTIONS))
    if opts.get("inprocess"):
        opts["inprocess-int"] = rng.randint(1, 50)
    opts.update(options)

    def fresh(extra_units):
        with Solver(clauses + [[u] for u in extra_units]) as f:
            return f.solve()

    s = Solver(options=opts)
    frozen = []
    try:
        for c in clauses:
            s.add_clause(c)
        solves = rng.randint(10, 40)
        for k in range(1, solves + 1):
            if rng.random() < 0.3:
                x = rng.randint(1, nvars)
                s.freeze(lit(x))
                frozen.append(x)
            if frozen and rng.random() < 0.25:
                s.melt(frozen.pop(rng.randrange(len(frozen))))
            assumed = [lit(rng.randint(1, nvars)) for _ in range(rng.choice((0, 1, 2, 3, 5, 8)))]
            if rng.random() < 0.15:
                # A solve cut short by a conflict limit first (maybe in the middle of a round's
                # aftermath), then the same solve to the end.
                s.set_conflict_limit(rng.randint(1, 20))
                r = s.solve(assumed)
                s.set_conflict_limit(None)
                if r is None:
                    r = s.solve(assumed)
            else:
                r = s.solve(assumed)
            if r is True:
                m = set(s.model())
                bad = sum(1 for c in clauses if not any(x in m for x in c))
                if bad or not all(a in m for a in assumed):
                    return (seed, k, "model falsifies %d clauses (options %s)" % (bad, opts), s.conflicts)
            elif r is False:
                core = s.core()
                if any(a not in assumed for a in core):
                    return (seed, k, "failed set not within the assumptions (options %s)" % opts, s.conflicts)
                if fresh(core) is not False:
                    return (seed, k, "failed set not refuted by a fresh solver (options %s)" % opts, s.conflicts)
            else:
                return (seed, k, "no answer", s.conflicts)
            if r != fresh(assumed):
                return (seed, k, "a fresh solver answers otherwise (options %s)" % opts, s.conflicts)
            if r is False and not core:
                return (seed, k, None, s.conflicts)  # unsatisfiable for good: nothing more to see
            # Clauses between solves: over old variables (removed ones among them), sometimes
            # over a new one, sometimes a unit.
            for _ in range(rng.randint(0, 2)):
                if rng.random() < 0.1:
                    nvars += 1
                length = 1 if rng.random() < 0.03 else rng.choice((2, 3, 3, 3, 4, 4, 4, 5))
                c = [lit(x) for x in rng.sample(range(1, nvars + 1), length)]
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
    ap.add_argument("--simplify", action="store_true", help="sessions with formula simplification, freezes and melts")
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
        for seed, k, fault, confl in pool.imap_unordered(simplify_session if a.simplify else session, work):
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
