// Irredundant binary clauses held once for several solvers of one process (the portfolio's
// threads) and only read by them: for every literal p, the literals a true p implies (the
// other literal of each clause that contains ~p). A solver that uses them (useSharedBinaries)
// propagates them besides its own watch lists; the reason of a literal they imply is a
// two-literal record of its own arena, one per variable of a shared clause, rewritten at each such assignment,
// so the clauses themselves need no room in any solver's arena.
#ifndef Ostrel_SharedBinaries_h
#define Ostrel_SharedBinaries_h

#include <cstdint>
#include <vector>

#include "core/SolverTypes.h"

namespace Ostrel {

struct SharedBinaries {
    int vars = 0;
    std::vector<uint64_t> start;  // by toInt(p): the list of p is implied[start[p] .. start[p + 1])
    std::vector<Lit> implied;

    const Lit* begin(Lit p) const { return implied.data() + start[toInt(p)]; }
    const Lit* end(Lit p) const { return implied.data() + start[toInt(p) + 1]; }
    uint64_t clauses() const { return implied.size() / 2; }
};

}  // namespace Ostrel

#endif
