// Target phases only in the stable search (-target-stable). The warm-up restarts by the glue
// averages; deciding by the target there (the assignment of the longest trail since the last
// rephase) pulls every descent back to the same assignment, and on bounded model checking
// formulas the warm-up then needed several times the conflicts to find a model, or found none.
// The target is still tracked during the warm-up (the best phases too), so the stable search
// that follows starts from it.
#include "core/Solver.h"

namespace Ostrel {

// Called before every search call of the stable search; warm tells whether it is the warm-up.
void Solver::chooseDecisionPhases(bool warm)
{
    decide_target = target_phases && !(target_stable && warm);
}

}  // namespace Ostrel
