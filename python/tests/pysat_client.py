"""A small client of the PySAT solver interface, written against that interface only: the one
line that names the solver class is all that differs from a program over PySAT itself.

    counting models by enumeration, MaxSAT by lowering a bound, and a backbone finder.

Run alone it solves a few small formulas and prints what it finds; test_pysat_client.py
checks its answers against brute force."""

import sys

from brivane import Solver  # a PySAT program has: from pysat.solvers import Solver


def count_models(clauses, assumptions=()):
    """The number of models over the variables 1 .. the largest one mentioned, by
    enumeration."""
    with Solver(bootstrap_with=clauses) as s:
        return sum(1 for _ in s.enum_models(assumptions=list(assumptions)))


def _counter(s, lits, top):
    """A sequential counter over lits: clauses making out[j] true whenever at least j + 1 of
    lits are true. Returns out and the largest variable used."""
    prev = []
    for i, x in enumerate(lits):
        cur = list(range(top + 1, top + i + 2))
        top += i + 1
        s.add_clause([-x, cur[0]])
        for j, p in enumerate(prev):
            s.add_clause([-p, cur[j]])
            s.add_clause([-x, -p, cur[j + 1]])
        prev = cur
    return prev, top


def maxsat(hard, soft):
    """Minimum number of soft clauses a model of the hard ones must falsify, and such a
    model, by lowering a bound: each soft clause gets a relaxation variable, and a counter
    over those is bounded through an assumption. (None, None) when the hard clauses have no
    model."""
    top = original = max([abs(x) for c in list(hard) + list(soft) for x in c] + [0])
    with Solver(bootstrap_with=hard) as s:
        relax = []
        for c in soft:
            top += 1
            relax.append(top)
            s.add_clause(list(c) + [top])
        out, top = _counter(s, relax, top)
        s.conf_budget(100000)
        if s.solve_limited() is not True:
            return None, None
        best = None
        while True:
            model = s.get_model()
            values = set(model)
            cost = sum(1 for c in soft if not any(x in values for x in c))
            best = (cost, model[:original])
            if cost == 0:
                break
            bound = [-out[cost - 1]]  # fewer than cost relaxations true
            if not s.solve(assumptions=bound):
                assert s.get_status() is False
                assert s.get_model() is None
                assert s.get_core() == bound, s.get_core()
                break
        return best[0], best[1]


def backbone(clauses):
    """The literals true in every model (None when there is none), by testing the negation
    of each candidate under an assumption; the phases push the search away from the
    candidates so that each model rules out as many as it can."""
    with Solver(bootstrap_with=clauses) as s:
        if not s.solve():
            return None
        candidates = set(s.get_model())
        found = set()
        while candidates:
            lit = candidates.pop()
            s.set_phases([-x for x in candidates])
            if s.solve(assumptions=[-lit]):
                candidates &= set(s.get_model())
            else:
                assert s.get_core() in ([-lit], [])
                found.add(lit)
                s.add_clause([lit])
                status, implied = s.propagate(assumptions=[])
                assert status is True and implied == []
        return sorted(found, key=abs)


def implied_by(clauses, assumptions):
    """The literals unit propagation derives from the assumptions (status, literals)."""
    with Solver(bootstrap_with=clauses) as s:
        return s.propagate(assumptions=assumptions)


def main():
    at_most_one = [[-a, -b] for a in range(1, 6) for b in range(a + 1, 6)]
    print("at most one of 5:", count_models(at_most_one), "models")
    print("propagate [1]:", implied_by(at_most_one, [1]))
    cost, model = maxsat([[1, 2, 3]], [[-1], [-2], [-3], [1, 2]])
    print("maxsat cost:", cost, "model:", model)
    print("backbone:", backbone([[1, 2], [-1, 2], [2, 3, 4], [-4, 5], [-5, -4]]))
    with Solver(bootstrap_with=at_most_one) as s:
        s.solve()
        print("vars", s.nof_vars(), "clauses", s.nof_clauses(), "stats", s.accum_stats())
    return 0


if __name__ == "__main__":
    sys.exit(main())
