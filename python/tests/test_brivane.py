"""Tests of the Python module against brute force, its limits and its errors.

Run from the source tree: python3 -m unittest discover -s python/tests
(BRIVANE_LIBRARY may name the shared library to use)."""

import itertools
import os
import random
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import brivane  # noqa: E402
from brivane import BrivaneError, Solver  # noqa: E402


def brute_models(nvars, clauses):
    """Every satisfying assignment, as a tuple of literals for variables 1 .. nvars."""
    for bits in itertools.product((False, True), repeat=nvars):
        if all(any(bits[abs(x) - 1] == (x > 0) for x in c) for c in clauses):
            yield tuple(v if bits[v - 1] else -v for v in range(1, nvars + 1))


def pigeonhole(pigeons, holes):
    var = lambda p, h: p * holes + h + 1  # noqa: E731
    clauses = [[var(p, h) for h in range(holes)] for p in range(pigeons)]
    for h in range(holes):
        for p, q in itertools.combinations(range(pigeons), 2):
            clauses.append([-var(p, h), -var(q, h)])
    return clauses


class Answers(unittest.TestCase):
    def test_signature(self):
        self.assertTrue(Solver.signature().startswith("brivane-"))

    def test_sat_unsat_value_model(self):
        with Solver([[1, 2], [-1, 2], [-2, 3]]) as s:
            self.assertIs(s.solve(), True)
            self.assertIs(s.value(2), True)
            self.assertIs(s.value(-2), False)
            self.assertIs(s.value(3), True)
            self.assertIsNone(s.value(7))  # never mentioned: either value works
            self.assertEqual(s.model()[1:], [2, 3])
            s.add_clause([-3])
            self.assertIs(s.solve(), False)
            self.assertEqual(s.core(), [])

    def test_random_formulas_with_assumptions(self):
        rng = random.Random(5)
        for _ in range(150):
            n = rng.randint(3, 9)
            clauses = [[rng.choice((1, -1)) * rng.randint(1, n) for _ in range(rng.randint(1, 3))]
                       for _ in range(rng.randint(0, 4 * n))]
            with Solver(clauses) as s:
                for _ in range(4):
                    assumed = [rng.choice((1, -1)) * rng.randint(1, n) for _ in range(rng.randint(0, 4))]
                    expected = any(brute_models(n, clauses + [[a] for a in assumed]))
                    answer = s.solve(assumed)
                    self.assertIs(answer, expected)
                    if answer:
                        model = set(s.model())
                        self.assertTrue(all(any(x in model for x in c) for c in clauses))
                        self.assertTrue(all(a in model for a in assumed))
                    else:
                        core = s.core()
                        self.assertTrue(set(core) <= set(assumed))
                        self.assertFalse(any(brute_models(n, clauses + [[a] for a in core])))
                        self.assertIs(s.solve(core), False)

    def test_enumerates_every_solution_with_blocking_clauses(self):
        rng = random.Random(11)
        for _ in range(20):
            n = rng.randint(3, 7)
            clauses = [[rng.choice((1, -1)) * rng.randint(1, n) for _ in range(3)] for _ in range(rng.randint(1, 2 * n))]
            found = set()
            with Solver(clauses) as s:
                s.add_clause([v for v in range(1, n + 1)] + [-v for v in range(1, n + 1)])  # mention all
                while s.solve():
                    m = tuple(s.model()[:n])
                    self.assertNotIn(m, found)
                    found.add(m)
                    s.add_clause([-x for x in m])
            self.assertEqual(found, set(brute_models(n, clauses)))


class Stopping(unittest.TestCase):
    def test_interrupt_from_another_thread(self):
        # The other thread interrupts once the process has spent 0.3 s of CPU time more, which
        # only the running solve spends: a point in the search, not a moment of the clock, so
        # the check does not depend on how busy the machine is.
        with Solver(pigeonhole(11, 10)) as s:
            done = threading.Event()
            fired = []
            start = time.process_time()

            def interrupt_when_running():
                while not done.is_set():
                    if time.process_time() - start >= 0.3:
                        fired.append(True)
                        s.interrupt()
                        return
                    done.wait(0.001)

            watcher = threading.Thread(target=interrupt_when_running)
            watcher.start()
            self.assertIsNone(s.solve())
            done.set()
            watcher.join()
            self.assertEqual(fired, [True], "the solve ended before the interrupt")
            self.assertGreater(s.conflicts, 0)
            # The interrupt stopped that solve only.
            self.assertIs(s.solve([1, -1]), False)
            self.assertEqual(sorted(s.core()), [-1, 1])

    def test_conflict_and_time_limits(self):
        with Solver(pigeonhole(11, 10), conflict_limit=1000) as s:
            self.assertIsNone(s.solve())
            self.assertEqual(s.conflicts, 1000)
            s.set_conflict_limit(None)
            # The time budget is real time from the start of the solve: it ends the solve (a
            # budget that did not would let the formula be refuted, answering False), and not
            # before the budget is spent.
            s.set_time_limit(0.2)
            t0 = time.monotonic()
            self.assertIsNone(s.solve())
            self.assertGreaterEqual(time.monotonic() - t0, 0.2)


