// Unit propagation of assumptions without a search: what a set of assumptions implies, for the
// C interface's brivane_propagate.
#include "core/Solver.h"

namespace Ostrel {

// Propagates the formula at level 0 first (a conflict there makes it unsatisfiable), then the
// assumptions in order, all at level 1, stopping at the first conflict or false assumption.
// 'implied' gets the literals assigned at level 1 in the order of assignment: the assumptions
// not already true and what they imply. Level 1 is undone without saving phases; the level-0
// facts found stay, as the next solve would find them first. False on a conflict.
bool Solver::propagateAssumptions(const vec<Lit>& assumps, vec<Lit>& implied)
{
    assert(decisionLevel() == 0);
    implied.clear();
    if (!ok) return false;
    if (removed_vars > 0 && assumps.size() > 0) restoreVars(&assumps[0], assumps.size());
    if (!ok) return false;
    CRef confl = propagate();
    if (confl != CRef_Undef) {
        if (proof != nullptr) proofEmpty(confl);
        return ok = false;
    }

    bool no_conflict = true;
    newDecisionLevel();
    for (int i = 0; i < assumps.size() && no_conflict; i++) {
        Lit p = assumps[i];
        if (value(p) == l_True) continue;
        if (value(p) == l_False) {
            no_conflict = false;
            break;
        }
        uncheckedEnqueue(p, 1);
        no_conflict = propagate() == CRef_Undef;
    }
    for (int i = trail_lim[0]; i < trail.size(); i++) implied.push(trail[i]);

    const int saving = phase_saving;
    phase_saving = 0;
    cancelUntil(0);
    phase_saving = saving;
    return no_conflict;
}

}  // namespace Ostrel
