"""Brivane, the CDCL SAT solver, from Python.

A thin layer over the shared library's C interface through ctypes (standard library only).
Literals are non-zero integers: variable v is v, its negation -v.

    from brivane import Solver
    with Solver() as s:
        s.add_clause([1, 2])
        s.add_clause([-1])
        s.solve()            # True
        s.value(2)           # True
        s.solve([-2])        # False
        s.core()             # [-2]

The Solver also answers to the method names of PySAT's Solver class (add_clause,
append_formula, solve, solve_limited, conf_budget, prop_budget, interrupt, get_model,
get_core, get_status, enum_models, propagate, set_phases, nof_vars, nof_clauses,
accum_stats, bootstrap_with=..., use as a context manager), with the semantics of that
interface, so that code written for it runs with `from brivane import Solver`:

    with Solver(bootstrap_with=[[-1, 2], [-2, 3]]) as s:
        s.propagate(assumptions=[1])     # (True, [1, 2, 3])
        s.solve(assumptions=[-3])        # True
        s.get_model()                    # [-1, -2, -3]

The library is looked up in this order: the file or directory named by the environment
variable BRIVANE_LIBRARY; the library beside this module; the library directory of an
installation (this module installed in <prefix>/lib/pythonX.Y/site-packages/brivane or
dist-packages); the build directories of a source tree (build/release, build/test, ...); and
last the dynamic loader's own search for the soname libbrivane.so.1 (the system's library
directories, LD_LIBRARY_PATH).
"""

import ctypes
import errno
import glob
import os
import numbers
import time
from typing import Callable, Dict, Iterable, Iterator, List, Optional, Sequence, Tuple, Union

__all__ = ["Solver", "BrivaneError", "library_path"]

# The versioned name is what a run-time package installs; the unversioned one comes with the
# development files only.
_SONAME = "libbrivane.so.1"
_NAMES = (_SONAME, "libbrivane.so")


class BrivaneError(Exception):
    """The library cannot be found or loaded, or a call came in the wrong state."""


def _in_dir(directory):
    for name in _NAMES:
        yield os.path.join(directory, name)


def _candidates():
    here = os.path.dirname(os.path.abspath(__file__))
    yield from _in_dir(here)
    # Installed: <prefix>/lib/pythonX.Y/site-packages/brivane, the library in <prefix>/lib
    # (or <prefix>/lib64).
    libdir = os.path.normpath(os.path.join(here, "..", "..", ".."))
    yield from _in_dir(libdir)
    yield from _in_dir(os.path.join(os.path.dirname(libdir), "lib64"))
    root = os.path.normpath(os.path.join(here, "..", ".."))
    for flavour in ("release", "test"):
        yield from _in_dir(os.path.join(root, "build", flavour))
    for path in sorted(glob.glob(os.path.join(root, "build", "*", _SONAME))):
        yield path


def library_path():
    """The path of the shared library this module would load, or its soname when only the
    dynamic loader's search can find it."""
    env = os.environ.get("BRIVANE_LIBRARY")
    if env:
        path = env
        if os.path.isdir(env):
            path = next((p for p in _in_dir(env) if os.path.isfile(p)), os.path.join(env, _SONAME))
        if not os.path.isfile(path):
            raise BrivaneError("BRIVANE_LIBRARY points to %r, which is not a library file" % env)
        return path
    for path in _candidates():
        if os.path.isfile(path):
            return path
    return _SONAME


_lib = None

# The callbacks of the C interface: terminate(data) and learn(data, clause).
_TERMINATE = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)
_LEARN = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.POINTER(ctypes.c_int32))


