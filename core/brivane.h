/* Brivane's C interface: the standard incremental one (ipasir.h) and a few calls beyond it,
 * on the same solver handles. */
#ifndef BRIVANE_H
#define BRIVANE_H

#include <stdint.h>

#include "ipasir.h"

/* Every function declared below is exported from the shared library, which otherwise hides
 * its symbols. */
#if defined(__GNUC__) && !defined(_WIN32)
#pragma GCC visibility push(default)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Stops a running ipasir_solve (which then returns 0), or the next one if none runs. Safe from
 * another thread and from a signal handler. */
void brivane_interrupt(void* solver);

/* Budgets for each later ipasir_solve: conflicts (negative: none) and seconds (<= 0: none). A
 * solve that reaches one returns 0. */
void brivane_set_conflict_limit(void* solver, int64_t conflicts);
void brivane_set_time_limit(void* solver, double seconds);

/* 0 (the default) prints nothing; 1 and 2 print the search frame and more on standard output. */
void brivane_set_verbosity(void* solver, int level);

/* Sets an option of this solver by its command-line name, without the dash (booleans as 0 or
 * 1): "chrono", "ccmin-mode", "rnd-seed" and every other search option the program lists in
 * its help. Returns 1 when set, and 0, changing nothing, for an unknown name or a value out of
 * the option's range. The search options may be set at any time between solves, unless their
 * description says "before the first solve". "check" (0 or 1) turns the checking mode on or
 * off: the solver keeps a copy of every clause it is given and checks each model against them
 * and the assumptions, and each failed set against the assumptions; a failed check ends the
 * process with a message on standard error. It is off by default in release builds, and may
 * be set only before the first clause, assumption or solve. "check-proof" (0 or 1, off by
 * default, also only before the first clause) checks the solver's own derivation: every
 * learnt or simplified clause is checked in a thread beside the search, and a solve that
 * finds the formula unsatisfiable without assumptions returns only once the checker has
 * accepted the empty clause; a refused step ends the process with a message on standard
 * error. "rnd-freq" is accepted and range checked but has no effect. */
int brivane_set_option(void* solver, const char* name, double value);

/* The current value of an option by name into *value: 1, or 0 for an unknown name. */
int brivane_get_option(void* solver, const char* name, double* value);

/* Formula simplification ("preprocess", "inprocess", off by default) removes variables from
 * the formula; a variable that comes back in an assumption or a later clause gets its clauses
 * back first, so callers need not care. brivane_freeze keeps the variable of lit in the
 * formula from now on (it is never eliminated or substituted, and gets its clauses back now if
 * it was); brivane_melt undoes one freeze. Freezes nest. */
void brivane_freeze(void* solver, int32_t lit);
void brivane_melt(void* solver, int32_t lit);

/* Number of variables created so far, and of conflicts over all solves so far. */
int32_t brivane_vars(void* solver);
int64_t brivane_conflicts(void* solver);

#ifdef __cplusplus
}
#endif

#if defined(__GNUC__) && !defined(_WIN32)
#pragma GCC visibility pop
#endif

#endif
