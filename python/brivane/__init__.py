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

The library is looked up in this order: the file or directory named by the environment
variable BRIVANE_LIBRARY; the library beside this module; the library directory of an
installation (this module installed in <prefix>/lib/pythonX.Y/site-packages/brivane or
dist-packages); the build directories of a source tree (build/release, build/test, ...); and
last the dynamic loader's own search for the soname libbrivane.so.1 (the system's library
directories, LD_LIBRARY_PATH).
"""

import ctypes
import glob
import os
import numbers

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


def _library():
    global _lib
    if _lib is None:
        path = library_path()
        try:
            lib = ctypes.CDLL(path)
        except OSError as e:
            hint = ": build it with CMake, install it, or set BRIVANE_LIBRARY" if path == _SONAME else ""
            raise BrivaneError("cannot load %s: %s%s" % (path, e, hint)) from None
        vp, i32 = ctypes.c_void_p, ctypes.c_int32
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


def _literals(iterable, what):
    try:
        items = list(iterable)
    except TypeError:
        raise TypeError("%s must be an iterable of ints" % what) from None
    return [_literal(x) for x in items]


class Solver:
    """An incremental SAT solver. Clauses are permanent; assumptions hold for one solve.

    conflict_limit and time_limit (seconds) bound every later solve; a solve that reaches
    one answers None, like an interrupted one. options maps option names of the command line
    (without the dash, e.g. {"chrono": -1, "ccmin-mode": 0}) to values, booleans as True/False
    or 0/1; see set_option. Use it as a context manager, or call close().
    """

    def __init__(self, clauses=(), conflict_limit=None, time_limit=None, verbosity=0, options=None):
        self._lib = _library()
        self._handle = self._lib.ipasir_init()
        if not self._handle:
            raise MemoryError("the solver could not be created")
        self._answer = None
        self._solved = False
        self._assumptions = []
        self.set_conflict_limit(conflict_limit)
        self.set_time_limit(time_limit)
        self._lib.brivane_set_verbosity(self._handle, int(verbosity))
        try:
            for name, value in dict(options or {}).items():
                self.set_option(name, value)
        except Exception:
            self.close()
            raise
        for c in clauses:
            self.add_clause(c)

    # Life cycle ----------------------------------------------------------------------------

    def close(self):
        """Frees the solver; later calls raise BrivaneError."""
        if self._handle:
            self._lib.ipasir_release(self._handle)
            self._handle = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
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
    def signature():
        """Name and version of the library."""
        return _library().ipasir_signature().decode()

    # Input ---------------------------------------------------------------------------------

    def add_clause(self, lits):
        """Adds a clause (an iterable of literals); the empty clause makes the formula unsat.
        A bad literal raises TypeError or ValueError and adds nothing."""
        clause = _literals(lits, "a clause")
        h = self._h()
        for x in clause:
            self._lib.ipasir_add(h, x)
        self._lib.ipasir_add(h, 0)
        self._solved = False

    def add_clauses(self, clauses):
        for c in clauses:
            self.add_clause(c)

    def freeze(self, lit):
        """Keeps the variable of lit in the formula: simplification ("preprocess",
        "inprocess") never eliminates or substitutes it from now on, and it gets its clauses
        back now if it was removed. Freezes nest; melt() undoes one."""
        x = _literal(lit)
        self._lib.brivane_freeze(self._h(), x)

    def melt(self, lit):
        """Undoes one freeze() of the variable of lit (no effect on a variable not frozen)."""
        x = _literal(lit)
        self._lib.brivane_melt(self._h(), x)

    @property
    def nvars(self):
        """Largest variable mentioned so far."""
        return self._lib.brivane_vars(self._h())

    @property
    def conflicts(self):
        """Conflicts over all solves so far."""
        return self._lib.brivane_conflicts(self._h())

    def set_option(self, name, value):
        """Sets an option by its command-line name (without the dash). Raises ValueError for an
        unknown name, a value out of the option's range, or an option that can no longer be
        changed ("check" only before the first clause; options described "before the first
        solve" only before the first solve)."""
        if not isinstance(name, str):
            raise TypeError("an option name must be a str, not %s" % type(name).__name__)
        if isinstance(value, bool):
            value = int(value)
        if not isinstance(value, numbers.Real):
            raise TypeError("an option value must be a number, not %s" % type(value).__name__)
        if not self._lib.brivane_set_option(self._h(), name.encode(), float(value)):
            known = ctypes.c_double()
            if not self._lib.brivane_get_option(self._h(), name.encode(), ctypes.byref(known)):
                raise ValueError("unknown option %r" % name)
            raise ValueError("option %r cannot be set to %r here" % (name, value))

    def get_option(self, name):
        """The current value of an option (a float); ValueError for an unknown name."""
        v = ctypes.c_double()
        if not self._lib.brivane_get_option(self._h(), str(name).encode(), ctypes.byref(v)):
            raise ValueError("unknown option %r" % name)
        return v.value

    def set_conflict_limit(self, conflicts):
        """Conflicts allowed per solve (None: no limit)."""
        if conflicts is not None and (isinstance(conflicts, bool) or not isinstance(conflicts, numbers.Integral) or conflicts < 0):
            raise ValueError("conflict_limit must be a non-negative int or None")
        self._lib.brivane_set_conflict_limit(self._h(), -1 if conflicts is None else int(conflicts))

    def set_time_limit(self, seconds):
        """Seconds allowed per solve (None: no limit)."""
        if seconds is not None and (isinstance(seconds, bool) or not isinstance(seconds, numbers.Real) or not seconds > 0):
            raise ValueError("time_limit must be a positive number of seconds or None")
        self._lib.brivane_set_time_limit(self._h(), 0.0 if seconds is None else float(seconds))

    # Solving -------------------------------------------------------------------------------

    def solve(self, assumptions=()):
        """True (satisfiable), False (unsatisfiable under the assumptions) or None (stopped by
        interrupt() or a limit). The solver lock is released: interrupt() may come from
        another thread."""
        assumed = _literals(assumptions, "assumptions")
        h = self._h()
        for x in assumed:
            self._lib.ipasir_assume(h, x)
        r = self._lib.ipasir_solve(h)
        self._assumptions = assumed
        self._solved = True
        self._answer = True if r == 10 else False if r == 20 else None
        return self._answer

    def interrupt(self):
        """Stops the running solve (it answers None), or the next one if none is running."""
        self._lib.brivane_interrupt(self._h())

    def _expect(self, answer, call):
        if not self._solved or self._answer is not answer:
            raise BrivaneError("%s needs a last solve() that answered %s" % (call, answer))

    def value(self, lit):
        """The value of a literal in the model: True, False, or None when either value works."""
        x = _literal(lit)
        self._expect(True, "value()")
        v = self._lib.ipasir_val(self._h(), x)
        return None if v == 0 else v == x

    def model(self):
        """The model as a list of literals, one per variable 1 .. nvars."""
        self._expect(True, "model()")
        h = self._h()
        return [self._lib.ipasir_val(h, v) or v for v in range(1, self.nvars + 1)]

    def core(self):
        """The assumptions of the last solve that took part in showing unsatisfiability."""
        self._expect(False, "core()")
        h = self._h()
        return [x for x in dict.fromkeys(self._assumptions) if self._lib.ipasir_failed(h, x)]
