#!/usr/bin/env python3
"""Writes a set of industrial-style formulas into bench/industrial (not kept in git), for
measuring -extended against other solvers on hardware, verification, scheduling and arithmetic
formulas. Variables are renamed and clauses shuffled (as in gen_structured.py), so that the
encoder's order is not the solver's. Every family comes at several sizes and seeds.

    python3 bench/gen_industrial.py [--set main|held-out|more-sat|large|large-miter] [--out DIR] [--families assoc,...]

--set held-out writes 18 formulas of the same families at other sizes and seeds into
bench/industrial-held, --set more-sat 24 more satisfiable ones into bench/industrial-sat,
--set large the bmc, counter, sched and factor families at the size of real formulas (up to
some 300000 variables) into bench/industrial-large, --set large-miter 14 multiplier miters of
5k-14k variables into bench/industrial-miter (the families assoc, commute, arrtree, treecom,
booth, boothcom below; a of n bits, the other operands of m bits, "NxM" in the name).

Families (file name: family, then size, seed and the expected answer where it is known):
  assoc     (a*b)*c against a*(b*c), n-bit operands, full-width products (unsatisfiable), or
            with one gate of one side planted wrong ("bug": satisfiable when the error shows)
  commute   a*b against b*a, n-bit operands, with or without a planted error
  arrtree   (large-miter) an array multiplier a*b against a Dadda tree a*b (column compression
            by full and half adders, then a ripple-carry adder); the seed shuffles the tree
  treecom   (large-miter) a Dadda tree a*b against a Dadda tree b*a
  booth     (large-miter) an array a*b against a radix-4 Booth multiplier a*b (digits of b in
            -2..2, two's complement partial products summed by a Dadda tree)
  boothcom  (large-miter) a radix-4 Booth a*b against a Dadda tree b*a
  bmc       bounded model checking of a random sequential circuit (latches, inputs, AND gates,
            each latch the XOR of a latch and a gate): is a state with some latches at given
            values reachable within k steps (either answer)
  counter   bounded model checking of a counter with enable and reset (gen_structured.py)
  sched     n jobs into m slots of capacity c with random conflicts between jobs; at most one
            slot per job and the capacity by sequential counters ("seq") or by sorting networks
            ("sort"); n = m*c + 1 is unsatisfiable
  sorteq    a bubble sorting network against an odd-even merge sorting network on n inputs
            (unsatisfiable), or with one comparator dropped ("bug")
  factor    a multiplier for a 30- to 44-bit semiprime (satisfiable) or prime (unsatisfiable)
  qr        x*x = a (mod p) for a prime p of n bits and x < p: a a quadratic residue
            (satisfiable) or not (unsatisfiable)

The same arguments always give the same files. Standard library only.
"""

import random
import sys
import zlib

import gen_structured
import gen_suite

Cnf = gen_structured.Cnf


def add_bits(cnf, a, b, width):
    """a + b over bit lists (None is a constant 0), cut to width bits."""
    out, carry = [], None
    for k in range(width):
        bits = [x for x in ((a[k] if k < len(a) else None), (b[k] if k < len(b) else None), carry) if x is not None]
        if not bits:
            out.append(None)
            carry = None
        elif len(bits) == 1:
            out.append(bits[0])
            carry = None
        elif len(bits) == 2:
            out.append(cnf.xor2(bits[0], bits[1]))
            carry = cnf.and2(bits[0], bits[1])
        else:
            s, carry = cnf.full_adder(*bits)
            out.append(s)
    return out


def multiply(cnf, x, y, bug=None):
    """x * y, len(x) + len(y) bits, by rows of ripple-carry adders. With bug = (i, j) the
    partial product of x[i] and y[j] is an OR gate in place of an AND gate."""
    width = len(x) + len(y)
    acc = [None] * width
    for j, yj in enumerate(y):
        row = [None] * width
        for i, xi in enumerate(x):
            if xi is None or yj is None:
                continue
            row[i + j] = cnf.or2(xi, yj) if bug == (i, j) else cnf.and2(xi, yj)
        acc = add_bits(cnf, acc, row, width)
    return acc


