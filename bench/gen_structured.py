#!/usr/bin/env python3
"""Writes a set of structured formulas into bench/structured (not kept in git), for side-by-side
runs of the simplification options with other solvers. Variables are renamed and clauses
shuffled with a fixed seed, as in collections where the encoder's order is not the solver's.

    python3 bench/gen_structured.py [--out DIR] [--families tseitin,regular,...]

Families (file name: family, then size):
  tseitin   Tseitin parity formulas on a w x h grid (no wrap-around), odd total charge
            (unsatisfiable) or even (satisfiable)
  regular   Tseitin parity formulas on random d-regular graphs (d = 4, 5, 6), odd total charge
  aigmiter  a random and-inverter circuit against a rewritten copy of itself (gates
            re-associated, De Morgan applied), some output demanded to differ (unsatisfiable)
  counter   bounded model checking of an n-bit counter with enable and reset inputs: can it
            reach a given value within k steps (satisfiable when k allows, else not)
  blocks    blocks-world planning in the linear encoding (one move per step, frame axioms):
            reverse a tower of n blocks in k steps (n moves are needed: satisfiable for k >= n)

The same arguments always give the same files. Standard library only.
"""

import random

import gen_suite


class Cnf(gen_suite.Cnf):
    """The graded suite's formula with its gates, written with variables renamed and clauses
    shuffled."""

    def write(self, path, comment, seed):
        rnd = random.Random(seed)
        perm = list(range(1, self.nvars + 1))
        rnd.shuffle(perm)
        cls = [[perm[abs(l) - 1] * (1 if l > 0 else -1) for l in c] for c in self.clauses]
        rnd.shuffle(cls)
        with open(path, "w") as f:
            f.write("c %s\n" % comment)
            f.write("p cnf %d %d\n" % (self.nvars, len(cls)))
            f.write("".join(" ".join(map(str, c)) + " 0\n" for c in cls))

    def or2(self, a, b):
        # As the negation of an AND of the negations: the rewritten copy's gates through De
        # Morgan, which yields the AND gate's clauses.
        return -self.and2(-a, -b)


def parity_constraints(cnf, incident, charge):
    for es, ch in zip(incident, charge):
        for bits in range(1 << len(es)):
            if bin(bits).count("1") % 2 != ch:
                cnf.add(*[-e if (bits >> i) & 1 else e for i, e in enumerate(es)])


def tseitin_grid(w, h, odd, seed):
    rnd = random.Random(seed)
    cnf = Cnf()
    incident = [[] for _ in range(w * h)]
    for r in range(h):
        for c in range(w):
            for r2, c2 in ((r, c + 1), (r + 1, c)):
                if r2 < h and c2 < w:
                    e = cnf.var()
                    incident[r * w + c].append(e)
                    incident[r2 * w + c2].append(e)
    charge = [rnd.randrange(2) for _ in incident]
    if sum(charge) % 2 != (1 if odd else 0):
        charge[0] ^= 1
    parity_constraints(cnf, incident, charge)
    return cnf


def regular_graph(n, d, rnd):
    # Configuration model, retried until simple.
    while True:
        stubs = [v for v in range(n) for _ in range(d)]
        rnd.shuffle(stubs)
        edges = set()
        ok = True
        for i in range(0, len(stubs), 2):
            a, b = sorted((stubs[i], stubs[i + 1]))
            if a == b or (a, b) in edges:
                ok = False
                break
            edges.add((a, b))
        if ok:
            return sorted(edges)


def tseitin_regular(n, d, seed):
    rnd = random.Random(seed)
    cnf = Cnf()
    incident = [[] for _ in range(n)]
    for a, b in regular_graph(n, d, rnd):
        e = cnf.var()
        incident[a].append(e)
        incident[b].append(e)
    charge = [rnd.randrange(2) for _ in range(n)]
    if sum(charge) % 2 != 1:
        charge[0] ^= 1
    parity_constraints(cnf, incident, charge)
    return cnf


def aig_miter(inputs, gates, outputs, seed):
    """A random circuit of 2-input AND gates over possibly negated signals, and a copy in
    which every AND of two ANDs is re-associated where possible and every other gate is
    written through De Morgan (an OR of negations, negated)."""
    rnd = random.Random(seed)
    cnf = Cnf()
    ins = [cnf.var() for _ in range(inputs)]
    defs = []  # (a, b): indices into signals with a sign
    nsig = inputs
    for g in range(gates):
        lo = max(0, nsig - 3 * inputs)
        a = rnd.randrange(lo, nsig)
        b = rnd.randrange(lo, nsig)
        while b == a:
            b = rnd.randrange(lo, nsig)
        defs.append(((a, rnd.random() < 0.5), (b, rnd.random() < 0.5)))
        nsig += 1

    def build(rewrite):
        sig = list(ins)
        for g, ((a, na), (b, nb)) in enumerate(defs):
            la = -sig[a] if na else sig[a]
            lb = -sig[b] if nb else sig[b]
            if rewrite and g % 2 == 1:
                sig.append(-cnf.or2(-la, -lb))
            elif rewrite and a >= inputs and not na:
                # (x & y) & b as x & (y & b), from the gate that defines a.
                (x, nx), (y, ny) = defs[a - inputs]
                lx = -sig[x] if nx else sig[x]
                ly = -sig[y] if ny else sig[y]
                sig.append(cnf.and2(lx, cnf.and2(ly, lb)))
            else:
                sig.append(cnf.and2(la, lb))
        return sig[-outputs:]

    left = build(False)
    right = build(True)
    diffs = [cnf.xor2(a, b) for a, b in zip(left, right)]
    cnf.add(*diffs)
    return cnf


