// The formula as the portfolio's solvers hold it: the flat clauses (DIMACS literals, each
// clause ended by 0) loaded into a solver, the binary and ternary clauses of distinct variables
// either stored in its own arena or left to one shared copy (core/SharedClauses.h).
#ifndef Ostrel_SharedFormula_h
#define Ostrel_SharedFormula_h

#include <cstdint>
#include <memory>
#include <vector>

#include "core/SharedClauses.h"

namespace Ostrel {

class Solver;

// The binary, ternary and longer clauses of distinct variables of clauses, the first two as
// lists by literal over vars variables; null when there is none. The longer ones are shared
// when that makes each solver smaller (WhenSmaller), when besides it saves at least
// solver_bytes in each solver or large_bytes over `sharers` solvers (WhenLarge), always, or
// never.
enum class LongClauses { WhenSmaller, Always, Never, WhenLarge };
std::unique_ptr<SharedClauses> buildSharedClauses(int vars, const std::vector<int32_t>& clauses,
                                                  LongClauses longs = LongClauses::WhenSmaller, int sharers = 1,
                                                  uint64_t large_bytes = 0, uint64_t solver_bytes = UINT64_MAX);
// The estimate behind WhenSmaller and WhenLarge: the bytes one solver spends on the longer
// clauses of `clauses` with its own copy (own) and with the shared store (shared).
void longClauseBytes(int vars, const std::vector<int32_t>& clauses, uint64_t& own, uint64_t& shared);

// Loads clauses into s, whose variables exist already. With sb (built from the same clauses),
// s propagates sb and its arena gets only the clauses sb does not hold.
void loadFormula(Solver& s, const std::vector<int32_t>& clauses, const SharedClauses* sb);

// The irredundant formula of s at level 0, flat: its level-0 units, then its clauses.
void exportFormula(const Solver& s, std::vector<int32_t>& out);

}  // namespace Ostrel

#endif
