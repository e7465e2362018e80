// Target and best phases and rephasing. The target is the assignment of the longest trail since
// the last rephase that propagation took without a conflict, the best the same over the
// longest ever trail since then too (both reset at a rephase); deciding by the target steers the
// search back towards the largest consistent assignment it has seen. Rephasing replaces the
// saved phases, on a growing conflict schedule, by the best phases, the walker's result, the
// original phases or their inversion in turn, so that the search does not stay in one region.
// All of it is off by default; the search then only tests next_rephase, which is the largest
// count, and track_trails and target_phases, which are false.
#include "core/Solver.h"

namespace Ostrel {

// Called when a solve starts: the options may have changed and variables been added since the
// last one.
void Solver::startPhases()
{
    track_trails = target_phases || rephasing;
    if (track_trails || walking) {
        while (target.size() < nVars()) target.push(2);
        while (best.size() < nVars()) best.push(2);
    }
    if (rephasing || walking) {
        if (next_rephase == UINT64_MAX) next_rephase = conflicts + (uint64_t)rephase_interval;
    } else
        next_rephase = UINT64_MAX;
}

// Every literal before the conflict level's first decision has a lower level and was propagated
// to the end without a conflict, so that prefix of the trail is a consistent assignment.
void Solver::trackTrail(int conflict_level)
{
    const int n = trail_lim[conflict_level - 1];
    if (n > target_size) {
        target_size = n;
        for (int i = 0; i < n; i++) target[var(trail[i])] = sign(trail[i]);
    }
    if (n > best_size) {
        best_size = n;
        for (int i = 0; i < n; i++) best[var(trail[i])] = sign(trail[i]);
    }
}

// At level 0. The cycle is best, walk, original, inverted (the steps of the options that are on:
// the walk alone without -rephase). The target becomes the new phases.
void Solver::rephase()
{
    assert(decisionLevel() == 0);
    const char* cycle = rephasing ? (walking ? "BWOI" : "BOI") : "W";
    const int len = rephasing ? (walking ? 4 : 3) : 1;
    const char step = cycle[rephases % len];
    rephases++;

    switch (step) {
    case 'B':
        for (Var v = 0; v < nVars(); v++)
            if (best[v] != 2) polarity[v] = best[v];
        break;
    case 'W':
        walk();
        break;
    case 'O':
        // The phase a variable starts with (newVar's default).
        for (Var v = 0; v < nVars(); v++) polarity[v] = 1;
        break;
    case 'I':
        for (Var v = 0; v < nVars(); v++) polarity[v] = 0;
        break;
    }

    if (target_phases)
        for (Var v = 0; v < nVars(); v++) target[v] = polarity[v];
    target_size = best_size = 0;
    next_rephase = conflicts + (uint64_t)rephase_interval * (rephases + 1);
}

}  // namespace Ostrel
