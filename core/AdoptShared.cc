// A solver that simplified the formula itself (solver 0 of a portfolio) and whose clauses have
// since been copied into a shared store gives its own copy of them back and propagates the
// store instead, so that the formula is held once in memory.
#include "core/SharedClauses.h"
#include "core/Solver.h"

namespace Ostrel {

// The watch lists are built anew rather than cleaned: cleaning would keep the memory of the
// removed watchers in the lists' pool.
void Solver::adoptSharedClauses(const SharedClauses* sb)
{
    assert(decisionLevel() == 0);
    assert(proof == nullptr);
    attachPending();
    const bool bins = sb->hasBinaries(), terns = sb->hasTernaries(), longs = sb->hasLong();
    int j = 0, held = 0;
    for (int i = 0; i < clauses.size(); i++) {
        Clause& c = ca[clauses[i]];
        const int n = c.size();
        const bool in_store = c.mark() != 1 && ((n == 2 && bins) || (n == 3 && terns) ||
                                                (n >= 4 && n <= SharedClauses::kMaxLong && longs));
        if (!in_store) {
            clauses[j++] = clauses[i];
            continue;
        }
        removeClause(clauses[i]);  // its watchers go with the lists below
        held++;
    }
    clauses.shrink(clauses.size() - j);

    watches.clear(true);
    watches_bin.clear(true);
    for (Var v = 0; v < nVars(); v++) {
        watches.init(mkLit(v, false));
        watches.init(mkLit(v, true));
        watches_bin.init(mkLit(v, false));
        watches_bin.init(mkLit(v, true));
    }
    clauses_literals = learnts_literals = 0;
    garbageCollect();
    auto attachAll = [&](const vec<CRef>& cs) {
        for (int i = 0; i < cs.size(); i++)
            if (ca[cs[i]].mark() != 1) attachClause(cs[i]);
    };
    attachAll(clauses);
    attachAll(learnts_core);
    attachAll(learnts_tier2);
    attachAll(learnts_local);

    useSharedClauses(sb);
    shared_kept = held;
    // The store's clauses have not seen the assignments at level 0 yet (the counts of the longer
    // ones start from them): propagating the whole trail again lets them.
    qhead = 0;
    if (propagate() != CRef_Undef) ok = false;
}

}  // namespace Ostrel
