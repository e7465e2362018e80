// A small CNF reader and model checker that share nothing with the solver's own reader, so
// that a test can confirm a model against the file as written.
#ifndef TESTS_SUPPORT_CNF_CHECK_H
#define TESTS_SUPPORT_CNF_CHECK_H

#include <string>
#include <vector>

#include "core/SolverTypes.h"

// Reads the clauses of a DIMACS CNF file (plain or gzip) as signed DIMACS numbers, in file
// order. Lines starting with 'c' or 'p' are skipped; a clause ends at 0. Throws
// std::runtime_error when the file cannot be read or holds something else than numbers.
std::vector<std::vector<int>> readCnfClauses(const std::string& path);

// True when every clause has a literal that the model makes true. model[v] is the value of
// DIMACS variable v + 1; a variable outside the model satisfies nothing.
bool modelSatisfies(const std::vector<std::vector<int>>& clauses, const Ostrel::vec<Ostrel::lbool>& model);

// The same for a model given as signed DIMACS numbers (as in a result file): a literal is true
// when it occurs in the list.
bool modelSatisfies(const std::vector<std::vector<int>>& clauses, const std::vector<int>& model);

// The model of a result file ("SAT", then the literals up to 0) as signed DIMACS numbers.
std::vector<int> resultModel(const std::string& result);

#endif
