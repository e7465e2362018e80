// An independent decider for small formulas: every assignment is tried. It shares no code
// with the solver, so that the two can be compared.
#ifndef TESTS_SUPPORT_BRUTE_FORCE_H
#define TESTS_SUPPORT_BRUTE_FORCE_H

#include <cstdint>
#include <string>
#include <vector>

#include "support/random_cnf.h"

namespace testcnf {

// Value of each variable in an assignment, index v-1 for variable v.
enum class Value : int8_t { False = 0, True = 1, Undef = 2 };

// Whether the formula has a satisfying assignment; f.vars must be at most 24. When one exists
// and model is not null, the first one found is stored there.
bool bruteForceSatisfiable(const Cnf& f, std::vector<bool>* model = nullptr);

// Whether every clause has a literal that the values make true. An undefined variable makes
// neither of its literals true; a variable beyond the values counts as undefined. The index of
// the first clause that is not satisfied goes to failed_clause (when not null).
bool satisfiesAll(const Cnf& f, const std::vector<Value>& values, int* failed_clause = nullptr);

// Reads a model line of signed DIMACS numbers ended by " 0" and a line feed (the second line of
// a result file) into values (index v-1 for variable v; variables not listed are Undef).
// Returns false, with the reason in error, when the line is malformed: a token that is not a
// number, a variable listed twice, no terminating 0, or anything after it.
bool parseModelLine(const std::string& line, std::vector<Value>* values, std::string* error);

}  // namespace testcnf

#endif