def _library():
    global _lib
    if _lib is None:
        path = library_path()
        try:
            lib = ctypes.CDLL(path, use_errno=True)
        except OSError as e:
            hint = ": build it with CMake, install it, or set BRIVANE_LIBRARY" if path == _SONAME else ""
            raise BrivaneError("cannot load %s: %s%s" % (path, e, hint)) from None
        vp, i32, i64 = ctypes.c_void_p, ctypes.c_int32, ctypes.c_int64
        pi32 = ctypes.POINTER(i32)
        for name, res, args in (
            ("ipasir_signature", ctypes.c_char_p, []),
            ("ipasir_init", vp, []),
            ("ipasir_release", None, [vp]),
            ("ipasir_add", None, [vp, i32]),
            ("ipasir_assume", None, [vp, i32]),
            ("ipasir_solve", ctypes.c_int, [vp]),
            ("ipasir_val", i32, [vp, i32]),
            ("ipasir_failed", ctypes.c_int, [vp, i32]),
            ("brivane_interrupt", None, [vp]),
            ("brivane_set_conflict_limit", None, [vp, ctypes.c_int64]),
            ("brivane_set_time_limit", None, [vp, ctypes.c_double]),
            ("brivane_set_verbosity", None, [vp, ctypes.c_int]),
            ("brivane_vars", i32, [vp]),
            ("brivane_conflicts", ctypes.c_int64, [vp]),
            ("brivane_set_option", ctypes.c_int, [vp, ctypes.c_char_p, ctypes.c_double]),
            ("brivane_get_option", ctypes.c_int, [vp, ctypes.c_char_p, ctypes.POINTER(ctypes.c_double)]),
            ("brivane_freeze", None, [vp, i32]),
            ("brivane_melt", None, [vp, i32]),
            ("ipasir_set_terminate", None, [vp, vp, _TERMINATE]),
            ("ipasir_set_learn", None, [vp, vp, ctypes.c_int, _LEARN]),
            ("brivane_clear_interrupt", None, [vp]),
            ("brivane_set_propagation_limit", None, [vp, i64]),
            ("brivane_statistic", i64, [vp, ctypes.c_char_p]),
            ("brivane_propagate", ctypes.c_int, [vp, pi32, i32, pi32, i32, pi32]),
            ("brivane_phase", None, [vp, i32]),
            ("brivane_unphase", None, [vp, i32]),
            ("brivane_model", i32, [vp, pi32, i32]),
            ("brivane_core", i32, [vp, pi32, i32]),
            ("brivane_read_dimacs", ctypes.c_int, [vp, ctypes.c_char_p]),
        ):
            f = getattr(lib, name)
            f.restype = res
            f.argtypes = args
        _lib = lib
    return _lib


_MAX_VAR = 2**30 - 1  # the library codes a literal as 2 * variable + sign in an int


def _literal(x):
    """x as a checked literal; bool is refused (True would silently mean variable 1)."""
    if isinstance(x, bool) or not isinstance(x, numbers.Integral):
        raise TypeError("a literal must be an int, not %s" % type(x).__name__)
    x = int(x)
    if x == 0:
        raise ValueError("0 is not a literal")
    if abs(x) > _MAX_VAR:
        raise ValueError("literal %d is out of range (at most %d in absolute value)" % (x, _MAX_VAR))
    return x


def _literals(iterable, what) -> List[int]:
    try:
        items = list(iterable)
    except TypeError:
        raise TypeError("%s must be an iterable of ints" % what) from None
    return [_literal(x) for x in items]


_Clause = Iterable[int]
# The counts accum_stats reports, by the names of the PySAT interface.
_STATISTICS = ("restarts", "conflicts", "decisions", "propagations")


def _name_bytes(name, what):
    """name (a str) as the C string the library reads; a NUL byte would end it early, so that
    "chrono\\0x" would name "chrono": refused."""
    if not isinstance(name, str):
        raise TypeError("%s must be a str, not %s" % (what, type(name).__name__))
    if "\0" in name:
        raise ValueError("%s %r holds a NUL character" % (what, name))
    return name.encode()


def _clauses_of(formula):
    """The clauses of a formula: an iterable of clauses, or an object with a `clauses`
    attribute (a CNF object of PySAT's formula module, say)."""
    clauses = getattr(formula, "clauses", formula)
    if isinstance(clauses, (str, bytes)):
        raise TypeError("a formula must be an iterable of clauses, not %s" % type(formula).__name__)
    return clauses


def _budget(value, what):
    """A budget of the PySAT interface: a positive int, or 0 / a negative number for none."""
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError("%s must be an int, not %s" % (what, type(value).__name__))
    return int(value) if value > 0 else None


