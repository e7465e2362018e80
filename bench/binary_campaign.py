#!/usr/bin/env python3
"""A differential campaign for the program with simplification on: generated formulas of 50-300
variables (random k-SAT near the threshold, parity systems and XOR chains written as clauses,
Tseitin formulas on graphs, circuit miters, random clauses around a hidden solution) are solved
by the release `brivane` under several settings of -preprocess, -inprocess and -extended, and
by picosat and cadical; every answer must agree with theirs, every model in the result file is
checked against the formula here, and the proofs of some of the unsatisfiable ones (each of the
four forms by turn) are checked by the checkers of bench/simplify_campaign (--check).

    python3 bench/binary_campaign.py --count 3000 [--first-seed 1] [--jobs 4]
        [--brivane build/rel/brivane] [--checker build/test/bench/simplify_campaign]
        [--proof-every 3] [--timeout 60] [--keep DIR] [--threads N]

--threads N adds a setting: the portfolio of N threads with -preprocess -inprocess.
--extreme runs settings at the ends of the limits' ranges instead (-elim-len=2, -elim-occ=0,
-simp-effort=0 and 1000000, rounds after every conflict, single techniques off).

Formula N is the same in every run (its generator is seeded by N alone). Prints one line per
fault (formula kept under --keep) and a summary; exits 1 on a fault.
"""

import argparse
import multiprocessing
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

# Settings: the options given to the program (inprocess-int drawn per formula, 1..2000).
SETTINGS = [
    ("pre+in", ["-preprocess", "-inprocess", "-inprocess-int=%d"]),
    ("pre+in-gauss", ["-preprocess", "-inprocess", "-inprocess-int=%d", "-no-simp-gauss"]),
    ("extended", ["-extended"]),
    ("extended+in", ["-extended", "-inprocess", "-inprocess-int=%d"]),
    ("pre+in+chrono", ["-preprocess", "-inprocess", "-inprocess-int=%d", "-chrono=0", "-confl-to-chrono=-1"]),
]
# Settings at the ends of the limits' ranges (--extreme).
EXTREME = [
    ("elim-len=2", ["-preprocess", "-inprocess", "-inprocess-int=%d", "-rfirst=1", "-elim-len=2"]),
    ("elim-occ=0,effort=0", ["-preprocess", "-inprocess", "-inprocess-int=%d", "-elim-occ=0", "-simp-effort=0"]),
    ("no-limits", ["-preprocess", "-inprocess", "-inprocess-int=%d", "-simp-effort=1000000", "-elim-occ=1000",
                   "-elim-len=1000", "-no-elim-lits"]),
    ("extended,every-conflict", ["-extended", "-inprocess", "-inprocess-int=1", "-rfirst=1", "-chrono=0", "-confl-to-chrono=-1"]),
    ("in-only,no-probe,no-subst", ["-inprocess", "-inprocess-int=%d", "-no-simp-probe", "-no-simp-subst"]),
    ("no-elim,no-subsume", ["-preprocess", "-no-simp-elim", "-no-simp-subsume", "-inprocess", "-inprocess-int=%d"]),
]
FORMS = [("drat", []), ("drat-text", ["-proof-text"]), ("lrat", ["-lrat"]), ("lrat-text", ["-lrat", "-proof-text"])]


# Generators --------------------------------------------------------------------------------

def rclause(rng, n, k):
    return [v if rng.random() < 0.5 else -v for v in rng.sample(range(1, n + 1), k)]


def xor_clauses(vs, rhs):
    """The clauses of sum(vs) = rhs (mod 2), each forbidding one assignment of the wrong parity."""
    out = []
    k = len(vs)
    for a in range(1 << k):
        if bin(a).count("1") % 2 == rhs:
            continue
        out.append([-v if (a >> j) & 1 else v for j, v in enumerate(vs)])
    return out


