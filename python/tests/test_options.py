"""Options per solver through the Python module: set by command-line name, refused when
unknown or out of range, independent between solvers, and the same answers under each.

Run from the source tree: python3 -m unittest discover -s python/tests"""

import os
import random
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

from brivane import Solver  # noqa: E402


class Options(unittest.TestCase):
    def test_values_are_set_and_read_back(self):
        with Solver(options={"chrono": -1, "ccmin-mode": 0, "rnd-init": True, "var-decay": 0.9}) as s:
            self.assertEqual(s.get_option("chrono"), -1)
            self.assertEqual(s.get_option("ccmin-mode"), 0)
            self.assertEqual(s.get_option("rnd-init"), 1)
            self.assertAlmostEqual(s.get_option("var-decay"), 0.9)

    def test_refused_values_raise_and_change_nothing(self):
        cases = [
            ("no-such-option", 1),
            ("chrono", -2),         # below the range
            ("ccmin-mode", 3),      # above the range
            ("ccmin-mode", 1.5),    # an integer option takes integers only
            ("var-decay", 1.0),     # an exclusive bound
            ("rnd-init", 2),        # booleans are 0 or 1
        ]
        with Solver() as s:
            for name, value in cases:
                before = s.get_option(name) if name != "no-such-option" else None
                with self.assertRaises(ValueError, msg=(name, value)):
                    s.set_option(name, value)
                if before is not None:
                    self.assertEqual(s.get_option(name), before, name)
        with self.assertRaises(ValueError):
            Solver(options={"chrono": -5})

    def test_solvers_in_one_process_differ(self):
        a, b = Solver(options={"chrono": 0}), Solver()
        try:
            self.assertEqual(a.get_option("chrono"), 0)
            self.assertEqual(b.get_option("chrono"), 100)
        finally:
            a.close()
            b.close()

    def test_check_only_before_the_first_clause(self):
        with Solver() as s:
            s.set_option("check", 1)
            s.add_clause([1, 2])
            with self.assertRaises(ValueError):
                s.set_option("check", 0)

    def test_same_answers_under_option_settings(self):
        rng = random.Random(7)
        settings = [{}, {"chrono": 0, "confl-to-chrono": -1}, {"chrono": -1}, {"ccmin-mode": 0}, {"phase-saving": 0}]
        for _ in range(30):
            n = rng.randint(8, 40)
            clauses = [[rng.choice((1, -1)) * rng.randint(1, n) for _ in range(3)] for _ in range(int(n * 4.3))]
            assumptions = [rng.choice((1, -1)) * rng.randint(1, n) for _ in range(rng.randint(0, 3))]
            answers = set()
            for opts in settings:
                with Solver(clauses, options=dict(opts, check=1)) as s:
                    r = s.solve(assumptions)
                    answers.add(r)
                    if r:
                        m = set(s.model())
                        self.assertTrue(all(any(x in m for x in c) for c in clauses), opts)
            self.assertEqual(len(answers), 1, (clauses, assumptions))


if __name__ == "__main__":
    unittest.main()
