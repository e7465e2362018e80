// Importing shared clauses at level 0: the records of the exchange become clauses that the
// solver adds through its import interface (Solver::importClause); with a shared proof, each
// stored clause is held for the proof's checker.
#include "parallel/ClauseImport.h"

#include "core/Solver.h"
#include "parallel/SharedProof.h"

namespace Ostrel {

bool importClauses(Solver& s, const std::vector<int32_t>& records, SharedProof* proof, vec<Lit>& lits,
                   uint64_t& imported)
{
    if (!s.okay()) return false;
    for (size_t k = 0; k < records.size();) {
        const int n = records[k];
        const int lbd = records[k + 1];
        const uint64_t id = (uint64_t)(uint32_t)records[k + 2] | ((uint64_t)(uint32_t)records[k + 3] << 32);
        lits.clear();
        for (int i = 0; i < n; i++) lits.push(toLit(records[k + 4 + i]));
        k += 4 + (size_t)n;

        Solver::Imported r = s.importClause(lits, lbd, id);
        if (r == Solver::Imported::Satisfied) continue;
        imported++;
        if (r == Solver::Imported::Refuted) return false;
        if (r == Solver::Imported::Stored && proof != nullptr && s.hasProof()) proof->hold((const Lit*)lits, lits.size());
    }
    return s.propagateImported();
}

}  // namespace Ostrel