def gen_random(rng):
    if rng.random() < 0.5:
        n = rng.randint(50, 200)
        m = int(n * rng.uniform(4.0, 4.5))
        return n, [rclause(rng, n, 3) for _ in range(m)]
    # Mixed lengths 2..5 around the threshold (in bits forbidden per variable).
    n = rng.randint(50, 300)
    clauses, bits = [], 0.0
    target = n * rng.uniform(0.72, 0.86)
    while bits < target:
        k = rng.choice((2, 3, 3, 3, 4, 4, 5))
        clauses.append(rclause(rng, n, k))
        bits += -__import__("math").log2(1 - 2.0 ** -k)
    return n, clauses


def gen_xor(rng):
    """A parity system (3..5 variables an equation) as clauses, over a hidden assignment or
    not, long equations sometimes cut into chains by auxiliary variables, a few random clauses."""
    n = rng.randint(50, 120)
    hidden = [None] + [rng.random() < 0.5 for _ in range(n)]
    planted = rng.random() < 0.5
    eqs = int(n * rng.uniform(0.8, 1.15))
    clauses = []
    nvars = n
    for _ in range(eqs):
        vs = rng.sample(range(1, n + 1), rng.randint(3, 5) if rng.random() < 0.8 else rng.randint(6, 12))
        rhs = sum(hidden[v] for v in vs) % 2 if planted else rng.randint(0, 1)
        if len(vs) > 5:
            # x1 + ... + xk = r as a chain through t_i = x1 + ... + x_{i+1}.
            prev = vs[0]
            for j in range(1, len(vs) - 1):
                nvars += 1
                hidden.append(hidden[prev] ^ hidden[vs[j]])
                clauses += xor_clauses([prev, vs[j], nvars], 0)
                prev = nvars
            clauses += xor_clauses([prev, vs[-1]], rhs)
        else:
            clauses += xor_clauses(vs, rhs)
    for _ in range(rng.randint(0, n // 8)):
        c = rclause(rng, n, 3)
        if planted:  # keep the hidden assignment a solution
            if not any(hidden[abs(x)] == (x > 0) for x in c):
                c[0] = -c[0]
        clauses.append(c)
    rng.shuffle(clauses)
    return nvars, clauses


def gen_tseitin(rng):
    """Parity on a random graph of degree 3-4: satisfiable when the charges sum to even."""
    vertices = rng.randint(10, 26)
    edges = set()
    order = list(range(vertices))
    rng.shuffle(order)
    for i in range(1, vertices):  # a spanning tree first, so the graph is connected
        a, b = order[i], order[rng.randrange(i)]
        edges.add((min(a, b), max(a, b)))
    target = int(vertices * rng.uniform(1.5, 1.9))
    tries = 0
    while len(edges) < target and tries < 10000:
        tries += 1
        a, b = rng.sample(range(vertices), 2)
        deg = lambda x: sum(1 for e in edges if x in e)
        if deg(a) < 4 and deg(b) < 4:
            edges.add((min(a, b), max(a, b)))
    edges = sorted(edges)
    charge = [rng.randint(0, 1) for _ in range(vertices)]
    clauses = []
    for x in range(vertices):
        vs = [i + 1 for i, e in enumerate(edges) if x in e]
        clauses += xor_clauses(vs, charge[x])
    rng.shuffle(clauses)
    return len(edges), clauses


def gen_miter(rng):
    """Two copies of a random circuit (AND, OR, XOR, ITE gates) with outputs forced apart:
    unsatisfiable, unless a gate of the second copy was changed."""
    inputs = rng.randint(8, 20)
    gates = []
    n = inputs
    for _ in range(rng.randint(20, 60)):
        t = rng.choice("AOXI")
        k = 3 if t == "I" else 2
        ins = [v if rng.random() < 0.5 else -v for v in rng.sample(range(1, n + 1), k)]
        n += 1
        gates.append((t, ins, n))

    def define(t, ins, o):
        if t == "A":
            return [[-o, ins[0]], [-o, ins[1]], [o, -ins[0], -ins[1]]]
        if t == "O":
            return [[o, -ins[0]], [o, -ins[1]], [-o, ins[0], ins[1]]]
        if t == "X":
            a, b = ins
            return [[-o, a, b], [-o, -a, -b], [o, -a, b], [o, a, -b]]
        c, a, b = ins
        return [[-c, -a, o], [-c, a, -o], [c, -b, o], [c, b, -o]]

    shift = n - inputs
    moved = lambda x: x if abs(x) <= inputs else (x + shift if x > 0 else x - shift)
    clauses = []
    change = rng.random() < 0.3
    for i, (t, ins, o) in enumerate(gates):
        clauses += define(t, ins, o)
        t2 = t
        if change and i == len(gates) // 2:
            t2 = {"A": "O", "O": "A", "X": "A", "I": "I"}[t]
        clauses += define(t2, [moved(x) for x in ins], o + shift)
    # Outputs: the last three gates of each copy; some must differ.
    outs = [g[2] for g in gates[-3:]]
    diff = []
    for o in outs:
        n2 = n + shift + len(diff) + 1
        diff.append(n2)
        clauses += xor_clauses([o, o + shift, n2], 0)
    clauses.append(diff)
    rng.shuffle(clauses)
    return n + shift + len(diff), clauses


def gen_hidden(rng):
    n = rng.randint(80, 220)
    hidden = [None] + [rng.random() < 0.5 for _ in range(n)]
    clauses = []
    while len(clauses) < int(n * rng.uniform(4.2, 5.0)):
        c = rclause(rng, n, 3)
        t = sum(1 for x in c if hidden[abs(x)] == (x > 0))
        if t and rng.random() < 0.7 ** (t - 1):
            clauses.append(c)
    return n, clauses


FAMILIES = [("random", gen_random), ("xor", gen_xor), ("tseitin", gen_tseitin), ("miter", gen_miter), ("hidden", gen_hidden)]


# Running -----------------------------------------------------------------------------------

def dimacs(n, clauses):
    return "p cnf %d %d\n" % (n, len(clauses)) + "".join(" ".join(map(str, c)) + " 0\n" for c in clauses)


def run(cmd, timeout):
    try:
        p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
        return p.returncode, p.stdout.decode(errors="replace")
    except subprocess.TimeoutExpired:
        return None, ""


def answer_of(code):
    return {10: "SAT", 20: "UNSAT"}.get(code, "UNKNOWN")


def check_result_file(path, clauses):
    """None when the result file holds a model of the clauses, else what is wrong."""
    with open(path) as f:
        lines = f.read().split("\n")
    if lines[0] != "SAT":
        return "result file says %r" % lines[0]
    try:
        nums = [int(x) for x in lines[1].split()]
    except (IndexError, ValueError):
        return "malformed model line"
    if not nums or nums[-1] != 0:
        return "model line not ended by 0"
    true = set(nums[:-1])
    if any(-x in true for x in true):
        return "model holds a literal and its negation"
    for i, c in enumerate(clauses):
        if not any(x in true for x in c):
            return "model falsifies clause %d" % (i + 1)
    return None


def formula(seed):
    rng = random.Random(seed)
    fam, gen = FAMILIES[seed % len(FAMILIES)]
    n, clauses = gen(rng)
    return fam, rng, n, clauses


def one(job):
    seed, a = job
    fam, rng, n, clauses = formula(seed)
    tmp = tempfile.mkdtemp(prefix="bcamp")
    out = {"seed": seed, "family": fam, "faults": [], "runs": 0, "unknown": 0, "proofs": 0, "ref": None,
           "answers": {}}
    try:
        cnf = os.path.join(tmp, "f.cnf")
        with open(cnf, "w") as f:
            f.write(dimacs(n, clauses))
        refs = {}
        for name, cmd in (("picosat", ["picosat", cnf]), ("cadical", ["cadical", "-q", cnf])):
            code, _ = run(cmd, a.timeout)
            refs[name] = answer_of(code)
        known = {v for v in refs.values() if v != "UNKNOWN"}
        if len(known) > 1:
            out["faults"].append("the reference solvers disagree: %s" % refs)
        ref = known.pop() if len(known) == 1 else "UNKNOWN"
        out["ref"] = ref
        interval = rng.choice((1, 2, 5, 10, 30, 100, 300, 1000, 2000))
        settings = EXTREME if a.extreme else SETTINGS
        if a.threads:
            settings = settings + [("portfolio", ["-threads=%d" % a.threads, "-preprocess", "-inprocess", "-inprocess-int=%d"])]
        for k, (sname, opts) in enumerate(settings):
            args = [o % interval if "%d" in o else o for o in opts]
            res = os.path.join(tmp, "result")
            proof = None
            if ref == "UNSAT" and a.proof_every and (seed + k) % a.proof_every == 0:
                form, flags = FORMS[(seed // a.proof_every + k) % 4]
                proof = os.path.join(tmp, "proof")
                args += ["-proof=" + proof] + flags
            code, text = run([a.brivane] + args + [cnf, res], a.timeout)
            out["runs"] += 1
            got = answer_of(code)
            out["answers"][sname] = got
            if got == "UNKNOWN":
                out["unknown"] += 1
                if code is not None:
                    out["faults"].append("%s: exit status %s" % (sname, code))
                continue
            if ref != "UNKNOWN" and got != ref:
                out["faults"].append("%s: %s, references %s" % (sname, got, ref))
            if got == "SAT":
                bad = check_result_file(res, clauses)
                if bad:
                    out["faults"].append("%s: %s" % (sname, bad))
                if "is not satisfied" in text:
                    out["faults"].append("%s: the program's own model check complains" % sname)
            elif proof:
                size = os.path.getsize(proof)
                if size > a.max_proof_bytes:
                    continue
                code, ctext = run([a.checker, "--check", cnf, proof, form], 30 * a.timeout)
                out["proofs"] += 1
                if code != 0:
                    out["faults"].append("%s: %s proof not accepted: %s" % (sname, form, ctext.strip().replace("\n", "; ")))
        if out["faults"] and a.keep:
            os.makedirs(a.keep, exist_ok=True)
            shutil.copy(cnf, os.path.join(a.keep, "binary-seed-%d.cnf" % seed))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--count", type=int, default=100)
    ap.add_argument("--first-seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--brivane", default=os.path.join(ROOT, "build", "rel", "brivane"))
    ap.add_argument("--checker", default=os.path.join(ROOT, "build", "test", "bench", "simplify_campaign"))
    ap.add_argument("--proof-every", type=int, default=3, help="a proof for every n-th (formula, setting) that is unsatisfiable (0: none)")
    ap.add_argument("--max-proof-bytes", type=int, default=3 << 20, help="larger proofs are not checked")
    ap.add_argument("--timeout", type=float, default=60.0, help="seconds for each solver run")
    ap.add_argument("--keep", help="directory for the formulas of faults")
    ap.add_argument("--extreme", action="store_true", help="the settings at the ends of the limits' ranges instead")
    ap.add_argument("--threads", type=int, default=0, help="also run the portfolio of this many threads")
    a = ap.parse_args()
    for tool in ("picosat", "cadical"):
        if shutil.which(tool) is None:
            sys.exit("%s is not installed" % tool)
    start = time.time()
    tally = {"formulas": 0, "runs": 0, "unknown": 0, "proofs": 0, "faulty": 0}
    per = {}
    jobs = [(seed, a) for seed in range(a.first_seed, a.first_seed + a.count)]
    with multiprocessing.Pool(a.jobs) as pool:
        for r in pool.imap_unordered(one, jobs):
            tally["formulas"] += 1
            for key in ("runs", "unknown", "proofs"):
                tally[key] += r[key]
            f = per.setdefault(r["family"], {"SAT": 0, "UNSAT": 0, "UNKNOWN": 0})
            f[r["ref"]] += 1
            if r["faults"]:
                tally["faulty"] += 1
                for fault in r["faults"]:
                    print("seed %d (%s): %s" % (r["seed"], r["family"], fault), flush=True)
    print("%d formulas, %d program runs (%d without an answer in %.0f s), %d proofs checked, %d formulas with a fault, %.0f s"
          % (tally["formulas"], tally["runs"], tally["unknown"], a.timeout, tally["proofs"], tally["faulty"], time.time() - start))
    print("reference answers by family: " + ", ".join(
        "%s %d/%d/%d" % (k, v["SAT"], v["UNSAT"], v["UNKNOWN"]) for k, v in sorted(per.items())) + " (sat/unsat/unknown)")
    return 1 if tally["faulty"] else 0


if __name__ == "__main__":
    sys.exit(main())
