// The learnt clause tiers: the periodic review of tier 2 and the halving of the local tier.
// The mark of a clause, not the list it sits in, says which tier it belongs to; entries whose
// clause carries another mark are stale and are dropped here.
#include "core/Solver.h"
#include "mtl/Sort.h"

namespace Ostrel {

// Deletion order of the local tier: longer clauses before binary ones, higher LBD first, then
// the smaller gap between the highest level and the LBD.
bool Solver::reduceDB_lt::operator()(CRef x, CRef y) const
{
    const Clause& c = ca[x];
    const Clause& d = ca[y];
    if (c.size() > 2 && d.size() == 2) return true;
    if (d.size() > 2 && c.size() == 2) return false;
    if (c.size() == 2 && d.size() == 2) return false;

    if (c.lbd() > d.lbd()) return true;
    if (c.lbd() < d.lbd()) return false;

    return c.max() - c.lbd() < d.max() - d.lbd();
}

// Removes the first half of the sorted local tier. A clause whose removable flag is clear is
// spared once (the flag is set again) and pushes the boundary one further; locked clauses and
// stale entries count against the half.
void Solver::reduceDB()
{
    int i, j;

    sort(learnts_local, reduceDB_lt(ca));

    int limit = learnts_local.size() / 2;
    for (i = j = 0; i < learnts_local.size(); i++) {
        Clause& c = ca[learnts_local[i]];
        if (c.mark() == LOCAL) {
            if (c.removable() && !locked(c) && i < limit)
                removeClause(learnts_local[i]);
            else {
                if (!c.removable()) limit++;
                c.removable(true);
                learnts_local[j++] = learnts_local[i];
            }
        }
    }
    learnts_local.shrink(i - j);

    checkGarbage();
}

// Demotes to the local tier every unlocked tier-2 clause that no conflict analysis has used
// for more than tier2_keep conflicts (30000 by default).
void Solver::reduceDB_Tier2()
{
    int i, j;
    for (i = j = 0; i < learnts_tier2.size(); i++) {
        Clause& c = ca[learnts_tier2[i]];
        if (c.mark() == TIER2) {
            if (!locked(c) && (uint32_t)(c.touched() + (uint32_t)tier2_keep) < conflicts) {
                learnts_local.push(learnts_tier2[i]);
                c.mark(LOCAL);
                c.activity() = 0;
                claBumpActivity(c);
            } else
                learnts_tier2[j++] = learnts_tier2[i];
        }
    }
    learnts_tier2.shrink(i - j);
}

}  // namespace Ostrel
