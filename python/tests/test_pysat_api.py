"""The PySAT-style methods of the Python module at their edges: answers of None where there is
nothing to give, cores, budgets, interrupts, propagation, phases, counts, callbacks, reading
files in every compressed form, and the NUL byte in option names.

Run from the source tree: python3 -m unittest discover -s python/tests"""

import bz2
import gzip
import io
import itertools
import os
import pydoc
import random
import shutil
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

from brivane import BrivaneError, Solver  # noqa: E402

try:
    import lzma
except ImportError:  # an interpreter built without it
    lzma = None


def pigeonhole(pigeons, holes):
    var = lambda p, h: p * holes + h + 1  # noqa: E731
    clauses = [[var(p, h) for h in range(holes)] for p in range(pigeons)]
    for h in range(holes):
        for p, q in itertools.combinations(range(pigeons), 2):
            clauses.append([-var(p, h), -var(q, h)])
    return clauses


def satisfiable(n, clauses):
    return any(all(any(bits[abs(x) - 1] == (x > 0) for x in c) for c in clauses)
               for bits in itertools.product((False, True), repeat=n))


class Answers(unittest.TestCase):
    def test_no_model_no_core_before_or_after_the_wrong_answer(self):
        with Solver(bootstrap_with=[[1, 2], [-1, 2]]) as s:
            self.assertIsNone(s.get_status())
            self.assertIsNone(s.get_model())
            self.assertIsNone(s.get_core())
            self.assertIs(s.solve(), True)
            self.assertIs(s.get_status(), True)
            self.assertIsNone(s.get_core())
            model = s.get_model()
            self.assertEqual(model[1], 2)
            # The model of the last solve stays after a clause comes, until the next solve.
            s.add_clause([3, -2])
            self.assertEqual(s.get_model(), model)
            self.assertIs(s.solve(assumptions=[-3]), False)
            self.assertIsNone(s.get_model())
            self.assertEqual(s.get_core(), [-3])
            s.add_clause([-2])
            self.assertEqual(s.get_core(), [-3])
            self.assertIs(s.solve(), False)
            self.assertEqual(s.get_core(), [])  # unsatisfiable without assumptions

    def test_core_in_the_order_of_the_final_conflict(self):
        with Solver(bootstrap_with=[[-1, 2], [-2, 3], [-3, 4]]) as s:
            self.assertIs(s.solve(assumptions=[1, 2, 3, -4]), False)
            self.assertEqual(s.get_core(), [-4, 1])  # 2 and 3 take no part

    def test_cores_under_assumptions_against_brute_force(self):
        rng = random.Random(21)
        seen = 0
        for _ in range(80):
            n = rng.randint(3, 8)
            clauses = [[rng.choice((1, -1)) * rng.randint(1, n) for _ in range(3)] for _ in range(rng.randint(n, 4 * n))]
            assumed = [rng.choice((1, -1)) * rng.randint(1, n) for _ in range(rng.randint(1, 4))]
            with Solver(bootstrap_with=clauses) as s:
                answer = s.solve(assumptions=assumed)
                self.assertIs(answer, satisfiable(n, clauses + [[a] for a in assumed]))
                if answer:
                    continue
                core = s.get_core()
                self.assertTrue(set(core) <= set(assumed))
                self.assertFalse(satisfiable(n, clauses + [[a] for a in core]))
                seen += len(core) > 0
        self.assertGreater(seen, 10)

    def test_model_enumeration_blocks_and_ends(self):
        with Solver(bootstrap_with=[[1, 2, 3]]) as s:
            models = list(s.enum_models(assumptions=[-1]))
            self.assertEqual(sorted(map(tuple, models)), [(-1, -2, 3), (-1, 2, -3), (-1, 2, 3)])
            self.assertIs(s.get_status(), False)
            self.assertEqual(len(list(s.enum_models())), 4)  # the ones with 1 true
            self.assertEqual(list(s.enum_models()), [])
        with Solver() as s:
            self.assertEqual(list(s.enum_models()), [[]])  # the empty formula: one empty model

    def test_counts(self):
        with Solver(bootstrap_with=[[-1, 2], [-2, 3], [-3, 4]]) as s:
            self.assertEqual(s.nof_vars(), 4)
            self.assertEqual(s.nof_clauses(), 3)
            s.append_formula([[5], [1, 6]])
            self.assertEqual((s.nof_vars(), s.nof_clauses()), (6, 5))
            s.solve(assumptions=[-9])
            self.assertEqual(s.nof_vars(), 9)
            stats = s.accum_stats()
            self.assertEqual(sorted(stats), ["conflicts", "decisions", "propagations", "restarts"])
            self.assertGreater(stats["propagations"], 0)
        with Solver(bootstrap_with=pigeonhole(6, 5)) as s:
            s.solve()
            first = s.accum_stats()
            s.solve(assumptions=[1])
            second = s.accum_stats()
            self.assertGreater(first["conflicts"], 0)
            self.assertEqual(first["conflicts"], s.conflicts - (second["conflicts"] - first["conflicts"]))
            self.assertTrue(all(second[k] >= first[k] for k in first))

    def test_add_clause_answers_when_asked(self):
        with Solver() as s:
            self.assertIsNone(s.add_clause([1, 2]))
            self.assertIs(s.add_clause([-1], no_return=False), True)
            self.assertIs(s.add_clause([-2], no_return=False), False)
            self.assertIs(s.append_formula([[3]], no_return=False), False)

    def test_formula_objects_and_names(self):
        class Cnf:
            clauses = [[1], [-1, 2]]

        with Solver(name="brivane", bootstrap_with=Cnf()) as s:
            self.assertIs(s.solve(), True)
            self.assertEqual(s.get_model(), [1, 2])
        with Solver("brivane", [[1, 2], [-1]], True) as s:  # name, bootstrap_with, use_timer
            self.assertIs(s.solve(), True)
            self.assertEqual(s.get_model(), [-1, 2])
            self.assertGreaterEqual(s.time(), 0.0)
            self.assertGreaterEqual(s.time_accum(), s.time())
        with self.assertRaises(NotImplementedError):
            Solver(with_proof=True)
        s = Solver(bootstrap_with=[[1]])
        self.assertIs(s.solve(), True)
        s.delete()
        # Once closed, the answers are gone and every other call raises.
        self.assertEqual((s.get_status(), s.get_model(), s.get_core()), (None, None, None))
        with self.assertRaises(BrivaneError):
            s.solve()
        with self.assertRaises(BrivaneError):
            s.nof_vars()


