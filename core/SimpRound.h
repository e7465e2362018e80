// One round of formula simplification over occurrence lists. While a round runs the
// irredundant clauses are not watched: they sit in a table (index -> clause) with a signature
// each, and every literal has the list of the table entries that contain it. Units found in
// the round are assigned at level 0 and propagated through the lists. The table, the lists and
// the marks exist only for the round; the solver's watches are rebuilt when it ends.
#ifndef Ostrel_SimpRound_h
#define Ostrel_SimpRound_h

#include <cstdint>

#include "core/Proof.h"
#include "core/Solver.h"

namespace Ostrel {

struct SimpRound {
    Solver& S;
    vec<CRef> cls;         // CRef_Undef once removed
    vec<uint64_t> ids;     // LRAT ids of the entries
    vec<uint64_t> sig;     // variable signatures (64 bits)
    vec<vec<int> > occ;    // by literal code; entries may be stale (removed clauses)
    vec<char> mark;        // by literal code, scratch, all zero between uses
    vec<int> queue;        // candidates for backward subsumption
    vec<char> queued;      // by entry
    vec<char> touched;     // by variable: an occurrence changed since its last elimination try
    vec<Lit> units;        // assigned in the round, not yet propagated through the lists
    int units_head;
    int64_t steps, step_limit;
    int grow_bound;        // the elimination's allowance of extra resolvents (-1: not set yet)
    vec<Lit> tmp, tmp2;
    vec<uint64_t> hints;

    explicit SimpRound(Solver& s) : S(s), units_head(0), steps(0), step_limit(0), grow_bound(-1) {}

    bool proofOn() const { return S.proof != nullptr; }
    bool lrat() const { return S.proof != nullptr && S.proof->lrat(); }
    bool out() const { return steps > step_limit; }
    bool removedVar(Var v) const { return v < S.var_removed.size() && S.var_removed[v] != 0; }
    bool keep(Var v) const { return S.isFrozen(v) || S.value(v) != l_Undef || removedVar(v); }

    Clause& clause(int i) { return S.ca[cls[i]]; }
    bool live(int i) const { return cls[i] != CRef_Undef; }

    // Table and lists.
    void build();
    void finish();
    int store(const vec<Lit>& lits, uint64_t id);
    void removeEntry(int i, bool from_proof);  // from_proof: the clause is deleted in the proof
    void cleanOcc(Lit p);
    void setSig(int i);
    void enqueue(int i)
    {
        if (!queued[i]) queued[i] = 1, queue.push(i);
    }

    // Proof steps of the round (no-ops without a proof).
    uint64_t proofAdd(const vec<Lit>& lits, const vec<uint64_t>& h);
    void proofDelete(uint64_t id, const Lit* lits, int n);

    // A stored clause cr, of proof id `id`, against the level-0 assignment (Simplify.cc).
    // Satisfied (a clause with a removed variable counts as one when drop_removed): the clause
    // is deleted, from the proof too. Shortened: tmp holds its literals that are not false, and
    // that clause replaces it in the proof under new_id. Unchanged: none is false.
    enum class AtLevelZero { Satisfied, Unchanged, Shortened };
    AtLevelZero atLevelZero(CRef cr, uint64_t id, bool drop_removed, uint64_t& new_id);

    // Drops literal p from entry i (its justification in hints); the entry becomes a unit
    // (assigned and dropped from the table) when one literal is left. False on a conflict.
    bool strengthen(int i, Lit p, const vec<uint64_t>& h);
    bool assignUnit(Lit p, uint64_t id);
    bool propagateUnits();

    // The techniques (their own files).
    bool subsume();                // Subsume.cc
    Lit subsumes(int c, int d);
    bool eliminate();              // Eliminate.cc
    bool eliminateVar(Var x);
    int growBound(const vec<Var>& cands);
    bool findGate(Var x, vec<int>& gate);
    bool substitute();             // Equivalence.cc
    bool gauss();                  // Gauss.cc
    bool congruence();             // Congruence.cc
    bool congruenceClosure();
};

}  // namespace Ostrel

#endif
