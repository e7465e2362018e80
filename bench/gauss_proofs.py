#!/usr/bin/env python3
"""Proofs of the XOR step: runs `brivane -extended -proof` on formulas (Tseitin grids and random
regular graphs from bench/gen_structured.py, or any others), in binary DRAT and binary LRAT, and
checks every proof with the campaign tool's checkers (`simplify_campaign --check`: the test
suite's forward DRAT checker and a backward one, or the LRAT hint checker). Prints a Markdown
table: answer, CPU seconds of the run with the proof, proof size, the backward DRAT checker's
counts, checking time (wall seconds, all the checkers of the form).

    python3 bench/gen_structured.py --out bench/structured --families tseitin,regular
    python3 bench/gauss_proofs.py --solver build/rel/brivane \\
        --checker build/test/bench/simplify_campaign bench/structured/tseitin-*.cnf ...

Standard library only.
"""

import argparse
import os
import resource
import subprocess
import sys
import tempfile
import time


def cpu_children():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def run(cmd, timeout):
    before = cpu_children()
    start = time.time()
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout, universal_newlines=True)
    return p, cpu_children() - before, time.time() - start


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--solver", required=True)
    ap.add_argument("--checker", required=True, help="simplify_campaign (built with the tests)")
    ap.add_argument("--timeout", type=float, default=600)
    ap.add_argument("formulas", nargs="+")
    args = ap.parse_args()

    print("| formula | vars | clauses | form | answer | run CPU s | proof bytes | backward DRAT check | check s | accepted |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    bad = 0
    with tempfile.TemporaryDirectory() as tmp:
        proof = os.path.join(tmp, "proof")
        for f in args.formulas:
            with open(f) as fh:
                header = next(l for l in fh if l.startswith("p "))
            nv, nc = header.split()[2:4]
            for form, flags in (("drat", []), ("lrat", ["-lrat"])):
                p, cpu, _ = run([args.solver, "-extended", "-proof=" + proof] + flags + [f], args.timeout)
                answer = {10: "sat", 20: "unsat"}.get(p.returncode, "status %d" % p.returncode)
                size = os.path.getsize(proof)
                try:
                    c, _, wall = run([args.checker, "--check", f, proof, form], args.timeout)
                except subprocess.TimeoutExpired:
                    print("| %s | %s | %s | %s | %s | %.3f | %d | | over %g | time-out |"
                          % (os.path.basename(f), nv, nc, form, answer, cpu, size, args.timeout))
                    continue
                # A satisfiable formula's proof is valid without the empty clause (the backward
                # checker, which starts from it, has nothing to check then).
                first = c.stdout.splitlines()[0] if c.stdout else ""
                ok = c.returncode == 0 if answer == "unsat" else first.endswith("rejected: no empty clause")
                bad += not ok
                m = [l for l in c.stdout.splitlines() if "lemmas" in l]
                steps = m[0].split("(")[-1].rstrip(")") if m else "-"
                print("| %s | %s | %s | %s | %s | %.3f | %d | %s | %.2f | %s |"
                      % (os.path.basename(f), nv, nc, form, answer, cpu, size, steps, wall, "yes" if ok else "NO"))
                sys.stdout.flush()
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
