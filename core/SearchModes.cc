// Focused and stable modes (the option modes). A solve begins in the focused mode: decisions by
// the move-to-front queue (Vmtf.cc), restarts whenever the fast average of the learnt clauses'
// glue exceeds the slow one by a margin, at least kMinRestartGap conflicts apart. After
// modes_int conflicts it switches to the stable mode, which is the search without modes (its
// heaps, its Luby restarts, its warm-up budget carried over); from then on each mode runs for a
// budget of propagations: the propagations of the first focused mode, doubled after every
// stable-focused pair. Switches happen at restarts, at level 0.
#include <algorithm>

#include "core/Solver.h"

namespace Ostrel {

namespace {

constexpr double kGlueFast = 0.03;   // weight of a new glue in the fast average
constexpr double kGlueSlow = 1e-5;   // and in the slow one
constexpr double kGlueMargin = 1.1;  // restart when fast > margin * slow
constexpr uint64_t kMinRestartGap = 2;
constexpr int kMaxDoublings = 30;

}  // namespace

void Solver::startModes()
{
    mode_phase = 0;
    mode_end_conflicts = conflicts + (uint64_t)modes_int;
    mode_end_props = UINT64_MAX;
    mode_start_props = propagations;
    enterFocused();
}

void Solver::switchMode()
{
    assert(decisionLevel() == 0);
    if (mode_phase == 0) mode_base = std::max<uint64_t>(1, propagations - mode_start_props);
    mode_phase++;
    mode_switches++;
    const int doublings = std::min((mode_phase - 1) / 2, kMaxDoublings);
    mode_end_conflicts = UINT64_MAX;
    mode_end_props = propagations + (mode_base << doublings);
    mode_start_props = propagations;
    if (focused)
        leaveFocused();
    else
        enterFocused();
}

// At level 0. The stable mode's VSIDS flag is kept aside; VSIDS stays true while focused, so
// that assignments and backtracks leave the CHB counters alone.
void Solver::enterFocused()
{
    assert(decisionLevel() == 0);
    vmtfSync();
    stable_vsids = VSIDS;
    VSIDS = true;
    focused = true;
    mode_enter_conflicts = conflicts;
    vmtf_search = vmtf_last;
    focused_restart_next = conflicts + kMinRestartGap;
}

// At level 0. The heaps did not take back the variables the focused mode unassigned, so they
// are built anew; CHB's clock skips the focused conflicts, so that its pending decay covers the
// stable mode's conflicts only.
void Solver::leaveFocused()
{
    assert(decisionLevel() == 0);
    focused = false;
    VSIDS = stable_vsids;
    const uint32_t gap = (uint32_t)(conflicts - mode_enter_conflicts);
    if (!VSIDS && gap > 0) {
        for (int v = 0; v < canceled.size(); v++) canceled[v] += gap;
        for (int v = 0; v < picked.size(); v++) picked[v] += gap;
    }
    rebuildOrderHeap();
}

// The averages start as plain means (weight 1/n until it falls to the target weight), so that
// the slow one is meaningful long before 1/kGlueSlow conflicts.
void Solver::focusedConflict(int glue)
{
    focused_conflicts++;
    glue_count++;
    const double first = 1.0 / (double)glue_count;
    glue_fast += std::max(first, kGlueFast) * ((double)glue - glue_fast);
    glue_slow += std::max(first, kGlueSlow) * ((double)glue - glue_slow);
}

bool Solver::focusedRestartDue()
{
    if (modeSwitchDue()) return true;
    if (conflicts < focused_restart_next || glue_fast <= kGlueMargin * glue_slow) return false;
    focused_restart_next = conflicts + kMinRestartGap;
    focused_restarts++;
    return true;
}

}  // namespace Ostrel
