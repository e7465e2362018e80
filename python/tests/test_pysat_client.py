"""The PySAT-style client (pysat_client.py) against brute force: model counts, MaxSAT optima
and backbones of small random formulas. It also runs as a program, as its users would run it.

Run from the source tree: python3 -m unittest discover -s python/tests"""

import itertools
import os
import random
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, HERE)

import pysat_client  # noqa: E402


def assignments(n):
    for bits in itertools.product((False, True), repeat=n):
        yield {v if bits[v - 1] else -v for v in range(1, n + 1)}


def satisfied(clauses, values):
    return all(any(x in values for x in c) for c in clauses)


def random_cnf(rng, n, m, width=3):
    return [[rng.choice((1, -1)) * v for v in rng.sample(range(1, n + 1), rng.randint(1, min(width, n)))] for _ in range(m)]


class Client(unittest.TestCase):
    def test_model_counts(self):
        rng = random.Random(3)
        for _ in range(60):
            n = rng.randint(1, 8)
            clauses = random_cnf(rng, n, rng.randint(0, 3 * n)) + [[n, -n]]  # every variable 1..n
            assumed = [rng.choice((1, -1)) * rng.randint(1, n) for _ in range(rng.randint(0, 2))]
            expected = sum(1 for a in assignments(n) if satisfied(clauses, a) and all(x in a for x in assumed))
            self.assertEqual(pysat_client.count_models(clauses, assumed), expected, (clauses, assumed))

    def test_maxsat_optimum(self):
        rng = random.Random(5)
        seen_costs = set()
        for _ in range(50):
            n = rng.randint(2, 7)
            hard = random_cnf(rng, n, rng.randint(0, 2 * n))
            soft = random_cnf(rng, n, rng.randint(1, 8), width=2)
            costs = [sum(1 for c in soft if not any(x in a for x in c)) for a in assignments(n) if satisfied(hard, a)]
            cost, model = pysat_client.maxsat(hard, soft)
            if not costs:
                self.assertIsNone(cost)
                continue
            self.assertEqual(cost, min(costs), (hard, soft))
            values = set(model)
            self.assertTrue(satisfied(hard, values))
            self.assertEqual(sum(1 for c in soft if not any(x in values for x in c)), cost)
            seen_costs.add(cost)
        self.assertGreater(len(seen_costs), 2)

    def test_backbones(self):
        rng = random.Random(9)
        sizes = []
        for _ in range(60):
            n = rng.randint(2, 9)
            clauses = random_cnf(rng, n, rng.randint(n, 4 * n)) + [[n, -n]]
            models = [a for a in assignments(n) if satisfied(clauses, a)]
            got = pysat_client.backbone(clauses)
            if not models:
                self.assertIsNone(got)
                continue
            expected = sorted(set.intersection(*models), key=abs)
            self.assertEqual(got, expected, clauses)
            sizes.append(len(got))
        self.assertTrue(any(sizes) and not all(sizes))

    def test_propagation(self):
        at_most_one = [[-a, -b] for a in range(1, 6) for b in range(a + 1, 6)]
        self.assertEqual(pysat_client.implied_by(at_most_one, [1]), (True, [1, -2, -3, -4, -5]))
        self.assertEqual(pysat_client.implied_by(at_most_one + [[2]], [1]), (False, []))

    def test_runs_as_a_program(self):
        env = dict(os.environ, PYTHONPATH=os.path.join(HERE, ".."))
        out = subprocess.run([sys.executable, os.path.join(HERE, "pysat_client.py")], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True, timeout=120)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertIn("at most one of 5: 6 models", out.stdout)
        self.assertIn("maxsat cost: 1 ", out.stdout)
        self.assertIn("backbone: [2, -4]", out.stdout)


if __name__ == "__main__":
    unittest.main()
