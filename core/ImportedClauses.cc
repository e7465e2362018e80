// Clauses from outside the solver at level 0: another solver's learnt clauses and facts. A
// clause keeps its literals and, with an LRAT proof, its exporter's id: literals false at
// level 0 stay in it (behind the watched ones), so it is the clause the proof holds and no new
// step is needed. Units become level-0 facts; a clause with one literal left becomes the reason
// of that literal; one with none refutes the formula.
#include "core/Proof.h"
#include "core/Solver.h"

namespace Ostrel {

uint64_t Solver::learntProofId() const { return proof != nullptr && proof->lrat() ? proof_id : 0; }

// Every literal of lits is false at level 0: the empty clause, from their units and the clause.
static void refute(Solver& s, const vec<Lit>& lits, uint64_t id, vec<uint64_t>& hints, bool& proof_empty, Proof* proof)
{
    if (proof == nullptr || proof_empty) return;
    proof_empty = true;
    hints.clear();
    if (proof->lrat()) {
        for (int i = 0; i < lits.size(); i++) hints.push(s.proofUnit(var(lits[i])));
        hints.push(id);
    }
    proof->add(nullptr, 0, hints.size() ? &hints[0] : nullptr, hints.size());
}

Solver::Imported Solver::importClause(vec<Lit>& lits, int glue, uint64_t lrat_id)
{
    assert(decisionLevel() == 0);
    if (proof != nullptr) growProofTables();

    // The literals not false at level 0 go first; a true one makes the clause useless.
    const int n = lits.size();
    int open = 0;
    for (int i = 0; i < n; i++) {
        lbool v = value(lits[i]);
        if (v == l_True) return Imported::Satisfied;
        if (v == l_Undef) {
            Lit t = lits[open];
            lits[open++] = lits[i];
            lits[i] = t;
        }
    }
    if (open == 0) {
        ok = false;
        refute(*this, lits, lrat_id, proof_hints, proof_empty, proof);
        return Imported::Refuted;
    }
    if (n == 1) {
        uncheckedEnqueue(lits[0]);
        if (proof != nullptr) proof_units[var(lits[0])] = lrat_id;
        return Imported::Fact;
    }

    CRef cr = ca.alloc(lits, true);
    Clause& c = ca[cr];
    c.set_lbd(glue);
    c.set_max(glue);
    c.setImported(true);
    // Another solver's clause is kept for good only at the lowest glues: otherwise the core
    // tier, which is never reduced, would grow by the learning of every thread.
    fileLearnt(cr, glue, core_lbd_cut < 2 ? core_lbd_cut : 2, true);
    attachClause(cr);
    if (proof != nullptr && proof->lrat()) proofCid(cr) = lrat_id;
    if (open == 1) uncheckedEnqueue(lits[0], 0, cr);
    return Imported::Stored;
}

bool Solver::propagateImported()
{
    CRef confl = propagate();
    if (confl != CRef_Undef) {
        if (proof != nullptr) proofEmpty(confl);
        ok = false;
        return false;
    }
    return true;
}

}  // namespace Ostrel
