// What can end or redirect a solve besides its answer: the per-solver clock of the switch to
// VSIDS, the terminate callback and the conflict, propagation and time budgets.
#include "core/Solver.h"

namespace Ostrel {

static double secondsSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Called when a solve starts: budgets count from here.
void Solver::startLimits()
{
    solve_start = std::chrono::steady_clock::now();
    conflict_limit = conflict_budget >= 0 ? conflicts + (uint64_t)conflict_budget : UINT64_MAX;
    propagation_limit = propagation_budget >= 0 ? propagations + (uint64_t)propagation_budget : UINT64_MAX;
    time_polls = 0;
    limits_armed = terminate_cb != nullptr || conflict_budget >= 0 || propagation_budget >= 0 || time_budget > 0;
}

// A reached limit raises the interrupt flag, so that the loops of solve_ stop as well; the flag
// is cleared when the solve ends. The clock is read only every 64th poll.
bool Solver::limitReached()
{
    bool stop = conflicts >= conflict_limit || propagations >= propagation_limit || (terminate_cb != nullptr && terminate_cb(terminate_data) != 0) ||
                (time_budget > 0 && (++time_polls & 63) == 0 && secondsSince(solve_start) >= time_budget);
    if (stop) asynch_interrupt.store(true, std::memory_order_relaxed);
    return stop;
}

bool Solver::switchDue() const
{
    return switch_mode.load(std::memory_order_relaxed) || (switch_seconds > 0 && secondsSince(solve_start) >= switch_seconds);
}

}  // namespace Ostrel