# brivane_read_dimacs's failures, by its status.
_READ_ERRORS = {
    2: "cannot be read (a directory, or truncated or corrupt compressed data)",
    3: "is not a DIMACS CNF formula (syntax error)",
    4: "is compressed in a format this build of the library cannot read",
}


class Solver:
    """An incremental SAT solver. Clauses are permanent; assumptions hold for one solve.

    Solver(clauses=(), conflict_limit=None, time_limit=None, verbosity=0, options=None,
           *, bootstrap_with=None, use_timer=False, name=None)

    clauses and bootstrap_with (PySAT's name) are the initial clauses: an iterable of clauses,
    each an iterable of non-zero ints, or an object with a `clauses` attribute.
    conflict_limit and time_limit (seconds) bound every later solve; a solve that reaches one
    answers None, like an interrupted one. options maps option names of the command line
    (without the dash, e.g. {"chrono": -1, "ccmin-mode": 0}) to values, booleans as True/False
    or 0/1; see set_option. verbosity 1 or 2 prints the search on standard output. use_timer
    makes time() and time_accum() measure the CPU time of the solves. name, and PySAT's
    incr and warm_start, are accepted and ignored (there is one solver, always incremental);
    a str as the first argument is taken as such a name, as in Solver("brivane").

    Use it as a context manager (`with Solver(...) as s:`), or call close() (or delete()).

    Two families of methods work on the same solver:
      - the PySAT interface: add_clause, append_formula, solve, solve_limited, conf_budget,
        prop_budget, interrupt, clear_interrupt, get_status, get_model, get_core,
        enum_models, propagate, set_phases, nof_vars, nof_clauses, accum_stats, time,
        time_accum, supports_atmost, delete. get_model and get_core answer None rather
        than raise.
      - the module's own: model, value, core (which raise BrivaneError in the wrong state),
        set_option, get_option, set_conflict_limit, set_time_limit, freeze, melt,
        set_terminate, set_learn, and Solver.from_file for a DIMACS file.
    """

    def __init__(self, clauses: Union[Iterable[_Clause], str] = (), conflict_limit: Optional[int] = None,
                 time_limit: Optional[float] = None, verbosity: int = 0, options: Optional[Dict[str, float]] = None,
                 *, bootstrap_with: Optional[Iterable[_Clause]] = None, use_timer: bool = False,
                 name: Optional[str] = None, incr: bool = False, warm_start: bool = False,
                 with_proof: bool = False) -> None:
        if isinstance(clauses, str):
            # PySAT's positional order: Solver(name, bootstrap_with, use_timer).
            name, clauses = clauses, ()
            if conflict_limit is not None:
                bootstrap_with, conflict_limit = conflict_limit, None
            if time_limit is not None:
                use_timer, time_limit = bool(time_limit), None
        if with_proof:
            raise NotImplementedError("the module gives no proofs: the brivane program writes them (-proof=FILE)")
        self._lib = _library()
        self._handle = None
        self._conflict_limit = None
        self._conf_budget = None
        self._prop_budget = None
        self._answer = None
        self._solved = False
        self._assumptions = []
        self._status = None        # the answer of the last solve, whatever came since
        self._model = None         # its model once read
        self._model_vars = 0       # the variables it covers
        self._core = None          # its failed assumptions after False
        self._use_timer = bool(use_timer)
        self._call_time = 0.0
        self._accum_time = 0.0
        self._terminate = None     # the C callbacks, kept alive while set
        self._learn = None
        self._callback_error = None
        self._handle = self._lib.ipasir_init()
        if not self._handle:
            raise MemoryError("the solver could not be created")
        try:
            self.set_conflict_limit(conflict_limit)
            self.set_time_limit(time_limit)
            self._lib.brivane_set_verbosity(self._handle, int(verbosity))
            for key, value in dict(options or {}).items():
                self.set_option(key, value)
            for c in _clauses_of(clauses):
                self.add_clause(c)
            if bootstrap_with is not None:
                self.append_formula(bootstrap_with)
        except BaseException:
            self.close()
            raise

    @classmethod
    def from_file(cls, path: Union[str, bytes, "os.PathLike[str]"], **kwargs) -> "Solver":
        """A new solver holding the DIMACS CNF formula of the file path, plain or compressed
        (gzip, xz, lzma, bzip2: told by the leading bytes), read by the library's own reader.
        The keyword arguments go to the constructor (options=..., conflict_limit=...).
        Raises OSError (FileNotFoundError, ...) when the file cannot be opened or read,
        ValueError for a syntax error (the reader prints its message)."""
        raw = os.fsencode(path)
        if b"\0" in raw:
            raise ValueError("a path cannot hold a NUL character: %r" % (path,))
        s = cls(**kwargs)
        try:
            s._read(raw, path)
        except BaseException:
            s.close()
            raise
        return s

    def _read(self, raw, path):
        status = self._lib.brivane_read_dimacs(self._h(), raw)
        if status == 0:
            self._invalidate()
            return
        if status == 1:
            code = ctypes.get_errno()
            raise OSError(code, os.strerror(code), os.fsdecode(raw))
        if status == 5:
            raise MemoryError("out of memory reading %s" % os.fsdecode(raw))
        message = "%s %s" % (os.fsdecode(raw), _READ_ERRORS.get(status, "cannot be read"))
        if status == 3:
            raise ValueError(message)
        raise OSError(errno.EIO, message, os.fsdecode(raw))

    # Life cycle ----------------------------------------------------------------------------

    def close(self) -> None:
        """Frees the solver; later calls raise BrivaneError."""
        if self._handle:
            self._lib.ipasir_release(self._handle)
            self._handle = None
            self._terminate = self._learn = None

    def delete(self) -> None:
        """PySAT's name of close()."""
        self.close()

    def __enter__(self) -> "Solver":
        return self

    def __exit__(self, *exc) -> bool:
        self.close()
        return False

    def __del__(self):
        try:
            self.close()
        except Exception:
            pass

    def _h(self):
        if not self._handle:
            raise BrivaneError("the solver is closed")
        return self._handle

    @staticmethod
    def signature() -> str:
        """Name and version of the library."""
        return _library().ipasir_signature().decode()

    # Input ---------------------------------------------------------------------------------

    def add_clause(self, clause: _Clause, no_return: bool = True) -> Optional[bool]:
        """Adds a clause (an iterable of literals); the empty clause makes the formula unsat.
        A bad literal raises TypeError or ValueError and adds nothing. With no_return=False
        (PySAT's argument) the answer tells whether the formula may still be satisfiable:
        False when unit propagation at level 0 now finds a conflict, else True."""
        lits = _literals(clause, "a clause")
        h = self._h()
        for x in lits:
            self._lib.ipasir_add(h, x)
        self._lib.ipasir_add(h, 0)
        self._solved = False
        return None if no_return else self._consistent()

    def add_clauses(self, clauses: Iterable[_Clause]) -> None:
        """Adds every clause of an iterable of clauses."""
        for c in clauses:
            self.add_clause(c)

    def append_formula(self, formula: Iterable[_Clause], no_return: bool = True) -> Optional[bool]:
        """Adds every clause of a formula: an iterable of clauses, or an object with a
        `clauses` attribute. With no_return=False, the answer of add_clause after the last."""
        for c in _clauses_of(formula):
            self.add_clause(c)
        return None if no_return else self._consistent()

    def _consistent(self):
        r = self._lib.brivane_propagate(self._h(), None, 0, None, 0, None)
        if r < 0:
            raise MemoryError("the solver ran out of memory")
        return r == 1

    def freeze(self, lit: int) -> None:
        """Keeps the variable of lit in the formula: simplification ("preprocess",
        "inprocess") never eliminates or substitutes it from now on, and it gets its clauses
        back now if it was removed. Freezes nest; melt() undoes one."""
        x = _literal(lit)
        self._lib.brivane_freeze(self._h(), x)

    def melt(self, lit: int) -> None:
        """Undoes one freeze() of the variable of lit (no effect on a variable not frozen)."""
        x = _literal(lit)
        self._lib.brivane_melt(self._h(), x)

    @property
    def nvars(self) -> int:
        """Largest variable mentioned so far."""
        return self._lib.brivane_vars(self._h())

    @property
    def conflicts(self) -> int:
        """Conflicts over all solves so far."""
        return self._lib.brivane_conflicts(self._h())

    def nof_vars(self) -> int:
        """The largest variable mentioned so far, in clauses or assumptions (PySAT's name of
        the nvars property)."""
        return self.nvars

    def nof_clauses(self) -> int:
        """The number of clauses given to the solver so far (by add_clause, append_formula,
        the constructor or from_file), every one counted as given."""
        return int(self._lib.brivane_statistic(self._h(), b"clauses"))

    def accum_stats(self) -> Dict[str, int]:
        """Counts over all solves so far: {"restarts": ..., "conflicts": ..., "decisions": ...,
        "propagations": ...}."""
        h = self._h()
        return {name: int(self._lib.brivane_statistic(h, name.encode())) for name in _STATISTICS}

    def set_option(self, name: str, value: float) -> None:
        """Sets an option by its command-line name (without the dash). Raises ValueError for an
        unknown name (a name holding a NUL character included), a value out of the option's
        range, or an option that can no longer be changed ("check" only before the first
        clause; options described "before the first solve" only before the first solve)."""
        key = _name_bytes(name, "an option name")
        if isinstance(value, bool):
            value = int(value)
        if not isinstance(value, numbers.Real):
            raise TypeError("an option value must be a number, not %s" % type(value).__name__)
        if not self._lib.brivane_set_option(self._h(), key, float(value)):
            known = ctypes.c_double()
            if not self._lib.brivane_get_option(self._h(), key, ctypes.byref(known)):
                raise ValueError("unknown option %r" % name)
            raise ValueError("option %r cannot be set to %r here" % (name, value))

    def get_option(self, name: str) -> float:
        """The current value of an option (a float); ValueError for an unknown name."""
        key = _name_bytes(str(name), "an option name")
        v = ctypes.c_double()
        if not self._lib.brivane_get_option(self._h(), key, ctypes.byref(v)):
            raise ValueError("unknown option %r" % name)
        return v.value

    def set_conflict_limit(self, conflicts: Optional[int]) -> None:
        """Conflicts allowed per solve (None: no limit)."""
        if conflicts is not None and (isinstance(conflicts, bool) or not isinstance(conflicts, numbers.Integral) or conflicts < 0):
            raise ValueError("conflict_limit must be a non-negative int or None")
        self._h()
        self._conflict_limit = None if conflicts is None else int(conflicts)

    def set_time_limit(self, seconds: Optional[float]) -> None:
        """Seconds allowed per solve (None: no limit)."""
        if seconds is not None and (isinstance(seconds, bool) or not isinstance(seconds, numbers.Real) or not seconds > 0):
            raise ValueError("time_limit must be a positive number of seconds or None")
        self._lib.brivane_set_time_limit(self._h(), 0.0 if seconds is None else float(seconds))

    def conf_budget(self, budget: int = -1) -> None:
        """Conflicts allowed in each later solve_limited() call (PySAT's interface); 0 or a
        negative number removes the budget. solve() is not bound by it."""
        self._h()
        self._conf_budget = _budget(budget, "a conflict budget")

    def prop_budget(self, budget: int = -1) -> None:
        """Propagations allowed in each later solve_limited() call (PySAT's interface); 0 or
        a negative number removes the budget. solve() is not bound by it."""
        self._h()
        self._prop_budget = _budget(budget, "a propagation budget")

    @staticmethod
    def supports_atmost() -> bool:
        """False: cardinality constraints go in as clauses (PySAT's interface)."""
        return False

    def set_phases(self, literals: Iterable[int] = ()) -> None:
        """Makes each literal the preferred phase of its variable: whenever the search decides
        the variable it makes the literal true, in every later solve. A later call for the
        other literal replaces it; unset_phases() removes it."""
        h = self._h()
        for x in _literals(literals, "phases"):
            self._lib.brivane_phase(h, x)

    def unset_phases(self, literals: Iterable[int]) -> None:
        """Removes the preferred phase of the variable of each literal."""
        h = self._h()
        for x in _literals(literals, "phases"):
            self._lib.brivane_unphase(h, x)

    # Callbacks -----------------------------------------------------------------------------

    def set_terminate(self, callback: Optional[Callable[[], bool]]) -> None:
        """callback() is polled while a solve runs; a true result stops it (the solve answers
        None). None removes it. An exception raised by the callback stops the solve and is
        raised again by the solve."""
        h = self._h()
        if callback is None:
            self._lib.ipasir_set_terminate(h, None, _TERMINATE())
            self._terminate = None
            return

        def poll(_data):
            try:
                return 1 if callback() else 0
            except BaseException as e:  # raised again once the solve has returned
                self._callback_error = e
                return 1

        self._terminate = _TERMINATE(poll)
        self._lib.ipasir_set_terminate(h, None, self._terminate)

    def set_learn(self, callback: Optional[Callable[[List[int]], None]], max_length: int) -> None:
        """callback(clause) gets each clause the search learns of at most max_length literals
        (units included), as a list of ints. None removes it. An exception raised by the
        callback interrupts the solve and is raised again by the solve."""
        h = self._h()
        if callback is None:
            self._lib.ipasir_set_learn(h, None, 0, _LEARN())
            self._learn = None
            return
        if isinstance(max_length, bool) or not isinstance(max_length, numbers.Integral) or max_length < 0:
            raise ValueError("max_length must be a non-negative int")

        def learnt(_data, lits):
            try:
                clause = []
                i = 0
                while lits[i] != 0:
                    clause.append(lits[i])
                    i += 1
                callback(clause)
            except BaseException as e:  # raised again once the solve has returned
                if self._callback_error is None:
                    self._callback_error = e
                self._lib.brivane_interrupt(h)

        self._learn = _LEARN(learnt)
        self._lib.ipasir_set_learn(h, None, min(int(max_length), 2**31 - 1), self._learn)

    # Solving -------------------------------------------------------------------------------

    def _invalidate(self):
        self._solved = False

    def _run(self, assumptions, conflicts, propagations):
        assumed = _literals(assumptions, "assumptions")
        h = self._h()
        lib = self._lib
        lib.brivane_set_conflict_limit(h, -1 if conflicts is None else conflicts)
        lib.brivane_set_propagation_limit(h, -1 if propagations is None else propagations)
        for x in assumed:
            lib.ipasir_assume(h, x)
        self._callback_error = None
        start = time.process_time() if self._use_timer else 0.0
        r = lib.ipasir_solve(h)
        if self._use_timer:
            self._call_time = time.process_time() - start
            self._accum_time += self._call_time
        self._assumptions = assumed
        self._solved = True
        self._answer = True if r == 10 else False if r == 20 else None
        self._status = self._answer
        self._model = None
        self._model_vars = self.nvars if r == 10 else 0
        self._core = self._failed(len(set(assumed))) if r == 20 else None
        if self._callback_error is not None:
            error, self._callback_error = self._callback_error, None
            raise error
        return self._answer

    def _failed(self, most):
        lits = (ctypes.c_int32 * max(most, 1))()
        n = self._lib.brivane_core(self._h(), lits, most)
        return lits[:min(n, most)]

    def solve(self, assumptions: Iterable[int] = ()) -> Optional[bool]:
        """True (satisfiable), False (unsatisfiable under the assumptions) or None (stopped by
        interrupt(), a terminate callback, or the conflict_limit / time_limit of the
        constructor). conf_budget and prop_budget do not apply. The solve releases Python's
        lock: interrupt() may come from another thread."""
        return self._run(assumptions, self._conflict_limit, None)

    def solve_limited(self, assumptions: Iterable[int] = (), expect_interrupt: bool = False) -> Optional[bool]:
        """As solve(), bound also by conf_budget() and prop_budget(): None when a budget ran
        out or interrupt() stopped it. expect_interrupt is accepted for PySAT's interface; a
        solve can always be interrupted."""
        conflicts = self._conf_budget
        if self._conflict_limit is not None:
            conflicts = self._conflict_limit if conflicts is None else min(conflicts, self._conflict_limit)
        return self._run(assumptions, conflicts, self._prop_budget)

    def interrupt(self) -> None:
        """Stops the running solve (it answers None), or the next one if none is running."""
        self._lib.brivane_interrupt(self._h())

    def clear_interrupt(self) -> None:
        """Withdraws an interrupt() that no solve has taken yet (one that came after the solve
        it was meant for had ended). An interrupt stops one solve only in any case."""
        self._lib.brivane_clear_interrupt(self._h())

    def get_status(self) -> Optional[bool]:
        """The answer of the last solve (True, False or None), or None before any and once
        the solver is closed."""
        return self._status if self._handle else None

    def time(self) -> float:
        """CPU seconds of the last solve, when the solver was made with use_timer=True."""
        return self._call_time

    def time_accum(self) -> float:
        """CPU seconds of all solves so far, when the solver was made with use_timer=True."""
        return self._accum_time

    def get_model(self) -> Optional[List[int]]:
        """The model of the last solve when it answered True (still after clauses were added
        since): one literal per variable 1 .. nof_vars() of that solve, a variable whose value
        does not matter as positive. None when the last solve did not answer True, and once
        the solver is closed."""
        if self._status is not True or not self._handle:
            return None
        if self._model is None:
            n = self._model_vars
            values = (ctypes.c_int32 * max(n, 1))()
            if self._lib.brivane_model(self._h(), values, n) < 0:
                return None
            self._model = [values[i] or i + 1 for i in range(n)]
        return list(self._model)

    def get_core(self) -> Optional[List[int]]:
        """After a solve that answered False: the assumptions of that solve that took part in
        showing unsatisfiability (empty when the formula is unsatisfiable by itself). None
        after any other answer, and once the solver is closed."""
        return list(self._core) if self._status is False and self._handle else None

    def enum_models(self, assumptions: Iterable[int] = ()) -> Iterator[List[int]]:
        """A generator of every model under the assumptions, as get_model() gives them. Each
        model is blocked by a clause added to the formula (its negation) before it is
        yielded, so the formula keeps those clauses afterwards."""
        assumed = _literals(assumptions, "assumptions")
        while self.solve(assumed):
            model = self.get_model()
            self.add_clause([-x for x in model])
            yield model

    def propagate(self, assumptions: Iterable[int] = (), phase_saving: int = 0) -> Tuple[bool, List[int]]:
        """Unit propagation of the assumptions, without a search: (status, literals). status
        is False when a conflict arose (an assumption false, or a clause falsified);
        literals are the assumptions not already fixed by the formula and every literal they
        imply, in the order of assignment, up to the conflict. The facts the formula implies
        by itself are not listed. phase_saving is accepted for PySAT's interface; the saved
        phases are never changed."""
        assumed = _literals(assumptions, "assumptions")
        h = self._h()
        room = max([self.nvars] + [abs(x) for x in assumed])
        given = (ctypes.c_int32 * max(len(assumed), 1))(*assumed)
        implied = (ctypes.c_int32 * max(room, 1))()
        count = ctypes.c_int32()
        r = self._lib.brivane_propagate(h, given, len(assumed), implied, room, ctypes.byref(count))
        if r < 0:
            raise MemoryError("the solver ran out of memory")
        return r == 1, implied[:count.value]

    def _expect(self, answer, call):
        if not self._solved or self._answer is not answer:
            raise BrivaneError("%s needs a last solve() that answered %s" % (call, answer))

    def value(self, lit: int) -> Optional[bool]:
        """The value of a literal in the model: True, False, or None when either value works.
        BrivaneError unless the last solve answered True and no clause came since."""
        x = _literal(lit)
        self._expect(True, "value()")
        v = self._lib.ipasir_val(self._h(), x)
        return None if v == 0 else v == x

    def model(self) -> List[int]:
        """The model as a list of literals, one per variable 1 .. nvars. BrivaneError unless
        the last solve answered True and no clause came since (get_model answers None)."""
        self._expect(True, "model()")
        return self.get_model()

    def core(self) -> List[int]:
        """The assumptions of the last solve that took part in showing unsatisfiability.
        BrivaneError unless the last solve answered False and no clause came since (get_core
        answers None)."""
        self._expect(False, "core()")
        return self.get_core()
