#!/usr/bin/env python3
"""Measures the CPU cost of writing a proof: each formula is solved without a proof, with a
binary DRAT proof and with a binary LRAT proof, the three runs taken in turn several times,
and the median CPU time (user + system, from the operating system) of each is compared.

    python3 bench/proof_overhead.py [--solver PATH] [--runs N] [--timeout S] FILE_OR_FOLDER ...
    python3 bench/proof_overhead.py --generate bench/data/proof   # writes random 3-SAT formulas
    python3 bench/proof_overhead.py --check FILE_OR_FOLDER ...     # the cost of -check-proof

With --check the modes are no proof, an LRAT file and -check-proof (no file: the steps go to
the checker beside the search), and the figures are wall-clock seconds, since the checker runs
in a thread of its own.

A folder stands for its .cnf files. The proof goes to a temporary file that is removed after
each run; its size is shown. Runs whose answers differ, or whose printed conflict counts
differ, are flagged: a proof must not change the search.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile

CONFLICTS = re.compile(rb"^c conflicts\s*:\s*\{?\s*(\d+)", re.M)
ANSWER = re.compile(rb"^s \{?(SATISFIABLE|UNSATISFIABLE|UNKNOWN)\}?", re.M)


def run(solver, args, path, timeout, wall=False):
    """Returns (cpu or wall seconds, answer, conflicts)."""
    start = os.times()
    try:
        out = subprocess.run([solver] + args + [path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             timeout=timeout).stdout
    except subprocess.TimeoutExpired:
        return None, "TIMEOUT", None
    end = os.times()
    cpu = (end.children_user - start.children_user) + (end.children_system - start.children_system)
    if wall:
        cpu = end.elapsed - start.elapsed
    a = ANSWER.search(out)
    c = CONFLICTS.search(out)
    return cpu, a.group(1).decode() if a else "ERROR", int(c.group(1)) if c else None


def generate(folder):
    """Unsatisfiable random 3-SAT (clause-to-variable ratios 4.7 to 5), solved in 0.2 to 15 s."""
    os.makedirs(folder, exist_ok=True)
    here = os.path.dirname(os.path.abspath(__file__))
    for vars_, clauses, seed in [(220, 1150, 4), (250, 1250, 5), (240, 1130, 10), (260, 1250, 6), (280, 1330, 7)]:
        out = os.path.join(folder, "r3-%d-%d-%d.cnf" % (vars_, clauses, seed))
        subprocess.run([sys.executable, os.path.join(here, "gen_random3sat.py"), "--vars", str(vars_),
                        "--clauses", str(clauses), "--seed", str(seed), "--out", out], check=True)
        print(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--solver", default="build/release/brivane")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--timeout", type=float, default=300)
    ap.add_argument("--generate", metavar="FOLDER")
    ap.add_argument("--check", action="store_true", help="compare -check-proof, in wall-clock time")
    ap.add_argument("inputs", nargs="*")
    opts = ap.parse_args()
    if opts.generate:
        generate(opts.generate)
        return 0

    files = []
    for p in opts.inputs:
        if os.path.isdir(p):
            files += sorted(os.path.join(p, f) for f in os.listdir(p) if f.endswith(".cnf"))
        else:
            files.append(p)

    tmp = tempfile.mkdtemp()
    proof = os.path.join(tmp, "proof")
    modes = [("none", []), ("drat", ["-proof=" + proof]), ("lrat", ["-lrat", "-proof=" + proof])]
    unit = "cpu"
    if opts.check:
        modes = [("none", []), ("drat", ["-lrat", "-proof=" + proof]), ("lrat", ["-check-proof"])]
        unit = "wall"
    names = ("none", "lrat", "check") if opts.check else ("none", "drat", "lrat")
    print("%-40s %7s %9s %9s %9s %7s %7s %10s %10s" %
          ("formula", "answer", unit + " " + names[0], unit + " " + names[1], unit + " " + names[2], names[1], names[2],
           names[1] + " MB", names[2] + " MB"))
    totals = {m: 0.0 for m, _ in modes}
    bad = False
    for f in files:
        times = {m: [] for m, _ in modes}
        sizes = {}
        seen = set()
        for _ in range(opts.runs):
            for m, args in modes:
                cpu, answer, conflicts = run(opts.solver, args, f, opts.timeout, opts.check)
                if cpu is None:
                    continue
                times[m].append(cpu)
                seen.add((answer, conflicts))
                if os.path.exists(proof):
                    sizes[m] = os.path.getsize(proof) / 1e6
                    os.remove(proof)
        if not all(times.values()):
            print("%-40s timed out" % os.path.basename(f))
            continue
        med = {m: statistics.median(t) for m, t in times.items()}
        for m in med:
            totals[m] += med[m]
        flag = "" if len(seen) == 1 else "  ANSWERS OR COUNTS DIFFER"
        bad |= len(seen) != 1
        ratio = lambda m: "%+6.1f%%" % (100 * (med[m] / med["none"] - 1)) if med["none"] > 0 else "-"
        print("%-40s %7s %9.3f %9.3f %9.3f %7s %7s %10.2f %10.2f%s" %
              (os.path.basename(f)[:40], next(iter(seen))[0][:7], med["none"], med["drat"], med["lrat"],
               ratio("drat"), ratio("lrat"), sizes.get("drat", 0), sizes.get("lrat", 0), flag))
    if totals["none"] > 0:
        print("%-40s %7s %9.3f %9.3f %9.3f %+6.1f%% %+6.1f%%" %
              ("total (sum of medians)", "", totals["none"], totals["drat"], totals["lrat"],
               100 * (totals["drat"] / totals["none"] - 1), 100 * (totals["lrat"] / totals["none"] - 1)))
    os.rmdir(tmp)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
