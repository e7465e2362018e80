// Assignment, unit propagation and backtracking. Chronological backtracking means the trail is
// not ordered by level: an implied literal gets the highest level among its reason's other
// literals, and a backtrack keeps the surviving lower-level literals wherever they stand.
#include <cmath>

#include "core/Solver.h"

namespace Ostrel {

// Assigns p; in CHB mode also starts its conflict counters and applies the decay that was
// pending since it was last unassigned (0.95 per conflict in between).
void Solver::uncheckedEnqueue(Lit p, int level, CRef from)
{
    assert(value(p) == l_Undef);
    Var x = var(p);
    if (!VSIDS) {
        picked[x] = (uint32_t)conflicts;
        conflicted[x] = 0;
        almost_conflicted[x] = 0;
        uint32_t age = (uint32_t)conflicts - canceled[x];
        if (age > 0) {
            double decay = pow(0.95, age);
            activity_CHB[x] *= decay;
            if (order_heap_CHB.inHeap(x)) order_heap_CHB.increase(x);
        }
    }

    assigns[x] = lbool(sign(p));
    vardata[x] = mkVarData(from, level);
    trail.push_(p);
}

/*_________________________________________________________________________________________________
|  propagate : [void]  ->  [CRef]
|
|  Propagates every enqueued literal. Binary clauses go first and never touch the arena: the
|  watcher's blocker is the other literal. A conflict in a binary clause returns at once and the
|  call's propagation count is dropped. A unit long clause found below the current level is
|  assigned at the highest level of its other literals and re-watched by the literal of that
|  level, so that a later chronological backtrack finds it watched correctly.
|________________________________________________________________________________________________@*/
CRef Solver::propagate()
{
    attachPending();
    CRef confl = CRef_Undef;
    int num_props = 0;
    watches.cleanAll();
    watches_bin.cleanAll();

    while (qhead < trail.size()) {
        Lit p = trail[qhead++];  // 'p' is enqueued fact to propagate.
        int currLevel = level(var(p));
        WatchList ws = watches[p];
        Watcher *i, *j, *end;
        num_props++;

        // Binary clauses first. Enqueueing changes no watch list, so the list is read in place.
        WatchList ws_bin = watches_bin[p];
        const Watcher* bin = ws_bin.data();
        for (int k = 0, n_bin = ws_bin.size(); k < n_bin; k++) {
            Lit the_other = bin[k].blocker;
            if (value(the_other) == l_False) {
                confl = bin[k].cref;
                return confl;
            } else if (value(the_other) == l_Undef) {
                uncheckedEnqueue(the_other, currLevel, bin[k].cref);
            }
        }

        for (i = j = (Watcher*)ws, end = i + ws.size(); i != end;) {
            // Try to avoid inspecting the clause:
            Lit blocker = i->blocker;
            if (value(blocker) == l_True) {
                *j++ = *i++;
                continue;
            }

            // Make sure the false literal is data[1]:
            CRef cr = i->cref;
            Clause& c = ca[cr];
            Lit false_lit = ~p;
            if (c[0] == false_lit) c[0] = c[1], c[1] = false_lit;
            assert(c[1] == false_lit);
            i++;

            // If 0th watch is true, then clause is already satisfied.
            Lit first = c[0];
            Watcher w = Watcher(cr, first);
            if (first != blocker && value(first) == l_True) {
                *j++ = w;
                continue;
            }

            // Look for new watch:
            for (int k = 2; k < c.size(); k++)
                if (value(c[k]) != l_False) {
                    c[1] = c[k];
                    c[k] = false_lit;
                    watches[~c[1]].push(w);
                    goto NextClause;
                }

            // Did not find watch -- clause is unit under assignment:
            *j++ = w;
            if (value(first) == l_False) {
                confl = cr;
                qhead = trail.size();
                // Copy the remaining watches:
                while (i < end) *j++ = *i++;
            } else {
                if (currLevel == decisionLevel()) {
                    uncheckedEnqueue(first, currLevel, cr);
                } else {
                    int nMaxLevel = currLevel;
                    int nMaxInd = 1;
                    // pass over all the literals in the clause and find the one with the biggest level
                    for (int nInd = 2; nInd < c.size(); ++nInd) {
                        int nLevel = level(var(c[nInd]));
                        if (nLevel > nMaxLevel) {
                            nMaxLevel = nLevel;
                            nMaxInd = nInd;
                        }
                    }

                    if (nMaxInd != 1) {
                        std::swap(c[1], c[nMaxInd]);
                        j--;  // this clause is now watched by the literal of the highest level
                        watches[~c[1]].push(w);
                    }

                    uncheckedEnqueue(first, nMaxLevel, cr);
                }
            }

        NextClause:;
        }
        ws.shrink(i - j);
    }
    propagations += num_props;
    simpDB_props -= num_props;

    return confl;
}

// Undoes every assignment above 'bLevel'. Literals of levels at or below it that stand above
// the level's end survive and are re-appended in their order, to be propagated again. In CHB
// mode an undone variable is rewarded by its share of conflicts while it was assigned.
void Solver::cancelUntil(int bLevel)
{
    if (decisionLevel() > bLevel) {
        add_tmp.clear();
        for (int c = trail.size() - 1; c >= trail_lim[bLevel]; c--) {
            Var x = var(trail[c]);

            if (level(x) <= bLevel) {
                add_tmp.push(trail[c]);
            } else {
                if (!VSIDS) {
                    uint32_t age = (uint32_t)conflicts - picked[x];
                    if (age > 0) {
                        double adjusted_reward = ((double)(conflicted[x] + almost_conflicted[x])) / ((double)age);
                        double old_activity = activity_CHB[x];
                        activity_CHB[x] = step_size * adjusted_reward + ((1 - step_size) * old_activity);
                        if (order_heap_CHB.inHeap(x)) {
                            if (activity_CHB[x] > old_activity)
                                order_heap_CHB.decrease(x);
                            else
                                order_heap_CHB.increase(x);
                        }
                    }
                    canceled[x] = (uint32_t)conflicts;
                }

                assigns[x] = l_Undef;
                if (phase_saving > 1 || (phase_saving == 1 && c > trail_lim.last())) polarity[x] = sign(trail[c]);
                insertVarOrder(x);
            }
        }
        qhead = trail_lim[bLevel];
        trail.shrink(trail.size() - trail_lim[bLevel]);
        trail_lim.shrink(trail_lim.size() - bLevel);
        for (int nLitId = add_tmp.size() - 1; nLitId >= 0; --nLitId) {
            trail.push_(add_tmp[nLitId]);
        }

        add_tmp.clear();
    }
}

// Finds the highest level of a conflicting clause and moves a literal of it to position 0,
// re-watching the clause when the moved literal was not a watched one.
Solver::ConflictData Solver::FindConflictLevel(CRef cind)
{
    ConflictData data;
    Clause& conflCls = ca[cind];
    data.nHighestLevel = level(var(conflCls[0]));
    if (data.nHighestLevel == decisionLevel() && level(var(conflCls[1])) == decisionLevel()) {
        return data;
    }

    int highestId = 0;
    data.bOnlyOneLitFromHighest = true;
    // find the largest decision level in the clause
    for (int nLitId = 1; nLitId < conflCls.size(); ++nLitId) {
        int nLevel = level(var(conflCls[nLitId]));
        if (nLevel > data.nHighestLevel) {
            highestId = nLitId;
            data.nHighestLevel = nLevel;
            data.bOnlyOneLitFromHighest = true;
        } else if (nLevel == data.nHighestLevel && data.bOnlyOneLitFromHighest == true) {
            data.bOnlyOneLitFromHighest = false;
        }
    }

    if (highestId != 0) {
        std::swap(conflCls[0], conflCls[highestId]);
        if (highestId > 1) {
            // Only a clause of three or more literals can have its highest literal beyond position 1.
            remove(watches[~conflCls[highestId]], Watcher(cind, lit_Undef));
            watches[~conflCls[0]].push(Watcher(cind, conflCls[1]));
        }
    }

    return data;
}

bool Solver::locked(const Clause& c) const
{
    int i = c.size() != 2 ? 0 : (value(c[0]) == l_True ? 0 : 1);
    return value(c[i]) == l_True && reason(var(c[i])) != CRef_Undef && ca.lea(reason(var(c[i]))) == &c;
}

}  // namespace Ostrel
