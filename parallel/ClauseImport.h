// Adding clauses of other solvers to a solver at level 0 (its import point).
#ifndef Ostrel_ClauseImport_h
#define Ostrel_ClauseImport_h

#include <cstdint>
#include <vector>

#include "core/SolverTypes.h"
#include "mtl/Vec.h"

namespace Ostrel {

class Solver;
class SharedProof;

// Adds the records (ClauseExchange.h) to s, which is at level 0 and fully propagated, then
// propagates. Returns false when s became unsatisfiable (s.ok is false, the empty clause is in
// the proof). imported: the clauses actually added (not satisfied at level 0).
bool importClauses(Solver& s, const std::vector<int32_t>& records, SharedProof* proof, vec<Lit>& scratch,
                   uint64_t& imported);

}  // namespace Ostrel

#endif
