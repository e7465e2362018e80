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