class Stopping(unittest.TestCase):
    def test_budgets_bind_solve_limited_only(self):
        with Solver(bootstrap_with=pigeonhole(10, 9)) as s:
            s.conf_budget(300)
            self.assertIsNone(s.solve_limited())
            self.assertEqual(s.accum_stats()["conflicts"], 300)
            self.assertIsNone(s.get_model())
            self.assertIsNone(s.get_core())
            self.assertIsNone(s.get_status())
            self.assertIsNone(s.solve_limited())  # each call gets the budget
            self.assertEqual(s.accum_stats()["conflicts"], 600)
            s.conf_budget(0)  # none
            s.prop_budget(20000)
            before = s.accum_stats()["propagations"]
            self.assertIsNone(s.solve_limited(assumptions=[1]))
            spent = s.accum_stats()["propagations"] - before
            self.assertTrue(20000 <= spent < 40000, spent)
            s.prop_budget(-1)
        # solve() is not bound by the budgets: it refutes a formula the budget stops.
        with Solver(bootstrap_with=pigeonhole(6, 5)) as s:
            s.conf_budget(5)
            self.assertIsNone(s.solve_limited())
            self.assertIs(s.solve(), False)
            self.assertIs(s.solve_limited(), False)  # answered at once now

    def test_interrupt_from_another_thread(self):
        # The interrupt comes once the solve has spent 0.3 s of the process's CPU time: a
        # point in the search, not a moment of the clock, however busy the machine is.
        with Solver(bootstrap_with=pigeonhole(11, 10)) as s:
            done = threading.Event()
            start = time.process_time()

            def interrupt_when_running():
                while not done.is_set():
                    if time.process_time() - start >= 0.3:
                        s.interrupt()
                        return
                    done.wait(0.001)

            watcher = threading.Thread(target=interrupt_when_running)
            watcher.start()
            self.assertIsNone(s.solve_limited(expect_interrupt=True))
            done.set()
            watcher.join()
            s.clear_interrupt()
            self.assertIs(s.solve_limited(assumptions=[1, -1]), False)

    def test_withdrawn_interrupt_stops_nothing(self):
        with Solver(bootstrap_with=pigeonhole(5, 4)) as s:
            s.interrupt()
            self.assertIsNone(s.solve())
            s.interrupt()
            s.clear_interrupt()
            self.assertIs(s.solve(), False)

    def test_terminate_callback(self):
        polls = []
        with Solver(bootstrap_with=pigeonhole(11, 10)) as s:
            s.set_terminate(lambda: polls.append(1) or len(polls) >= 500)
            self.assertIsNone(s.solve())
            self.assertEqual(len(polls), 500)
            s.set_terminate(None)
            self.assertIs(s.solve(assumptions=[1, -1]), False)
            self.assertEqual(len(polls), 500)

            def broken():
                raise KeyError("from the callback")

            s.set_terminate(broken)
            with self.assertRaises(KeyError):
                s.solve()
            self.assertIsNone(s.get_status())

    def test_learn_callback(self):
        rng = random.Random(4)
        learnt = []
        for _ in range(20):
            n = 12
            clauses = [[rng.choice((1, -1)) * v for v in rng.sample(range(1, n + 1), 3)] for _ in range(52)]
            got = []
            with Solver(bootstrap_with=clauses) as s:
                s.set_learn(got.append, 3)
                s.solve()
            for c in got:
                self.assertLessEqual(len(c), 3)
                self.assertFalse(satisfiable(n, clauses + [[-x] for x in c]), c)  # implied
            learnt += got
        self.assertGreater(len(learnt), 20)
        with Solver(bootstrap_with=pigeonhole(8, 7)) as s:
            def broken(clause):
                raise ValueError("from the callback")

            s.set_learn(broken, 10)
            with self.assertRaises(ValueError):
                s.solve()


