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

/* Withdraws an interrupt that no solve has taken yet (one raised after the solve it was meant
 * for had ended, say). Call it between solves. */
void brivane_clear_interrupt(void* solver);

/* Budgets for each later ipasir_solve: conflicts and propagations (negative: none) and seconds
 * (<= 0: none). A solve that reaches one returns 0. */
void brivane_set_conflict_limit(void* solver, int64_t conflicts);
void brivane_set_propagation_limit(void* solver, int64_t propagations);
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

/* A count by name: over all solves so far "restarts", "conflicts", "decisions" or
 * "propagations"; "clauses", the clauses given so far (each counted as given, read ones
 * included); -1 for an unknown name. */
int64_t brivane_statistic(void* solver, const char* name);

/* Unit propagation without a search. The formula is propagated at level 0 (what it finds there
 * stays, as the next solve would find it first), then the n assumptions, in order, with what
 * they imply, at level 1, which is undone afterwards; the saved phases do not change, and
 * ipasir_assume's pending assumptions are left for the next solve. The literals assigned at
 * level 1 (the assumptions not already true, and every literal they imply, in the order of
 * assignment; at most one per variable) go to implied[0 .. capacity-1], their number to *count
 * (when count is not NULL), which may exceed capacity: a buffer as long as the largest
 * variable of the formula and the assumptions always suffices. Returns 1 when no conflict
 * arose; 0 when one did (an assumption false at level 0 or made false by the ones before it, or
 * a conflict in the propagation: the literals are then those assigned up to it; a conflict at
 * level 0 makes every later solve answer 20); -1 when refused (a bad literal, a clause not
 * ended) or after an out-of-memory. Variables that simplification removed get their clauses
 * back when an assumption names them, as for a solve; the others take no part. */
int brivane_propagate(void* solver, const int32_t* assumptions, int32_t n, int32_t* implied, int32_t capacity,
                      int32_t* count);

/* A preferred phase: whenever the search decides the variable of lit, it makes lit true,
 * over the saved phase (and the target phase of the extensions), in every later solve until
 * brivane_phase names the other literal or brivane_unphase the variable. A variable never
 * decided (one assigned by propagation, or removed by simplification) takes the value the
 * formula forces. The variable is not created. */
void brivane_phase(void* solver, int32_t lit);
void brivane_unphase(void* solver, int32_t lit);

/* After a satisfiable answer, until the next ipasir_solve, and still after clauses or
 * assumptions were added since: writes the model's values of variables 1 .. n to
 * values[0 .. n-1] (v if true, -v if false, 0 if either works, as ipasir_val) and returns the
 * number of variables it covers (those beyond get 0). -1 when the last solve did not answer
 * satisfiable. */
int32_t brivane_model(void* solver, int32_t* values, int32_t n);

/* In the UNSAT state: the failed assumptions (those ipasir_failed reports) in the order the
 * final conflict found them: the assumption found false first, then those it rests on, the
 * latest assumed first. Writes up to n of them to lits and returns their number (-1 outside
 * the UNSAT state). */
int32_t brivane_core(void* solver, int32_t* lits, int32_t n);

/* Reads a DIMACS CNF file, plain or compressed (gzip, xz, lzma, bzip2: the format is told by
 * the leading bytes), adding its clauses as ipasir_add would. Returns 0 when the whole file was
 * read; 1 when it cannot be opened (errno tells why); 2 when reading failed (a directory, a
 * truncated or corrupt compressed stream); 3 for a syntax error (the reader prints its message); 4 for a compressed format this build cannot read; 5 out of memory. On an
 * error the clauses read before it have been added. */
int brivane_read_dimacs(void* solver, const char* path);

#ifdef __cplusplus
}
#endif

#if defined(__GNUC__) && !defined(_WIN32)
#pragma GCC visibility pop
#endif

#endif
