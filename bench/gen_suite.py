#!/usr/bin/env python3
"""Writes a benchmark set of graded hardness into bench/suite (not kept in git).

    python3 bench/gen_suite.py                 # every family, into bench/suite
    python3 bench/gen_suite.py --out DIR --families rand3,factor

Families (the file name starts with the family, then its size):
  rand3    uniform random 3-SAT at 4.26 clauses per variable, several sizes and seeds
  factor   an array multiplier whose product is fixed: a semiprime (satisfiable, the factors
           are the model) or a prime (unsatisfiable), both factors above 1
  php      pigeonhole formulas, n+1 pigeons into n holes (unsatisfiable)
  parity   two chains computing the parity of the same variables in different orders, with
           opposite results demanded (unsatisfiable)
  colour   k-colouring of a random graph of edge density 1/2 with k just below its
           chromatic number (unsatisfiable)
  tseitin  Tseitin parity formulas on a w x h torus (a grid whose rows and columns wrap
           around: every vertex has degree 4), the vertex charges summing to an odd number
           (unsatisfiable)
  miter    x * y == y * x for two array multipliers with their operands swapped, some output
           bit demanded to differ (unsatisfiable)

The sizes are picked so that the release build of the solver takes about 1 to 60 seconds on
each (on the machine the set was tuned on); the same arguments always give the same files.
Standard library only.
"""

import argparse
import os
import random
import sys


class Cnf:
    def __init__(self):
        self.nvars = 0
        self.clauses = []

    def var(self):
        self.nvars += 1
        return self.nvars

    def add(self, *lits):
        self.clauses.append(lits)

    def write(self, path, comment):
        with open(path, "w") as f:
            f.write("c %s\n" % comment)
            f.write("p cnf %d %d\n" % (self.nvars, len(self.clauses)))
            f.write("".join(" ".join(map(str, c)) + " 0\n" for c in self.clauses))

    # Gates (Tseitin encoding) over variables; each returns its output variable.
    def and2(self, a, b):
        o = self.var()
        self.add(-o, a)
        self.add(-o, b)
        self.add(o, -a, -b)
        return o

    def xor2(self, a, b):
        o = self.var()
        self.add(-o, a, b)
        self.add(-o, -a, -b)
        self.add(o, -a, b)
        self.add(o, a, -b)
        return o

    def or2(self, a, b):
        o = self.var()
        self.add(o, -a)
        self.add(o, -b)
        self.add(-o, a, b)
        return o

    def full_adder(self, a, b, c):
        t = self.xor2(a, b)
        s = self.xor2(t, c)
        carry = self.or2(self.and2(a, b), self.and2(t, c))
        return s, carry


def rand3(n, seed):
    rnd = random.Random(seed)
    cnf = Cnf()
    cnf.nvars = n
    for _ in range(int(round(4.26 * n))):
        vs = rnd.sample(range(1, n + 1), 3)
        cnf.add(*[v if rnd.random() < 0.5 else -v for v in vs])
    return cnf


def is_prime(n):
    if n < 2:
        return False
    i = 2
    while i * i <= n:
        if n % i == 0:
            return False
        i += 1
    return True


def product_bits(cnf, x, y):
    """The 2n output bits of an array multiplier of x by y (None where a bit is constant 0)."""
    nbits = len(x)
    width = 2 * nbits
    # Partial products, summed row by row with ripple-carry adders.
    acc = [None] * width
    for j in range(nbits):
        row = [None] * width
        for i in range(nbits):
            row[i + j] = cnf.and2(x[i], y[j])
        carry = None
        for k in range(width):
            bits = [b for b in (acc[k], row[k], carry) if b is not None]
            if not bits:
                acc[k], carry = None, None
            elif len(bits) == 1:
                acc[k], carry = bits[0], None
            elif len(bits) == 2:
                acc[k], carry = cnf.xor2(bits[0], bits[1]), cnf.and2(bits[0], bits[1])
            else:
                acc[k], carry = cnf.full_adder(*bits)
    return acc


def multiplier(nbits, product):
    """x * y == product for nbits-bit x and y, both > 1 (an array of full adders)."""
    cnf = Cnf()
    x = [cnf.var() for _ in range(nbits)]
    y = [cnf.var() for _ in range(nbits)]
    width = 2 * nbits
    acc = product_bits(cnf, x, y)
    for k in range(width):
        bit = (product >> k) & 1
        if acc[k] is None:
            if bit:
                cnf.add()  # cannot happen for a product that fits
            continue
        cnf.add(acc[k] if bit else -acc[k])
    # Both factors above 1: some bit other than bit 0 is set.
    cnf.add(*x[1:])
    cnf.add(*y[1:])
    return cnf


