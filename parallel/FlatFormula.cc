/*
 * Stores clauses as one flat run of signed DIMACS integers and checks a model against it.
 */
#include "parallel/FlatFormula.h"

#include <cstdlib>

namespace Ostrel {

bool FlatFormula::addClause_(vec<Lit>& ps)
{
    // The +1 keeps 0 free as terminator: variable 0 negated becomes -1.
    for (int i = 0; i < ps.size(); i++) lits.push_back(sign(ps[i]) ? -(var(ps[i]) + 1) : var(ps[i]) + 1);
    lits.push_back(0);
    clauses++;
    return true;
}

uint64_t FlatFormula::firstFalsified(const vec<lbool>& model) const
{
    uint64_t clause = 1;
    bool sat = false;
    for (size_t i = 0; i < lits.size(); i++) {
        int32_t l = lits[i];
        if (l == 0) {
            if (!sat) return clause;
            clause++, sat = false;
            continue;
        }
        int v = std::abs(l) - 1;
        // A variable beyond the model or undefined satisfies neither sign.
        if (v < model.size() && model[v] == (l > 0 ? l_True : l_False)) sat = true;
    }
    return 0;
}

}  // namespace Ostrel