def adder(cnf, bits):
    """A full adder (three bits) or a half adder (two): (sum, carry), None for a constant 0.
    A literal twice among the inputs needs no gate (x + x = 2x)."""
    if len(bits) == 3:
        for i, j in ((0, 1), (0, 2), (1, 2)):
            if bits[i] == bits[j]:
                return bits[3 - i - j], bits[i]
        return cnf.full_adder(*bits)
    if bits[0] == bits[1]:
        return None, bits[0]
    return cnf.xor2(*bits), cnf.and2(*bits)


def compress(cnf, columns, width, rnd=None):
    """Sums columns of bits (column k weighs 2^k) modulo 2^width: Dadda's reduction (full and
    half adders only where a column exceeds the next target height 2, 3, 4, 6, 9, ...), then a
    ripple-carry adder over the last two rows. With rnd, the bits of each column are shuffled
    before each stage, so that seeds give other adder trees."""
    cols = [[b for b in (columns[k] if k < len(columns) else []) if b is not None] for k in range(width)]
    heights = [2]
    while heights[-1] < max(len(c) for c in cols):
        heights.append(heights[-1] * 3 // 2)
    targets = list(reversed(heights[:-1]))
    while targets:
        target = targets.pop(0)
        out = [[] for _ in range(width)]
        for k in range(width):
            pending = list(cols[k])
            if rnd:
                rnd.shuffle(pending)
            # The carries from column k-1 of this stage are in out[k] already.
            while len(pending) + len(out[k]) > target and len(pending) >= 2:
                take = 3 if len(pending) + len(out[k]) - target >= 2 and len(pending) >= 3 else 2
                s, c = adder(cnf, pending[:take])
                pending = pending[take:]
                if s is not None:
                    out[k].append(s)
                if c is not None and k + 1 < width:
                    out[k + 1].append(c)
            out[k].extend(pending)
        cols = out
        if not targets and max(len(c) for c in cols) > 2:
            targets.append(2)
    rows = [[c[0] if len(c) > 0 else None for c in cols], [c[1] if len(c) > 1 else None for c in cols]]
    return add_bits(cnf, rows[0], rows[1], width)


def partial_products(cnf, x, y, bug):
    """The columns of the AND partial products of x and y (an OR gate at bug = (i, j))."""
    width = len(x) + len(y)
    cols = [[] for _ in range(width)]
    for j, yj in enumerate(y):
        for i, xi in enumerate(x):
            cols[i + j].append(cnf.or2(xi, yj) if bug == (i, j) else cnf.and2(xi, yj))
    return cols


def tree_multiply(cnf, x, y, bug=None, rnd=None):
    """x * y by a Dadda tree over the AND partial products, then a ripple-carry adder."""
    return compress(cnf, partial_products(cnf, x, y, bug), len(x) + len(y), rnd)


def booth_multiply(cnf, x, y, bug=None, rnd=None):
    """x * y (unsigned) with radix-4 Booth digits of y: digit j in {-2..2} from y[2j+1], y[2j],
    y[2j-1]; its partial product is (one & x[i] | two & x[i-1]) XOR neg, shifted by 2j, plus neg
    at bit 2j (two's complement) and neg above the magnitude (sign extension), all summed modulo
    2^(len(x) + len(y)) by a Dadda tree. With bug = (i, j) the selection of bit i of digit j
    takes an AND where it takes an OR."""
    n, width = len(x), len(x) + len(y)
    cols = [[] for _ in range(width)]
    ybit = lambda k: y[k] if 0 <= k < len(y) else None
    for j in range((len(y) + 2) // 2):
        hi, mid, lo = ybit(2 * j + 1), ybit(2 * j), ybit(2 * j - 1)
        if hi is None and mid is None and lo is None:
            continue
        neg = hi
        one = mid if lo is None else (lo if mid is None else cnf.xor2(mid, lo))
        if hi is None:
            two = None if mid is None or lo is None else cnf.and2(mid, lo)
        else:
            # hi & !mid & !lo, or !hi & mid & lo (lo, mid None count as 0)
            up = hi if mid is None else cnf.and2(hi, -mid)
            up = up if lo is None else cnf.and2(up, -lo)
            down = None if mid is None or lo is None else cnf.and2(-hi, cnf.and2(mid, lo))
            two = up if down is None else cnf.or2(up, down)
        for i in range(n + 1):
            k = 2 * j + i
            if k >= width:
                break
            terms = []
            if i < n and one is not None:
                terms.append(cnf.and2(one, x[i]))
            if i >= 1 and two is not None:
                terms.append(cnf.and2(two, x[i - 1]))
            if bug == (i, j) and len(terms) == 2:
                mag = cnf.and2(*terms)
            else:
                mag = terms[0] if len(terms) == 1 else (cnf.or2(*terms) if terms else None)
            if neg is None:
                if mag is not None:
                    cols[k].append(mag)
            else:
                cols[k].append(neg if mag is None else cnf.xor2(mag, neg))
        if neg is not None:
            cols[2 * j].append(neg)
            for k in range(2 * j + n + 1, width):
                cols[k].append(neg)
    return compress(cnf, cols, width, rnd)


MULTIPLIERS = {"array": lambda cnf, x, y, bug, rnd: multiply(cnf, x, y, bug), "tree": tree_multiply,
               "booth": booth_multiply}


def arch(n, m, left, right, swap, bug, seed):
    """left(a, b) against right(a, b) (right(b, a) with swap): two multiplier architectures on
    an n-bit a and an m-bit b, with an error planted in the left one when bug is set."""
    rnd = random.Random(seed)
    cnf = Cnf()
    a = [cnf.var() for _ in range(n)]
    b = [cnf.var() for _ in range(m)]
    where = (rnd.randrange(1, n), rnd.randrange(max(1, m // 2))) if bug else None
    p = MULTIPLIERS[left](cnf, a, b, where, rnd)
    q = MULTIPLIERS[right](cnf, b, a, None, rnd) if swap else MULTIPLIERS[right](cnf, a, b, None, rnd)
    miter_outputs(cnf, p, q)
    return cnf


def miter_outputs(cnf, a, b):
    diffs = []
    for p, q in zip(a, b):
        if p is None and q is None:
            continue
        if p is None or q is None:
            diffs.append(p if q is None else q)
        else:
            diffs.append(cnf.xor2(p, q))
    cnf.add(*diffs)


def assoc(n, bug, seed, m=None):
    """(a*b)*c against a*(b*c): a of n bits, b and c of m bits (n without m)."""
    rnd = random.Random(seed)
    cnf = Cnf()
    m = n if m is None else m
    a = [cnf.var() for _ in range(n)]
    b, c = ([cnf.var() for _ in range(m)] for _ in range(2))
    where = (rnd.randrange(n), rnd.randrange(m)) if bug else None
    left = multiply(cnf, multiply(cnf, a, b, where), c)
    right = multiply(cnf, a, multiply(cnf, b, c))
    miter_outputs(cnf, left, right)
    return cnf


def commute(n, bug, seed, m=None):
    """a*b against b*a, a of n bits and b of m bits (n without m)."""
    rnd = random.Random(seed)
    cnf = Cnf()
    m = n if m is None else m
    a = [cnf.var() for _ in range(n)]
    b = [cnf.var() for _ in range(m)]
    where = (rnd.randrange(n), rnd.randrange(m)) if bug else None
    miter_outputs(cnf, multiply(cnf, a, b, where), multiply(cnf, b, a))
    return cnf


def bmc(latches, inputs, gates, steps, bad_size, seed):
    """A random circuit: each latch's next value is another latch XOR the output of a random
    AND-inverter graph over the current latches and inputs (the XOR keeps the state from
    collapsing to constants). From the all-zero state, can the bad_size latches of 'bad' (a
    random set with random values) hold their values at some step up to k?"""
    rnd = random.Random(seed)
    shape = []  # gate g: two (source, negated) operands; sources index latches, inputs, gates
    for g in range(gates):
        pool = latches + inputs + g
        shape.append([(rnd.randrange(pool), rnd.random() < 0.5) for _ in range(2)])
    nxt = [(rnd.randrange(latches), latches + inputs + rnd.randrange(max(1, gates // 2), gates)) for _ in range(latches)]
    bad = [(l, rnd.random() < 0.5) for l in rnd.sample(range(latches), bad_size)]
    cnf = Cnf()
    state = [cnf.var() for _ in range(latches)]
    for s in state:
        cnf.add(-s)
    hits = []
    for _ in range(steps):
        sig = state + [cnf.var() for _ in range(inputs)]
        for ops in shape:
            lits = [-sig[s] if neg else sig[s] for s, neg in ops]
            sig.append(cnf.and2(*lits))
        state = [cnf.xor2(sig[l], sig[g]) for l, g in nxt]
        hit = cnf.var()
        for l, neg in bad:
            cnf.add(-hit, -state[l] if neg else state[l])
        hits.append(hit)
    cnf.add(*hits)
    return cnf


def at_most_seq(cnf, xs, k):
    """Sequential counter: s[i][j] means at least j+1 of xs[0..i] are true."""
    prev = None
    for i, x in enumerate(xs):
        cur = [cnf.var() for _ in range(k)]
        cnf.add(-x, cur[0])
        if prev is not None:
            for j in range(k):
                cnf.add(-prev[j], cur[j])
            for j in range(1, k):
                cnf.add(-x, -prev[j - 1], cur[j])
            cnf.add(-x, -prev[k - 1])
        prev = cur


def comparator(cnf, a, b):
    """(max, min) of two literals: half of each gate's clauses suffice for an upper bound."""
    hi, lo = cnf.var(), cnf.var()
    cnf.add(-a, hi)
    cnf.add(-b, hi)
    cnf.add(-a, -b, lo)
    return hi, lo


def oddeven_sort(cnf, xs, comp):
    """Batcher's odd-even merge sort (descending); the length is padded to a power of two with
    None (false) wires, which need no comparator."""
    n = 1
    while n < len(xs):
        n *= 2
    w = list(xs) + [None] * (n - len(xs))

    def cmp(i, j):
        if w[j] is None:
            return
        if w[i] is None:
            w[i], w[j] = w[j], None
            return
        w[i], w[j] = comp(w[i], w[j])

    p = 1
    while p < n:
        k = p
        while k >= 1:
            for j in range(k % p, n - k, 2 * k):
                for i in range(min(k, n - j - k)):
                    if (i + j) // (2 * p) == (i + j + k) // (2 * p):
                        cmp(i + j, i + j + k)
            k //= 2
        p *= 2
    return w[:len(xs)]


def at_most_sort(cnf, xs, k):
    out = oddeven_sort(cnf, xs, lambda a, b: comparator(cnf, a, b))
    if k < len(out) and out[k] is not None:
        cnf.add(-out[k])


def sched(jobs, slots, cap, density, encoding, seed):
    rnd = random.Random(seed)
    cnf = Cnf()
    at = [[cnf.var() for _ in range(slots)] for _ in range(jobs)]
    at_most = at_most_seq if encoding == "seq" else at_most_sort
    for row in at:
        cnf.add(*row)
        at_most(cnf, row, 1)
    for s in range(slots):
        at_most(cnf, [row[s] for row in at], cap)
    for i in range(jobs):
        for j in range(i + 1, jobs):
            if rnd.random() < density:
                for s in range(slots):
                    cnf.add(-at[i][s], -at[j][s])
    return cnf


def full_comparator(cnf, a, b):
    return cnf.or2(a, b), cnf.and2(a, b)


def sorteq(n, bug, seed):
    rnd = random.Random(seed)
    cnf = Cnf()
    xs = [cnf.var() for _ in range(n)]
    w = list(xs)
    pairs = [(j, j + 1) for i in range(n) for j in range(n - 1 - i)]
    drop = rnd.randrange(len(pairs)) if bug else -1
    for idx, (i, j) in enumerate(pairs):
        if idx != drop:
            w[i], w[j] = full_comparator(cnf, w[i], w[j])
    # Both networks sort descending (the maximum on the first wire).
    other = oddeven_sort(cnf, xs, lambda a, b: full_comparator(cnf, a, b))
    miter_outputs(cnf, w, other)
    return cnf


def factor(bits, sat, seed):
    plain = gen_suite.factor(bits, sat, seed)[0]
    cnf = Cnf()
    cnf.nvars, cnf.clauses = plain.nvars, plain.clauses
    return cnf


def constant_bits(value, width):
    return [(value >> k) & 1 for k in range(width)]


def qr(pbits, residue, seed):
    """x*x = q*p + a with x < p and q < p, a prime p of pbits bits and a chosen a."""
    rnd = random.Random(seed)
    while True:
        p = rnd.randrange(1 << (pbits - 1), 1 << pbits) | 1
        if gen_suite.is_prime(p):
            break
    while True:
        a = rnd.randrange(2, p)
        if (pow(a, (p - 1) // 2, p) == 1) == residue:
            break
    cnf = Cnf()
    x = [cnf.var() for _ in range(pbits)]
    q = [cnf.var() for _ in range(pbits)]
    square = multiply(cnf, x, x)
    qp = [None] * (2 * pbits)
    for k, bit in enumerate(constant_bits(p, pbits)):
        if bit:
            qp = add_bits(cnf, qp, [None] * k + q, 2 * pbits)
    # q*p + a: a is a constant, so add it as a vector of fixed literals.
    one = cnf.var()
    cnf.add(one)
    rhs = add_bits(cnf, qp, [one if b else None for b in constant_bits(a, pbits)], 2 * pbits)
    for s, r in zip(square, rhs):
        if s is None and r is None:
            continue
        if s is None or r is None:
            cnf.add(-(s if r is None else r))
        else:
            cnf.add(-s, r)
            cnf.add(s, -r)
    less_than(cnf, x, p)
    return cnf


def less_than(cnf, x, value):
    """x < value for a constant: forbid x == value, and for each bit k where value has a 0,
    forbid x[k] = 1 with x equal to value above k."""
    bits = constant_bits(value, len(x))
    differs = [(-x[i] if bits[i] else x[i]) for i in range(len(x))]
    cnf.add(*differs)
    for k in range(len(x)):
        if not bits[k]:
            cnf.add(-x[k], *differs[k + 1:])


def fam(stem, build, comment):
    return (stem, lambda: (build(), comment))


def wide(stem_name, n, m, bug, s):
    return "%s-%dx%d-%s-s%d" % (stem_name, n, m, "bug" if bug else "unsat", s)


ARCH_NAMES = {("array", "tree", False): ("arrtree", "array a*b against Dadda tree a*b"),
              ("tree", "tree", True): ("treecom", "Dadda tree a*b against Dadda tree b*a"),
              ("array", "booth", False): ("booth", "array a*b against radix-4 Booth a*b"),
              ("booth", "tree", True): ("boothcom", "radix-4 Booth a*b against Dadda tree b*a")}


def wide_families(assoc_=(), commute_=(), arch_=()):
    """Miters of wide operands: a of n bits, the others of m bits (the search's effort grows
    with m much faster than with n)."""
    out = {
        "assoc": [fam(wide("assoc", n, m, bug, s), lambda n=n, m=m, bug=bug, s=s: assoc(n, bug, s, m),
                      "(a*b)*c against a*(b*c), a of %d bits, b and c of %d%s" % (n, m, ", planted error" if bug else ""))
                  for n, m, bug, s in assoc_],
        "commute": [fam(wide("commute", n, m, bug, s), lambda n=n, m=m, bug=bug, s=s: commute(n, bug, s, m),
                        "array a*b against array b*a, %d by %d bits%s" % (n, m, ", planted error" if bug else ""))
                    for n, m, bug, s in commute_],
    }
    for left, right, swap, n, m, bug, s in arch_:
        name, text = ARCH_NAMES[(left, right, swap)]
        out.setdefault(name, []).append(
            fam(wide(name, n, m, bug, s), lambda l=left, r=right, w=swap, n=n, m=m, bug=bug, s=s: arch(n, m, l, r, w, bug, s),
                "%s, %d by %d bits%s" % (text, n, m, ", planted error" if bug else "")))
    return out


def families(assoc_=(), commute_=(), bmc_=(), counter=(), sched_=(), sorteq_=(), factor_=(), qr_=()):
    """The named families of a set, from the parameters of each formula."""
    out = {
        "assoc": [fam("assoc-%d-%s-s%d" % (n, "bug" if bug else "unsat", s), lambda n=n, bug=bug, s=s: assoc(n, bug, s),
                      "(a*b)*c against a*(b*c), %d bits%s" % (n, ", planted error" if bug else ""))
                  for n, bug, s in assoc_],
        "commute": [fam("commute-%d-%s-s%d" % (n, "bug" if bug else "unsat", s), lambda n=n, bug=bug, s=s: commute(n, bug, s),
                        "a*b against b*a, %d bits%s" % (n, ", planted error" if bug else ""))
                    for n, bug, s in commute_],
        "bmc": [fam("bmc-%d-%d-k%d-b%d-s%d" % (l, g, k, b, s), lambda l=l, i=i, g=g, k=k, b=b, s=s: bmc(l, i, g, k, b, s),
                    "random sequential circuit, %d latches, %d inputs, %d gates, %d steps, %d bad latches" % (l, i, g, k, b))
                for l, i, g, k, b, s in bmc_],
        "counter": [fam("counter-%d-%d-%s" % (n, k, "sat" if k >= v else "unsat"), lambda n=n, k=k, v=v: gen_structured.counter_bmc(n, k, v),
                        "%d-bit counter, value %d in %d steps" % (n, v, k))
                    for n, k, v in counter],
        "sched": [fam("sched-%s-%d-%d-%d-s%d" % (e, j, m, c, s), lambda e=e, j=j, m=m, c=c, d=d, s=s: sched(j, m, c, d, e, s),
                      "%d jobs, %d slots of %d, conflict density %.2f, %s encoding" % (j, m, c, d, e))
                  for e, j, m, c, d, s in sched_],
        "sorteq": [fam("sorteq-%d-%s-s%d" % (n, "bug" if bug else "unsat", s), lambda n=n, bug=bug, s=s: sorteq(n, bug, s),
                       "bubble against odd-even merge sorting network, %d inputs" % n)
                   for n, bug, s in sorteq_],
        "factor": [fam("factor-%d-%s-s%d" % (b, "sat" if sat else "unsat", s), lambda b=b, sat=sat, s=s: factor(b, sat, s),
                       "multiplier for a %d-bit %s" % (b, "semiprime" if sat else "prime"))
                   for b, sat, s in factor_],
        "qr": [fam("qr-%d-%s-s%d" % (b, "sat" if r else "unsat", s), lambda b=b, r=r, s=s: qr(b, r, s),
                   "x*x = a mod a %d-bit prime, a %s residue" % (b, "a" if r else "no"))
               for b, r, s in qr_],
    }
    return {name: items for name, items in out.items() if items}


FAMILIES = families(
    assoc_=[(5, False, 1), (6, False, 2), (7, False, 3), (8, True, 5), (10, True, 6), (12, True, 7)],
    commute_=[(8, False, 1), (9, False, 2), (10, False, 3), (10, True, 4), (12, True, 5)],
    bmc_=[(40, 4, 200, 20, 12, 1), (40, 4, 200, 30, 16, 2), (60, 6, 300, 25, 20, 3),
          (80, 4, 400, 20, 24, 4), (30, 2, 120, 40, 14, 5), (80, 4, 400, 24, 26, 6), (80, 4, 400, 20, 24, 14)],
    counter=[(14, 120, 121), (14, 121, 121), (16, 150, 151)],
    sched_=[("seq", 40, 8, 5, 0.05, 1), ("seq", 16, 5, 3, 0.0, 2), ("seq", 60, 10, 6, 0.08, 3),
            ("sort", 40, 8, 5, 0.05, 4), ("sort", 16, 5, 3, 0.0, 5), ("sort", 60, 10, 6, 0.08, 6)],
    sorteq_=[(16, False, 1), (20, False, 2), (24, False, 3), (32, True, 4), (48, True, 5)],
    factor_=[(30, False, 1), (32, False, 2), (34, False, 3), (36, True, 4), (38, True, 5), (40, True, 6), (42, True, 7)],
    qr_=[(16, True, 1), (18, True, 2), (16, False, 3), (18, False, 4), (19, False, 5)],
)

# Formulas of the same families at other sizes and seeds, for checking settings chosen on the
# main set (docs/industrial.md).
HELD_OUT = families(
    assoc_=[(6, False, 12), (9, True, 13)],
    commute_=[(9, False, 14), (11, True, 15)],
    bmc_=[(80, 4, 400, 22, 24, 34), (60, 6, 300, 28, 20, 31), (40, 4, 200, 25, 14, 32)],
    sched_=[("seq", 15, 7, 2, 0.0, 26), ("sort", 15, 7, 2, 0.0, 27)],
    sorteq_=[(28, False, 28), (40, True, 29)],
    factor_=[(34, False, 17), (32, False, 18), (38, True, 19), (40, True, 20)],
    qr_=[(18, False, 25), (17, False, 24), (17, True, 23)],
)

# More satisfiable formulas: the satisfiable totals of the other sets hang on a few chaotic runs.
MORE_SAT = families(
    assoc_=[(9, True, 61), (10, True, 62), (11, True, 63)],
    commute_=[(9, True, 61), (10, True, 62), (11, True, 63)],
    bmc_=[(60, 6, 300, 26, 20, 71), (80, 4, 400, 23, 24, 72), (50, 4, 250, 30, 18, 73), (70, 5, 350, 25, 22, 74)],
    factor_=[(36, True, 41), (37, True, 42), (38, True, 43), (38, True, 44), (39, True, 45), (40, True, 46), (40, True, 47),
             (41, True, 48)],
    qr_=[(16, True, 51), (17, True, 52), (17, True, 53), (18, True, 54), (18, True, 55), (19, True, 56)],
)

# Formulas at the size of real ones (tens to hundreds of thousands of variables), for
# measuring how -extended scales: bmc, counter, scheduling, and factoring at 38-44 bits.
LARGE = families(
    bmc_=[(150, 6, 750, 30, 20, 81), (200, 8, 1000, 40, 30, 82), (300, 8, 1500, 40, 40, 83),
          (400, 10, 2000, 50, 40, 84), (600, 10, 3000, 50, 60, 85), (800, 12, 4000, 60, 80, 86),
          (200, 8, 1000, 40, 12, 87), (400, 10, 2000, 50, 16, 88), (600, 10, 3000, 50, 20, 89)],
    counter=[(16, 400, 401), (16, 800, 800), (18, 2000, 2000), (20, 4000, 4000), (12, 60, 61), (14, 100, 101)],
    sched_=[("seq", 120, 20, 6, 0.05, 91), ("seq", 240, 30, 8, 0.03, 92), ("sort", 120, 20, 6, 0.05, 93),
            ("sort", 240, 30, 8, 0.03, 94), ("seq", 21, 5, 4, 0.0, 95), ("seq", 400, 40, 10, 0.02, 96)],
    factor_=[(38, True, 101), (40, True, 102), (42, True, 103), (44, True, 104), (44, True, 105)],
)

# Multiplier miters of 5k-14k variables (bench/industrial-miter).
LARGE_MITER = wide_families(
    assoc_=[(128, 3, False, 1), (64, 4, False, 2), (96, 4, True, 3)],
    commute_=[(192, 5, False, 1), (256, 5, False, 2), (128, 6, False, 3), (224, 5, True, 4)],
    arch_=[("array", "tree", False, 192, 5, False, 1), ("array", "tree", False, 256, 5, False, 2),
           ("array", "tree", False, 192, 5, True, 3), ("tree", "tree", True, 192, 5, False, 1),
           ("array", "booth", False, 192, 6, False, 1), ("array", "booth", False, 256, 5, False, 2),
           ("booth", "tree", True, 192, 6, False, 1)],
)

SETS = {"main": (FAMILIES, "industrial"), "held-out": (HELD_OUT, "industrial-held"), "more-sat": (MORE_SAT, "industrial-sat"),
        "large": (LARGE, "industrial-large"), "large-miter": (LARGE_MITER, "industrial-miter")}


def main():
    # --set NAME picks the set (and its default folder); the other arguments are generate()'s.
    name = "main"
    if "--set" in sys.argv:
        at = sys.argv.index("--set")
        if at + 1 >= len(sys.argv) or sys.argv[at + 1] not in SETS:
            sys.exit("--set takes one of: %s" % ", ".join(SETS))
        name = sys.argv[at + 1]
        del sys.argv[at:at + 2]
    fams, folder = SETS[name]
    # The large miters' names differ in their seeds only, so their shuffles take the name's
    # checksum; the other sets keep their files of before.
    seed = (lambda stem: zlib.crc32(stem.encode())) if name == "large-miter" else len
    gen_suite.generate(fams, folder, __doc__, write=lambda cnf, path, comment, stem: cnf.write(path, comment, seed(stem)))


if __name__ == "__main__":
    main()