def counter_bmc(nbits, steps, target):
    """State: n bits. Each step, with enable the counter adds 1, with reset it goes to 0 (reset
    wins); otherwise it keeps its value. Starting at 0, is the value target reached at the last
    step? Reachable exactly when steps >= target."""
    cnf = Cnf()
    state = [cnf.var() for _ in range(nbits)]
    for s in state:
        cnf.add(-s)
    for _ in range(steps):
        en, rst = cnf.var(), cnf.var()
        carry = en
        nxt = []
        for s in state:
            inc = cnf.xor2(s, carry)
            carry = cnf.and2(s, carry)
            n = cnf.var()
            # n = !rst & inc
            cnf.add(-n, -rst)
            cnf.add(-n, inc)
            cnf.add(n, rst, -inc)
            nxt.append(n)
        state = nxt
    for i, s in enumerate(state):
        cnf.add(s if (target >> i) & 1 else -s)
    return cnf


def blocks(n, steps):
    """Blocks world, linear encoding: on(b, x, t) for x a block or the table, clear(b, t),
    move(b, x, y, t) with exactly one move per step. From the tower 1 on 2 on ... on n to the
    tower n on ... on 1, which takes n moves."""
    cnf = Cnf()
    B = list(range(n))
    T = n  # the table
    places = B + [T]
    on = [{(b, x): cnf.var() for b in B for x in places if x != b} for _ in range(steps + 1)]
    clear = [{b: cnf.var() for b in B} for _ in range(steps + 1)]
    # Initial state: b on b+1, the last on the table, block 0 clear.
    for b in B:
        for x in places:
            if x == b:
                continue
            want = (x == b + 1) if b < n - 1 else (x == T)
            cnf.add(on[0][(b, x)] if want else -on[0][(b, x)])
        cnf.add(clear[0][b] if b == 0 else -clear[0][b])
    # Goal: b+1 on b, block 0 on the table.
    for b in B:
        goal = b - 1 if b > 0 else T
        cnf.add(on[steps][(b, goal)])
    for t in range(steps + 1):
        # Each block on exactly one place; clear(b) iff nothing on b.
        for b in B:
            ps = [on[t][(b, x)] for x in places if x != b]
            cnf.add(*ps)
            for i in range(len(ps)):
                for j in range(i + 1, len(ps)):
                    cnf.add(-ps[i], -ps[j])
            above = [on[t][(a, b)] for a in B if a != b]
            for a in above:
                cnf.add(-clear[t][b], -a)
            cnf.add(clear[t][b], *above)
    for t in range(steps):
        moves = []
        for b in B:
            for x in places:
                for y in places:
                    if x == b or y == b or x == y:
                        continue
                    m = cnf.var()
                    moves.append(m)
                    # Preconditions: b on x, b clear, y clear (unless the table).
                    cnf.add(-m, on[t][(b, x)])
                    cnf.add(-m, clear[t][b])
                    if y != T:
                        cnf.add(-m, clear[t][y])
                    # Effects.
                    cnf.add(-m, on[t + 1][(b, y)])
                    cnf.add(-m, -on[t + 1][(b, x)])
                    # Frame: every other block keeps its place.
                    for a in B:
                        if a == b:
                            continue
                        for z in places:
                            if z != a:
                                cnf.add(-m, -on[t][(a, z)], on[t + 1][(a, z)])
        cnf.add(*moves)
        for i in range(len(moves)):
            for j in range(i + 1, len(moves)):
                cnf.add(-moves[i], -moves[j])
    return cnf


FAMILIES = {
    "tseitin": [("tseitin-%dx%d-%s" % (w, h, "odd" if odd else "even"),
                 (lambda w=w, h=h, odd=odd: (tseitin_grid(w, h, odd, w * 100 + h), "Tseitin on a %d x %d grid" % (w, h))))
                for w, h, odd in [(7, 6, True), (9, 9, True), (12, 10, True), (20, 20, True), (10, 10, False), (30, 30, False)]],
    "regular": [("regular-%d-d%d" % (n, d), (lambda n=n, d=d: (tseitin_regular(n, d, n + d), "Tseitin on a random %d-regular graph, %d vertices" % (d, n))))
                for n, d in [(40, 4), (80, 4), (30, 5), (60, 5), (24, 6), (50, 6)]],
    "aigmiter": [("aigmiter-%d-%d" % (i, g), (lambda i=i, g=g: (aig_miter(i, g, 8, i * g), "rewritten circuit miter, %d inputs, %d gates" % (i, g))))
                 for i, g in [(16, 400), (24, 1500), (32, 4000), (40, 8000)]],
    "counter": [("counter-%d-%d-%s" % (n, k, "sat" if k >= v else "unsat"), (lambda n=n, k=k, v=v: (counter_bmc(n, k, v), "%d-bit counter, value %d in %d steps" % (n, v, k))))
                for n, k, v in [(8, 40, 40), (8, 39, 40), (10, 60, 61), (12, 90, 90), (12, 89, 90)]],
    "blocks": [("blocks-%d-%d" % (n, k), (lambda n=n, k=k: (blocks(n, k), "blocks world, reverse a tower of %d in %d moves" % (n, k))))
               for n, k in [(6, 5), (6, 6), (7, 6), (7, 7), (8, 7)]],
}


def main():
    # The renaming's seed is the length of the file's stem.
    gen_suite.generate(FAMILIES, "structured", __doc__, write=lambda cnf, path, comment, stem: cnf.write(path, comment, len(stem)))


if __name__ == "__main__":
    main()
