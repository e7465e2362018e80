// The glue limit of the core tier, the learnt clauses kept for good. The designed limit is 3;
// on formulas whose learnt clauses have low glue throughout (arithmetic circuits, cardinality
// encodings) a core of glue 3 grows without bound and every propagation pays for its watches.
// The option takes effect when the first solve starts: the search itself raises the limit once
// when it finds the core nearly empty, and later solves keep what it has become.
#include "core/Solver.h"

namespace Ostrel {

void Solver::startTiers()
{
    if (solves == 1) core_lbd_cut = core_glue;
}

}  // namespace Ostrel
