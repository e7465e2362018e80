// An effort budget for learnt clause vivification, counted in propagation work: the literals a
// vivification assigns, against the search's propagations. On formulas with many learnt
// clauses of middling glue, vivifying every one of them once can cost as much as the search
// itself; with a budget the clauses beyond it stay as they are until a later round, when the
// search has propagated enough to pay for them. Off by default (vivify_effort 0).
#include "core/Solver.h"

namespace Ostrel {

bool Solver::vivifyBudgetSpent() const
{
    return vivify_effort > 0 && (double)vivify_props > vivify_effort * (double)propagations;
}

void Solver::countVivified(int assigned)
{
    if (vivify_effort > 0) vivify_props += (uint64_t)assigned;
}

}  // namespace Ostrel
