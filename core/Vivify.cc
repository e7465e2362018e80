// Vivification of the core and tier-2 learnt clauses at level 0: the negations of a clause's
// literals are assigned one by one and propagated without levels; a conflict or a literal
// that becomes true shows that a prefix suffices, and a small analysis over that trail may
// shorten the clause further. Each learnt clause is vivified at most once in its life.
#include "core/Proof.h"
#include "core/SharedClauses.h"
#include "core/Solver.h"

namespace Ostrel {

// The trail and the values as raw pointers: a byte store into the values could otherwise
// alias the trail's fields and force them to be reloaded for each literal.
void Solver::cancelUntilTrailRecord()
{
    if (shared_cls != nullptr && shared_cls->hasLong()) uncountLong(trailRecord, -1);
    const Lit* const tr = trail;
    lbool* const vals = assigns;
    for (int c = trail.size() - 1; c >= trailRecord; c--) vals[toInt(tr[c])] = vals[toInt(tr[c]) ^ 1] = l_Undef;
    qhead = trailRecord;
    trail.shrink(trail.size() - trailRecord);
}

// Unit propagation that records no levels and counts nothing (the search's loop, see
// propagateWatches); the lists are compacted as in the search's propagation.
CRef Solver::simplePropagate() { return propagateWatches<false>(); }

// Collects the vivification literals whose negations take part in the conflict (or imply
// the true literal), walking the trail above trailRecord from the most recent assignment.
void Solver::simpleAnalyze(CRef confl, vec<Lit>& out_learnt, bool True_confl)
{
    int pathC = 0;
    Lit p = lit_Undef;
    int index = trail.size() - 1;
    // Raw pointers read once, not after every byte store into 'seen'.
    char* const marks = seen;
    const VarData* const vd = vardata;
    const lbool* const vals = assigns;
    uint32_t* const arena = ca.base();
    const Lit* const tr = trail;
    const int record = trailRecord;

    for (;;) {
        if (confl != CRef_Undef) {
            const Lit* lits;
            Lit why[3];
            int sz;
            if (confl != CRef_Shared) {
                Clause& c = *reinterpret_cast<Clause*>(arena + confl);
                sz = c.size();
                if (p != lit_Undef && sz == 2) impliedFirst(&c[0], vals);
                lits = &c[0];
            } else
                // The reason of p, or first of the true literal (out_learnt[0]).
                lits = sharedWhy(var(p != lit_Undef ? p : out_learnt[0]), sz, why);
            // Starting from a true literal, its own position 0 is skipped like a reason's.
            for (int j = (p == lit_Undef && !True_confl) ? 0 : 1; j < sz; j++) {
                const Var v = var(lits[j]);
                if (!marks[v]) {
                    marks[v] = 1;
                    pathC++;
                }
            }
        } else {
            // p was assigned by the vivification itself: its negation is a clause literal.
            out_learnt.push(~p);
        }
        if (pathC == 0) break;

        while (!marks[var(tr[index--])])
            ;
        // A level-0 fact ends the walk; its mark is left set, which no later analysis reads.
        if (record > index + 1) break;
        p = tr[index + 1];
        confl = vd[var(p)].reason;
        marks[var(p)] = 0;
        pathC--;
    }
}

void Solver::simplifyLearnt(Clause& c)
{
    trailRecord = trail.size();

    bool True_confl = false;
    int i, j;
    CRef confl = CRef_Undef;
    for (i = 0, j = 0; i < c.size(); i++) {
        if (value(c[i]) == l_Undef) {
            simpleUncheckEnqueue(~c[i]);
            c[j++] = c[i];
            confl = simplePropagate();
            if (confl != CRef_Undef) break;
        } else if (value(c[i]) == l_True) {
            c[j++] = c[i];
            True_confl = true;
            confl = reason(var(c[i]));
            break;
        }
        // A false literal is dropped.
    }
    c.shrink(c.size() - j);

    if (confl != CRef_Undef || True_confl) {
        simp_learnt_clause.clear();
        if (True_confl) simp_learnt_clause.push(c.last());
        simpleAnalyze(confl, simp_learnt_clause, True_confl);

        if (simp_learnt_clause.size() < c.size()) {
            for (i = 0; i < simp_learnt_clause.size(); i++) c[i] = simp_learnt_clause[i];
            c.shrink(c.size() - i);
        }
    }

    if (proof != nullptr) proofVivified(c, confl);
    countVivified(trail.size() - trailRecord);
    cancelUntilTrailRecord();
}

// One pass over a tier, compacting the list in place. The tier-2 pass also hands the clauses
// whose LBD fell to the core cut over to learnts_core. An interrupt ends the pass at the next
// clause, the rest kept as they are: a pass over many clauses takes long enough to hold up a
// stop that must be reported promptly (a portfolio, an MPI job that its launcher is ending).
static bool simplifyTier(Solver& S, vec<CRef>& list, bool is_tier2)
{
    int ci, cj;
    for (ci = 0, cj = 0; ci < list.size(); ci++) {
        CRef cr = list[ci];
        Clause& c = S.ca[cr];

        if (S.removed(cr)) continue;

        if (c.simplified() || S.vivifyBudgetSpent() || S.interrupted()) {
            list[cj++] = list[ci];
            continue;
        }

        bool sat = false, false_lit = false;
        for (int i = 0; i < c.size(); i++) {
            if (S.value(c[i]) == l_True) {
                sat = true;
                break;
            } else if (S.value(c[i]) == l_False)
                false_lit = true;
        }
        if (sat) {
            S.removeClause(cr);
            continue;
        }

        S.detachClause(cr, true);
        if (S.proof != nullptr) S.proofVivifyBegin(cr);

        if (false_lit) {
            int li, lj;
            for (li = lj = 0; li < c.size(); li++)
                if (S.value(c[li]) != l_False) c[lj++] = c[li];
            c.shrink(li - lj);
        }

        assert(c.size() > 1);
        S.simplifyLearnt(c);
        assert(c.size() > 0);

        if (c.size() == 1) {
            // A unit becomes a level-0 fact; the record itself is released.
            S.uncheckedEnqueue(c[0]);
            CRef confl = S.propagate();
            if (confl != CRef_Undef) {
                if (S.proof != nullptr) S.proofEmpty(confl);
                S.ok = false;
                return false;
            }
            c.mark(1);
            S.ca.free(cr);
        } else {
            S.attachClause(cr);
            if (S.proof != nullptr) S.proofBind(cr);
            list[cj++] = list[ci];

            int nblevels = S.computeLBD(c);
            if (nblevels < c.lbd()) c.set_lbd(nblevels);

            if (is_tier2 && c.lbd() <= S.core_lbd_cut) {
                cj--;
                S.learnts_core.push(cr);
                c.mark(CORE);
            }

            c.setSimplified(true);
        }
    }
    list.shrink(ci - cj);
    return true;
}

bool Solver::simplifyLearnt_core() { return simplifyTier(*this, learnts_core, false); }

bool Solver::simplifyLearnt_tier2() { return simplifyTier(*this, learnts_tier2, true); }

bool Solver::simplifyAll()
{
    if (!ok) return false;
    CRef confl = propagate();
    if (confl != CRef_Undef) {
        if (proof != nullptr) proofEmpty(confl);
        return ok = false;
    }

    if (!simplifyLearnt_core()) return ok = false;
    if (!simplifyLearnt_tier2()) return ok = false;

    checkGarbage();

    return true;
}

}  // namespace Ostrel