class Propagation(unittest.TestCase):
    def test_propagate(self):
        at_most_one = [[-a, -b] for a in range(1, 6) for b in range(a + 1, 6)]
        with Solver(bootstrap_with=at_most_one) as s:
            self.assertEqual(s.propagate(assumptions=[1]), (True, [1, -2, -3, -4, -5]))
            self.assertEqual(s.propagate(), (True, []))
            status, lits = s.propagate(assumptions=[1, 2])
            self.assertIs(status, False)
            self.assertEqual(lits[0], 1)
            s.add_clause([2])
            self.assertEqual(s.propagate(assumptions=[1]), (False, []))
            self.assertEqual(s.propagate(assumptions=[3, 2]), (False, []))
            self.assertIsNone(s.get_status())  # no solve came
            self.assertIs(s.solve(), True)
            self.assertEqual(s.propagate(assumptions=[7]), (True, [7]))  # a new variable
            self.assertEqual(s.get_model()[1], 2)  # the model stays

    def test_phases_steer_to_a_chosen_model(self):
        rng = random.Random(8)
        n = 60
        hidden = [v if rng.random() < 0.5 else -v for v in range(1, n + 1)]
        clauses = []
        while len(clauses) < 200:
            c = [rng.choice((1, -1)) * v for v in rng.sample(range(1, n + 1), 3)]
            if any(x in hidden for x in c):
                clauses.append(c)
        with Solver(bootstrap_with=clauses) as s:
            s.set_phases(literals=hidden)
            self.assertIs(s.solve(), True)
            self.assertEqual(s.get_model(), hidden)
            self.assertEqual(s.accum_stats()["conflicts"], 0)
            s.set_phases([-hidden[0]])
            s.add_clause([-hidden[0]] + hidden[1:3])
            self.assertIs(s.solve(), True)
            self.assertEqual(s.get_model()[0], -hidden[0])


class Files(unittest.TestCase):
    TEXT = b"c a comment\np cnf 4 4\n1 2 0\n-1 2 0\n-2 3 4 0\n-3 0\n"

    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def write(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_every_form(self):
        forms = [("plain", self.TEXT), ("gz", gzip.compress(self.TEXT)), ("bz2", bz2.compress(self.TEXT))]
        if lzma is not None:
            forms += [("xz", lzma.compress(self.TEXT)), ("lzma", lzma.compress(self.TEXT, format=lzma.FORMAT_ALONE))]
        read = []
        for suffix, data in forms:
            # The name says nothing: the leading bytes tell the format.
            path = self.write("formula-%s.txt" % suffix, data)
            try:
                s = Solver.from_file(path, options={"chrono": -1})
            except OSError as e:
                # A library built without liblzma or libbz2 names the format it lacks.
                self.assertIn(suffix, ("bz2", "xz", "lzma"))
                self.assertIn("format this build", str(e))
                continue
            with s:
                self.assertEqual(s.get_option("chrono"), -1)
                self.assertEqual(s.nof_vars(), 4)
                self.assertEqual(s.nof_clauses(), 4)
                self.assertIs(s.solve(), True)
                self.assertEqual(s.get_model(), [-1, 2, -3, 4])
                self.assertIs(s.solve(assumptions=[-4]), False)
            read.append(suffix)
        self.assertIn("gz", read)

    def test_errors(self):
        with self.assertRaises(FileNotFoundError):
            Solver.from_file(os.path.join(self.dir, "missing.cnf"))
        with self.assertRaises(OSError):
            Solver.from_file(self.dir)
        with self.assertRaises(OSError):
            Solver.from_file(self.write("cut.gz", gzip.compress(self.TEXT)[:-12]))
        with self.assertRaises(ValueError):
            Solver.from_file(self.write("bad.cnf", b"p cnf 2 1\n1 x 0\n"))
        with self.assertRaises(ValueError):
            Solver.from_file(self.dir + "\0x")


class Interface(unittest.TestCase):
    def test_option_names_with_a_nul_are_refused(self):
        with Solver() as s:
            before = s.get_option("chrono")
            for name in ("chrono\0x", "\0", "chrono\0"):
                with self.assertRaises(ValueError):
                    s.set_option(name, 1)
                with self.assertRaises(ValueError):
                    s.get_option(name)
            self.assertEqual(s.get_option("chrono"), before)

    def test_help_documents_every_method(self):
        text = pydoc.render_doc(Solver, renderer=pydoc.plaintext)
        for name in ("add_clause", "append_formula", "solve", "solve_limited", "conf_budget", "prop_budget",
                     "interrupt", "get_model", "get_core", "get_status", "enum_models", "propagate",
                     "set_phases", "nof_vars", "nof_clauses", "accum_stats", "from_file", "set_learn",
                     "set_terminate"):
            method = getattr(Solver, name)
            self.assertTrue(method.__doc__ and len(method.__doc__) > 30, name)
            self.assertIn(name + "(", text)
            self.assertTrue(method.__annotations__, name)


if __name__ == "__main__":
    unittest.main()
