// Seeded diversity for the solvers of a portfolio: tiny random initial scores for all three
// branching heuristics (so that the one that is active, distance first, then CHB or VSIDS,
// breaks its ties between unbumped variables differently for every seed), optionally random
// initial phases, and the walker's own random stream. The scores stay far below the first bump,
// so they only order what the search has not yet ranked.
#include "core/Solver.h"

namespace Ostrel {

namespace {

uint64_t mix(uint64_t& x)
{
    x += 0x9E3779B97F4A7C15ULL;
    uint64_t z = x;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// In [0, 1).
double unit(uint64_t& x) { return (double)(mix(x) >> 11) * (1.0 / 9007199254740992.0); }

}  // namespace

void Solver::diversify(uint64_t seed, bool random_phases)
{
    uint64_t x = seed;
    const int n = nVars();
    // A lean solver's CHB and VSIDS scores wait until their heuristic branches (writeDrawnScores).
    if (chb_later || vsids_later) chb_drawn = true, chb_seed = seed, chb_drawn_phases = random_phases;
    for (Var v = 0; v < n; v++) {
        const double vsids = unit(x) * 1e-5;
        if (!vsids_later) activity_VSIDS[v] = vsids;
        const double chb = unit(x) * 1e-5;
        if (!chb_later) activity_CHB[v] = chb;
        activity_distance[v] = unit(x) * 1e-5;
        if (random_phases) polarity[v] = (char)(mix(x) & 1);
    }
    // Every distance activity is now non-zero: rescales go over all of them.
    dist_dense = true;
    dist_live.clear();
    walk_rng = mix(x) | 1;
    rebuildOrderHeap();
}

// Draws diversify's stream again and writes draw k (0: VSIDS, 1: CHB) of every variable into act.
void Solver::writeDrawnScores(int k, ZeroedVec<double>& act)
{
    uint64_t x = chb_seed;
    const int n = nVars();
    for (Var v = 0; v < n; v++) {
        for (int d = 0; d < 3; d++) {
            const double score = unit(x) * 1e-5;
            if (d == k) act[v] = score;
        }
        if (chb_drawn_phases) mix(x);
    }
}

void Solver::writeChbScores()
{
    if (!chb_later) return;
    chb_later = false;
    if (chb_drawn) writeDrawnScores(1, activity_CHB);
}

void Solver::writeVsidsScores()
{
    if (!vsids_later) return;
    vsids_later = false;
    if (chb_drawn) writeDrawnScores(0, activity_VSIDS);
}

}  // namespace Ostrel
