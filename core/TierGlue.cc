// The glue limits of the learnt tiers taken from the glue of the clauses that conflict analysis
// actually uses (-tier-glue). Where most uses are of glue 2 or less (arithmetic circuits,
// factoring) a core of glue 3 holds many clauses the search rarely needs, and every propagation
// pays for their watches; where the used glues are high the limits rise, up to tier_glue_max
// and twice that (-extended keeps them at most at the fixed 3 and 6). A clause is placed by its
// glue when it is learnt and when analysis or vivification lowers its glue; when a limit falls,
// the clauses above it move down at once to the tier their glue earns.
#include <algorithm>

#include "core/Solver.h"

namespace Ostrel {

bool Solver::tierLimitsFromUses(const uint64_t* uses, int bins, double core_share, double tier2_share, int core_max,
                                int& core, int& tier2)
{
    uint64_t total = 0;
    for (int g = 0; g < bins; g++) total += uses[g];
    if (total == 0) return false;
    // The smallest glue whose uses, with those of every lower glue, reach share of the total.
    auto covering = [&](double share) {
        const double want = share * (double)total;
        uint64_t sum = 0;
        for (int g = 0; g < bins; g++) {
            sum += uses[g];
            if ((double)sum >= want) return g;
        }
        return bins - 1;
    };
    core = std::min(std::max(covering(core_share), 1), core_max);
    tier2 = std::min(std::max(covering(tier2_share), core + 1), 2 * core_max);
    return true;
}

void Solver::updateTierLimits()
{
    next_tier_limits = conflicts + (uint64_t)tier_glue_int;
    int core = core_lbd_cut, tier2 = tier2_lbd_cut;
    if (!tierLimitsFromUses(glue_uses, kGlueUseBins, tier_glue_core, tier_glue_tier2, tier_glue_max, core, tier2))
        return;
    for (uint64_t& n : glue_uses) n /= 2;

    if (tier_limit_updates++ == 0) {
        core_cut_min = core_cut_max = core;
        tier2_cut_min = tier2_cut_max = tier2;
    }
    core_cut_min = std::min(core_cut_min, core), core_cut_max = std::max(core_cut_max, core);
    tier2_cut_min = std::min(tier2_cut_min, tier2), tier2_cut_max = std::max(tier2_cut_max, tier2);

    const bool core_fell = core < core_lbd_cut, tier2_fell = tier2 < tier2_lbd_cut;
    core_lbd_cut = core;
    tier2_lbd_cut = tier2;

    // A core clause above the new limit starts in tier 2 as if just used there; one above the
    // tier-2 limit too goes on to the local tier with the others below.
    int i, j;
    if (core_fell) {
        for (i = j = 0; i < learnts_core.size(); i++) {
            Clause& c = ca[learnts_core[i]];
            if (c.mark() == CORE && c.lbd() > core) {
                c.mark(TIER2);
                c.touched() = (uint32_t)conflicts;
                learnts_tier2.push(learnts_core[i]);
            } else
                learnts_core[j++] = learnts_core[i];
        }
        learnts_core.shrink(i - j);
    }
    // As in the review of tier 2, a clause that is the reason of an assignment stays for now.
    if (core_fell || tier2_fell) {
        for (i = j = 0; i < learnts_tier2.size(); i++) {
            Clause& c = ca[learnts_tier2[i]];
            if (c.mark() == TIER2 && c.lbd() > tier2 && !locked(c)) {
                c.mark(LOCAL);
                c.activity() = 0;
                claBumpActivity(c);
                learnts_local.push(learnts_tier2[i]);
            } else
                learnts_tier2[j++] = learnts_tier2[i];
        }
        learnts_tier2.shrink(i - j);
    }
}

}  // namespace Ostrel
