// The statistics block the program prints after a run: the search counters of one solver and
// the CPU time they were reached in. The counters travel as a plain record, so a program that
// solves elsewhere (another thread or process) prints the block of the solver that answered.
#ifndef Ostrel_StatsOutput_h
#define Ostrel_StatsOutput_h

#include <cstdint>
#include <cstdio>

#include "core/Solver.h"

namespace Ostrel {

struct SearchCounts {
    uint64_t starts, conflicts, decisions, rnd_decisions, propagations, tot_literals, max_literals;
    uint64_t rephases, walks, walk_flips, walk_models;  // the phase extensions (0 when off)
    uint64_t shrunk_levels, shrunk_literals;            // learnt clause shrinking (0 when off)
    bool otfs;                                          // on-the-fly strengthening is on, and its counts
    uint64_t otfs_irred, otfs_learnt, otfs_removed, otfs_subsumed;
    // The glue limits of -tier-glue (tier_glue 0 when off): the last ones, the number of
    // updates and the range each limit took.
    int64_t tier_glue, core_cut, tier2_cut, core_cut_min, core_cut_max, tier2_cut_min, tier2_cut_max;
    uint64_t tier_limit_updates;
};

static inline SearchCounts searchCounts(const Solver& s)
{
    return SearchCounts{s.starts,       s.conflicts,    s.decisions, s.rnd_decisions, s.propagations, s.tot_literals,
                        s.max_literals, s.rephases,     s.walks,     s.walk_flips,    s.walk_models,
                        s.shrunk_levels, s.shrunk_literals, s.otfs, s.otfs_irred, s.otfs_learnt,
                        s.otfs_removed, s.otfs_subsumed, s.tier_glue, s.core_lbd_cut,
                        s.tier2_lbd_cut, s.core_cut_min, s.core_cut_max, s.tier2_cut_min,
                        s.tier2_cut_max, s.tier_limit_updates};
}

static inline void printSearchStats(const SearchCounts& s, double cpu_time)
{
    float rnd_share = (float)s.rnd_decisions * 100 / (float)s.decisions;
    printf("c restarts              : {%lu}\n", (unsigned long)s.starts);
    printf("c conflicts             : {%-12lu}   (%.0f /sec)\n", (unsigned long)s.conflicts, s.conflicts / cpu_time);
    printf("c decisions             : {%-12lu}   (%4.2f %% random) (%.0f /sec)\n", (unsigned long)s.decisions,
           (double)rnd_share, s.decisions / cpu_time);
    printf("c propagations          : {%-12lu}   (%.0f /sec)\n", (unsigned long)s.propagations,
           s.propagations / cpu_time);
    printf("c conflict literals     : %-12lu   (%4.2f %% deleted)\n", (unsigned long)s.tot_literals,
           (double)((s.max_literals - s.tot_literals) * 100) / (double)s.max_literals);
    if (s.rephases > 0)
        printf("c rephases              : %lu   (walks %lu, flips %lu, models found by walking %lu)\n",
               (unsigned long)s.rephases, (unsigned long)s.walks, (unsigned long)s.walk_flips, (unsigned long)s.walk_models);
    if (s.shrunk_levels > 0)
        printf("c shrunk literals       : %lu   (levels %lu)\n", (unsigned long)s.shrunk_literals,
               (unsigned long)s.shrunk_levels);
    if (s.otfs)
        printf("c otfs strengthened     : %lu irredundant, %lu learnt   (%lu literals removed, %lu replaced by the learnt clause)\n",
               (unsigned long)s.otfs_irred, (unsigned long)s.otfs_learnt, (unsigned long)s.otfs_removed,
               (unsigned long)s.otfs_subsumed);
    if (s.tier_glue && s.tier_limit_updates == 0)
        printf("c tier glue limits      : core %d, tier-2 %d   (no update)\n", (int)s.core_cut, (int)s.tier2_cut);
    else if (s.tier_glue)
        printf("c tier glue limits      : core %d, tier-2 %d   (%lu updates, core %d-%d, tier-2 %d-%d)\n",
               (int)s.core_cut, (int)s.tier2_cut, (unsigned long)s.tier_limit_updates, (int)s.core_cut_min,
               (int)s.core_cut_max, (int)s.tier2_cut_min, (int)s.tier2_cut_max);
    printf("c CPU time              : {%g} s\n", cpu_time);
}

}  // namespace Ostrel

#endif
