/* The standard incremental C interface of SAT solvers, as Brivane provides it. Literals are
 * non-zero signed integers (variable v is v, its negation -v) of absolute value at most
 * 2^30 - 1; variables come into existence when they are first mentioned. */
#ifndef BRIVANE_IPASIR_H
#define BRIVANE_IPASIR_H

#include <stdint.h>

/* Every function declared below is exported from the shared library, which otherwise hides
 * its symbols. */
#if defined(__GNUC__) && !defined(_WIN32)
#pragma GCC visibility push(default)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Name and version of the solver. */
const char* ipasir_signature(void);

/* A new solver, in the INPUT state. */
void* ipasir_init(void);

/* Frees the solver and everything it holds. */
void ipasir_release(void* solver);

/* Adds a literal to the clause being built; 0 ends it. Clauses are permanent. */
void ipasir_add(void* solver, int32_t lit_or_zero);

/* Assumes a literal for the next ipasir_solve only. */
void ipasir_assume(void* solver, int32_t lit);

/* 10: satisfiable (SAT state), 20: unsatisfiable (UNSAT state), 0: stopped (INPUT state).
 * The assumptions are cleared afterwards. */
int ipasir_solve(void* solver);

/* In the SAT state: lit if it is true in the model, -lit if false, 0 if either works. */
int32_t ipasir_val(void* solver, int32_t lit);

/* In the UNSAT state: 1 if the assumption lit took part in the proof, else 0. */
int ipasir_failed(void* solver, int32_t lit);

/* terminate(data) is polled during ipasir_solve; a non-zero result stops it with 0. */
void ipasir_set_terminate(void* solver, void* data, int (*terminate)(void* data));

/* learn(data, clause) is called with each learnt clause of at most max_length literals, as a
 * 0-terminated array valid during the call only. */
void ipasir_set_learn(void* solver, void* data, int max_length, void (*learn)(void* data, int32_t* clause));

#ifdef __cplusplus
}
#endif

#if defined(__GNUC__) && !defined(_WIN32)
#pragma GCC visibility pop
#endif

#endif
