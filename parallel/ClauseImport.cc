// Importing shared clauses at level 0. A clause keeps its literals and, with an LRAT proof, its
// exporter's id: literals false at level 0 stay in it (behind the watched ones), so it is the
// clause the proof holds and no new step is needed. Units become level-0 facts; a clause with
// one literal left becomes the reason of that literal; one with none refutes the formula.
#include "parallel/ClauseImport.h"

#include "core/Proof.h"
#include "core/Solver.h"
#include "parallel/SharedProof.h"

namespace Ostrel {

// The unit tables of the proof cover every variable (they do once a clause has been loaded).
static void growUnitTables(Solver& s)
{
    if (s.proof_units.size() < s.nVars()) {
        s.proof_units.growTo(s.nVars(), 0);
        s.proof_mark.growTo(s.nVars(), 0);
        s.proof_bin.growTo(s.nVars(), CRef_Undef);
    }
}

// Every literal of lits is false at level 0: the empty clause, from their units and the clause.
static void refute(Solver& s, const vec<Lit>& lits, uint64_t id)
{
    s.ok = false;
    if (s.proof == nullptr || s.proof_empty) return;
    s.proof_empty = true;
    vec<uint64_t>& hints = s.proof_hints;
    hints.clear();
    if (s.proof->lrat()) {
        for (int i = 0; i < lits.size(); i++) hints.push(s.proofUnit(var(lits[i])));
        hints.push(id);
    }
    s.proof->add(nullptr, 0, hints.size() ? &hints[0] : nullptr, hints.size());
}

bool importClauses(Solver& s, const std::vector<int32_t>& records, SharedProof* proof, vec<Lit>& lits,
                   uint64_t& imported)
{
    if (!s.ok) return false;
    if (s.proof != nullptr) growUnitTables(s);
    for (size_t k = 0; k < records.size();) {
        const int n = records[k];
        const int lbd = records[k + 1];
        const uint64_t id = (uint64_t)(uint32_t)records[k + 2] | ((uint64_t)(uint32_t)records[k + 3] << 32);
        lits.clear();
        for (int i = 0; i < n; i++) lits.push(toLit(records[k + 4 + i]));
        k += 4 + (size_t)n;

        // The literals not false at level 0 go first; a true one makes the clause useless.
        int open = 0;
        bool satisfied = false;
        for (int i = 0; i < n && !satisfied; i++) {
            lbool v = s.value(lits[i]);
            if (v == l_True)
                satisfied = true;
            else if (v == l_Undef) {
                Lit t = lits[open];
                lits[open++] = lits[i];
                lits[i] = t;
            }
        }
        if (satisfied) continue;
        imported++;
        if (open == 0) {
            refute(s, lits, id);
            return false;
        }
        if (n == 1) {
            s.uncheckedEnqueue(lits[0]);
            if (s.proof != nullptr) s.proof_units[var(lits[0])] = id;
            continue;
        }

        CRef cr = s.ca.alloc(lits, true);
        Clause& c = s.ca[cr];
        c.set_lbd(lbd);
        c.set_max(lbd);
        // Another solver's clause is kept for good only at the lowest LBDs: otherwise the
        // core tier, which is never reduced, would grow by the learning of every thread.
        if (lbd <= 2 && lbd <= s.core_lbd_cut) {
            s.learnts_core.push(cr);
            c.mark(CORE);
        } else if (lbd <= kTier2GlueBound) {
            s.learnts_tier2.push(cr);
            c.mark(TIER2);
            c.touched() = (uint32_t)s.conflicts;
        } else {
            s.learnts_local.push(cr);
            s.claBumpActivity(c);
        }
        s.attachClause(cr);
        if (s.proof != nullptr) {
            if (s.proof->lrat()) s.proofCid(cr) = id;
            if (proof != nullptr) proof->hold((const Lit*)c, c.size());
        }
        if (open == 1) s.uncheckedEnqueue(lits[0], 0, cr);
    }

    CRef confl = s.propagate();
    if (confl != CRef_Undef) {
        if (s.proof != nullptr) s.proofEmpty(confl);
        s.ok = false;
        return false;
    }
    return true;
}

}  // namespace Ostrel