def factor(pbits, sat, seed):
    """A product of pbits bits: two primes of about half as many bits, or a prime; the operands
    have two bits more than half the product, so only the non-trivial factorisations fit."""
    rnd = random.Random(seed)
    if sat:
        while True:
            p = rnd.randrange(1 << (pbits // 2 - 1), 1 << (pbits // 2)) | 1
            q = rnd.randrange(1 << (pbits - pbits // 2 - 1), 1 << (pbits - pbits // 2)) | 1
            if is_prime(p) and is_prime(q) and (p * q).bit_length() == pbits:
                break
        n = p * q
    else:
        while True:
            n = rnd.randrange(1 << (pbits - 1), 1 << pbits) | 1
            if is_prime(n):
                break
    return multiplier((pbits + 1) // 2 + 2, n), n


def php(n):
    cnf = Cnf()
    p = [[cnf.var() for _ in range(n)] for _ in range(n + 1)]
    for i in range(n + 1):
        cnf.add(*p[i])
    for h in range(n):
        for i in range(n + 1):
            for k in range(i + 1, n + 1):
                cnf.add(-p[i][h], -p[k][h])
    return cnf


def parity(n, seed):
    rnd = random.Random(seed)
    cnf = Cnf()
    xs = [cnf.var() for _ in range(n)]

    def chain(order):
        acc = order[0]
        for v in order[1:]:
            acc = cnf.xor2(acc, v)
        return acc

    a = chain(xs)
    perm = xs[:]
    rnd.shuffle(perm)
    b = chain(perm)
    cnf.add(a)
    cnf.add(-b)
    return cnf


def colouring(n, k, density, seed):
    rnd = random.Random(seed)
    cnf = Cnf()
    c = [[cnf.var() for _ in range(k)] for _ in range(n)]
    for v in range(n):
        cnf.add(*c[v])
        for a in range(k):
            for b in range(a + 1, k):
                cnf.add(-c[v][a], -c[v][b])
    for u in range(n):
        for v in range(u + 1, n):
            if rnd.random() < density:
                for a in range(k):
                    cnf.add(-c[u][a], -c[v][a])
    # Colour 0 for vertex 0 breaks a little of the symmetry.
    cnf.add(c[0][0])
    return cnf


def miter(nbits):
    cnf = Cnf()
    x = [cnf.var() for _ in range(nbits)]
    y = [cnf.var() for _ in range(nbits)]
    a = product_bits(cnf, x, y)
    b = product_bits(cnf, y, x)
    diffs = [cnf.xor2(p, q) for p, q in zip(a, b) if p is not None and q is not None]
    cnf.add(*diffs)
    return cnf


def tseitin(w, h, seed):
    rnd = random.Random(seed)
    cnf = Cnf()
    edges = {}  # vertex -> its edge variables
    for r in range(h):
        for c in range(w):
            for dr, dc in ((0, 1), (1, 0)):
                r2, c2 = (r + dr) % h, (c + dc) % w
                e = cnf.var()
                edges.setdefault((r, c), []).append(e)
                edges.setdefault((r2, c2), []).append(e)
    verts = sorted(edges)
    charge = [rnd.randrange(2) for _ in verts]
    if sum(charge) % 2 == 0:
        charge[0] ^= 1
    for v, ch in zip(verts, charge):
        es = edges[v]
        for bits in range(1 << len(es)):
            # Forbid each assignment of the wrong parity.
            if bin(bits).count("1") % 2 != ch:
                cnf.add(*[-e if (bits >> i) & 1 else e for i, e in enumerate(es)])
    return cnf


FAMILIES = {
    # name: list of (file stem, builder)
    "rand3": [("rand3-%d-s%d" % (n, s), (lambda n=n, s=s: (rand3(n, s), "random 3-SAT n=%d seed %d" % (n, s))))
              for n, s in [(200, 1), (225, 2), (250, 3), (250, 4), (275, 7), (300, 6)]],
    "factor": [("factor-%d-%s-s%d" % (b, "sat" if sat else "unsat", s),
                (lambda b=b, sat=sat, s=s: (lambda cnf_n: (cnf_n[0], "multiplier for a %d-bit product, %d" % (b, cnf_n[1])))(factor(b, sat, s))))
               for b, sat, s in [(32, True, 1), (34, True, 2), (36, True, 3), (28, False, 4), (30, False, 5), (32, False, 6)]],
    "php": [("php-%d" % n, (lambda n=n: (php(n), "pigeonhole %d into %d" % (n + 1, n)))) for n in (10, 11)],
    "parity": [("parity-%d-s%d" % (n, s), (lambda n=n, s=s: (parity(n, s), "two parity chains over %d variables" % n)))
               for n, s in [(36, 1), (40, 2), (44, 3), (46, 4)]],
    "colour": [("colour-%d-%d-s%d" % (n, k, s), (lambda n=n, k=k, s=s: (colouring(n, k, 0.5, s), "%d-colouring, %d vertices" % (k, n))))
               for n, k, s in [(50, 8, 2), (55, 8, 5), (60, 8, 3)]],
    "tseitin": [("tseitin-%dx%d-s%d" % (w, h, s), (lambda w=w, h=h, s=s: (tseitin(w, h, s), "Tseitin parity on a %d x %d torus" % (w, h))))
                for w, h, s in [(5, 4, 1), (5, 5, 2), (6, 5, 3), (6, 6, 4), (7, 6, 5)]],
    "miter": [("miter-%d" % n, (lambda n=n: (miter(n), "x * y == y * x, %d-bit operands" % n))) for n in (8, 9, 10)],
}


def generate(families, folder, description, write=lambda cnf, path, comment, stem: cnf.write(path, comment)):
    """The command line of a generator of named families: --out (default bench/FOLDER) and
    --families; each formula is written by write() and named on a line with its size."""
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=description, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", default=os.path.join(here, folder), help="output folder (default: %(default)s)")
    ap.add_argument("--families", default=",".join(families), help="comma-separated families (default: all)")
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for fam in args.families.split(","):
        if fam not in families:
            sys.exit("unknown family %s (known: %s)" % (fam, ", ".join(families)))
        for stem, build in families[fam]:
            cnf, comment = build()
            path = os.path.join(args.out, stem + ".cnf")
            write(cnf, path, comment, stem)
            print("%s: %d variables, %d clauses" % (path, cnf.nvars, len(cnf.clauses)))


def main():
    generate(FAMILIES, "suite", __doc__)


if __name__ == "__main__":
    main()
