// The formula of an MPI run: read once by rank 0 into a flat list of DIMACS literals, sent to
// every process with broadcasts (no process but rank 0 needs to see the input file), and loaded
// into each solver in the order the reader would have added it.
#ifndef Brivane_MpiFormula_h
#define Brivane_MpiFormula_h

#include <cstdint>
#include <vector>

#include "core/SolverTypes.h"
#include "mtl/Vec.h"

namespace Ostrel {

class Solver;

// Every clause as written, its literals in DIMACS numbering, each clause ended by 0.
struct FlatFormula {
    int32_t vars = 0;
    uint64_t clauses = 0;
    std::vector<int32_t> lits;

    // A reading target for parse_DIMACS: it keeps the clauses instead of solving them.
    int nVars() const { return vars; }
    Var newVar(bool, bool) { return vars++; }
    bool addClause_(vec<Lit>& ps);

    // Loads the clauses into s as the reader does (variables created as they first occur,
    // clauses watched in one pass at the end).
    void loadInto(Solver& s) const;

    // The index (from 1) of the first clause the model leaves unsatisfied, 0 when none.
    uint64_t firstFalsified(const vec<lbool>& model) const;
};

// Outcome of rank 0's reading, sent before the clauses: formulaFollows, or the exit status
// every process leaves with (rank 0 has printed the message).
static const int formulaFollows = -1;
void broadcastFormula(FlatFormula& f, int& read_status, int rank);

}  // namespace Ostrel

#endif
