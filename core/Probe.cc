// Failed literal probing: each root of the binary implication graph (a literal that implies
// others by binary clauses and is implied by none) is assigned alone and propagated; a
// conflict makes its negation a level-0 unit, justified like a learnt unit by the reasons of
// that conflict. Probing runs with the watches, before the occurrence-list part of a round.
#include "core/Proof.h"
#include "core/Solver.h"

namespace Ostrel {

// l, assigned at level 1, propagated to the conflict confl: ~l becomes a unit at level 0 (its
// proof step derived from that conflict) and is propagated. False: the formula is refuted.
bool Solver::learnFailedLiteral(Lit l, CRef confl)
{
    vec<Lit> unit;
    unit.push(~l);
    if (proof != nullptr) proofLearnt(confl, unit);
    cancelUntil(0);
    uncheckedEnqueue(~l);
    confl = propagate();
    if (confl == CRef_Undef) return true;
    if (proof != nullptr) proofEmpty(confl);
    return ok = false;
}

bool Solver::probeFailed(int64_t budget)
{
    watches_bin.cleanAll();
    vec<Lit> roots;
    for (Var v = 0; v < nVars(); v++) {
        if (value(v) != l_Undef || !decision[v]) continue;
        for (int s = 0; s < 2; s++) {
            Lit l = mkLit(v, s);
            if (watches_bin[l].size() > 0 && watches_bin[~l].size() == 0) roots.push(l);
        }
    }
    const uint64_t start = propagations;
    // Backtracking from a probe saves the phases of what it assigned: the search's own saved
    // phases are put back afterwards.
    vec<char> saved;
    polarity.copyTo(saved);
    for (int k = 0; k < roots.size(); k++) {
        if ((int64_t)(propagations - start) > budget) break;
        Lit l = roots[k];
        if (value(l) != l_Undef) continue;
        newDecisionLevel();
        uncheckedEnqueue(l, 1);
        CRef confl = propagate();
        if (confl == CRef_Undef) {
            cancelUntil(0);
            continue;
        }
        simp_stats.failed_literals++;
        if (!learnFailedLiteral(l, confl)) return false;
    }
    saved.moveTo(polarity);
    return true;
}

}  // namespace Ostrel
