// Irredundant clauses held once for several solvers of one process (the
// portfolio's threads) and only read by them. Binary: for every literal p, the literals a true
// p implies (the other literal of each clause that contains ~p). Ternary: for every literal p,
// the pairs of other literals of each clause that contains ~p, so a clause is in the lists of
// all three of its literals and nothing about it ever moves (no watched positions to update).
// Longer clauses: flat, with read-only occurrence lists; each solver keeps a byte per clause
// that counts its literals not yet propagated false.
// A solver that uses them (useSharedClauses) propagates them besides its own watch lists; the
// reason of a literal a binary or ternary one implies is CRef_Shared, its clause's literals kept
// by variable (Solver::shared_why, written at each such assignment), that of a longer one a
// record of its own arena (as long as the clause), so the clauses themselves need no room in
// any solver's arena.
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

    // Clauses of four to kMaxLong distinct variables: clause i is lits[lstart[i] .. lstart[i + 1]);
    // empty: none. By toInt(p): the clauses that contain ~p are occ[ostart[p] .. ostart[p + 1]),
    // so propagating p visits each clause one of whose literals it makes false. A solver counts,
    // per clause, its literals not yet made false (one byte: hence the length bound).
    static const int kMaxLong = 255;
    static const int kOccPad = 8;
    std::vector<uint64_t> lstart;
    std::vector<Lit> lits;
    std::vector<uint64_t> ostart;
    std::vector<uint32_t> occ;

    bool hasBinaries() const { return !start.empty(); }
    bool hasLong() const { return !lstart.empty(); }
    uint32_t longClauses() const { return lstart.empty() ? 0 : (uint32_t)(lstart.size() - 1); }
    const Lit* lbegin(uint32_t i) const { return lits.data() + lstart[i]; }
    const Lit* lend(uint32_t i) const { return lits.data() + lstart[i + 1]; }
    const uint32_t* obegin(Lit p) const { return occ.data() + ostart[toInt(p)]; }
    const uint32_t* oend(Lit p) const { return occ.data() + ostart[toInt(p) + 1]; }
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
