// Irredundant binary and ternary clauses held once for several solvers of one process (the
// portfolio's threads) and only read by them. Binary: for every literal p, the literals a true
// p implies (the other literal of each clause that contains ~p). Ternary: for every literal p,
// the pairs of other literals of each clause that contains ~p, so a clause is in the lists of
// all three of its literals and nothing about it ever moves (no watched positions to update).
// A solver that uses them (useSharedClauses) propagates them besides its own watch lists; the
// reason of a literal they imply is a record of its own arena (two or three literals), one per
// variable of a shared clause, rewritten at each such assignment, so the clauses themselves
// need no room in any solver's arena and analysis sees ordinary clauses.
#ifndef Ostrel_SharedClauses_h
#define Ostrel_SharedClauses_h

#include <cstdint>
#include <vector>

#include "core/SolverTypes.h"

namespace Ostrel {

struct SharedClauses {
    int vars = 0;
    // By toInt(p): the binary list of p is implied[start[p] .. start[p + 1]); empty: none.
    std::vector<uint64_t> start;
    std::vector<Lit> implied;
    // By toInt(p): the ternary list of p is pairs[2 * tstart[p] .. 2 * tstart[p + 1]); empty: none.
    std::vector<uint64_t> tstart;
    std::vector<Lit> pairs;

    bool hasBinaries() const { return !start.empty(); }
    bool hasTernaries() const { return !tstart.empty(); }
    const Lit* begin(Lit p) const { return implied.data() + start[toInt(p)]; }
    const Lit* end(Lit p) const { return implied.data() + start[toInt(p) + 1]; }
    const Lit* tbegin(Lit p) const { return pairs.data() + 2 * tstart[toInt(p)]; }
    const Lit* tend(Lit p) const { return pairs.data() + 2 * tstart[toInt(p) + 1]; }
    uint64_t clauses() const { return implied.size() / 2; }
    uint64_t ternaries() const { return pairs.size() / 6; }
};

}  // namespace Ostrel

#endif