class Errors(unittest.TestCase):
    def test_bad_literals_raise_and_add_nothing(self):
        with Solver() as s:
            for bad, error in (([1, 0], ValueError), ([1, "2"], TypeError), ([1.5], TypeError), ([True], TypeError),
                               (5, TypeError), ([2**30], ValueError), ([-(2**31)], ValueError), ([None], TypeError)):
                with self.subTest(clause=bad):
                    with self.assertRaises(error):
                        s.add_clause(bad)
            self.assertEqual(s.nvars, 0)
            self.assertIs(s.solve([-1]), True)
            with self.assertRaises(ValueError):
                s.solve([0])
            with self.assertRaises(TypeError):
                s.solve(["x"])
            with self.assertRaises(ValueError):
                s.value(0)

    def test_calls_in_the_wrong_state(self):
        with Solver([[1]]) as s:
            with self.assertRaises(BrivaneError):
                s.value(1)
            self.assertIs(s.solve(), True)
            with self.assertRaises(BrivaneError):
                s.core()
            s.add_clause([2])
            with self.assertRaises(BrivaneError):
                s.model()  # the formula changed since
            self.assertIs(s.solve([-1]), False)
            with self.assertRaises(BrivaneError):
                s.value(1)
        with self.assertRaises(BrivaneError):
            s.solve()  # closed by the with block
        with self.assertRaises(ValueError):
            Solver(conflict_limit=-3)
        with self.assertRaises(ValueError):
            Solver(time_limit=0)

    def test_library_variable_must_name_a_file(self):
        old = os.environ.get("BRIVANE_LIBRARY")
        os.environ["BRIVANE_LIBRARY"] = "/nonexistent/libbrivane.so"
        try:
            with self.assertRaises(BrivaneError):
                brivane.library_path()
        finally:
            if old is None:
                del os.environ["BRIVANE_LIBRARY"]
            else:
                os.environ["BRIVANE_LIBRARY"] = old


class Freezing(unittest.TestCase):
    def test_sessions_with_simplification_and_freezes(self):
        # Chains of equivalences and random clauses: preprocessing removes most variables;
        # freezes, melts, assumptions and clauses over them come between the solves.
        rng = random.Random(11)
        for session in range(40):
            n = rng.randint(6, 10)
            clauses = [[rng.choice((1, -1)) * v for v in rng.sample(range(1, n + 1), 3)] for _ in range(n)]
            for v in range(1, n - 1, 2):
                clauses += [[-v, v + 1], [v, -(v + 1)]]
            with Solver(clauses, options={"preprocess": 1, "inprocess": 1, "inprocess-int": 1}) as s:
                frozen = []
                for _ in range(6):
                    if rng.random() < 0.4:
                        v = rng.randint(1, n)
                        s.freeze(rng.choice((v, -v)))
                        frozen.append(v)
                    if frozen and rng.random() < 0.3:
                        s.melt(frozen.pop(rng.randrange(len(frozen))))
                    assumed = [rng.choice((1, -1)) * rng.randint(1, n) for _ in range(rng.randint(0, 3))]
                    units = [[a] for a in assumed]
                    expected = next(brute_models(n, clauses + units), None) is not None
                    got = s.solve(assumed)
                    self.assertIs(got, expected, (session, clauses, assumed))
                    if got:
                        m = set(s.model())
                        self.assertTrue(all(any(x in m for x in c) for c in clauses + units))
                    else:
                        core = s.core()
                        self.assertTrue(set(core) <= set(assumed))
                        self.assertIsNone(next(brute_models(n, clauses + [[a] for a in core]), None))
                    c = [rng.choice((1, -1)) * v for v in rng.sample(range(1, n + 1), 2)]
                    clauses.append(c)
                    s.add_clause(c)

    def test_freeze_creates_the_variable_and_checks_the_literal(self):
        with Solver() as s:
            s.freeze(-7)
            self.assertEqual(s.nvars, 7)
            s.melt(9)  # never mentioned, never frozen: nothing happens
            s.melt(7)
            s.melt(7)  # more melts than freezes are ignored
            self.assertEqual(s.nvars, 7)
            for bad, error in ((0, ValueError), (True, TypeError), (1.5, TypeError), (2**30, ValueError)):
                with self.assertRaises(error):
                    s.freeze(bad)
                with self.assertRaises(error):
                    s.melt(bad)
            self.assertIs(s.solve([7]), True)


if __name__ == "__main__":
    unittest.main()
