// The formula as read, for the solvers of a portfolio (and of an MPI job, which sends it to
// every process): every clause as written, its literals in DIMACS numbering, each ended by 0.
#ifndef Brivane_FlatFormula_h
#define Brivane_FlatFormula_h

#include <cstdint>
#include <vector>

#include "core/SolverTypes.h"
#include "mtl/Vec.h"

namespace Ostrel {

struct FlatFormula {
    int32_t vars = 0;
    uint64_t clauses = 0;
    std::vector<int32_t> lits;

    // A reading target for parse_DIMACS: it keeps the clauses instead of solving them.
    int nVars() const { return vars; }
    Var newVar(bool, bool) { return vars++; }
    bool addClause_(vec<Lit>& ps);

    // The index (from 1) of the first clause the model leaves unsatisfied, 0 when none.
    uint64_t firstFalsified(const vec<lbool>& model) const;
};

}  // namespace Ostrel

#endif
