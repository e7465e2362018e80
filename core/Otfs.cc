// On-the-fly strengthening and subsumption (-otfs). Each resolution step of the first-UIP
// analysis resolves the resolvent with the reason C of a literal p. The new resolvent holds
// every literal of C but p, so when it has |C| - 1 literals it is C without p: C may drop p.
// The conflicting clause may likewise drop the pivots resolved from it while the resolvent
// holds none but its own literals. When the last resolvent (the learnt clause before
// minimisation) is such a clause, the learnt clause, a subset of it, replaces that clause in
// place instead of being stored beside it.
//
// The clauses are rewritten once the analysis is over: the proof steps (the new clause with
// the hints of its resolution, then the old one deleted) before the backtrack, while the
// reasons are still on the trail; the literals and watches after it. A strengthened clause
// that is not the last resolvent keeps two literals of the conflict level (the analysis had
// two or more left), which the backtrack unassigns, so it is watched by two free literals and
// is neither unit nor false. Shared clauses (the portfolio's) are left alone.
#include "core/Proof.h"
#include "core/Solver.h"

namespace Ostrel {

// A stamp that no variable holds yet.
uint32_t Solver::otfsFreshStamp()
{
    if (otfs_stamp.size() < nVars()) otfs_stamp.growTo(nVars(), 0);
    if (++otfs_epoch == 0) {
        for (int i = 0; i < otfs_stamp.size(); i++) otfs_stamp[i] = 0;
        otfs_epoch = 1;
    }
    return otfs_epoch;
}

void Solver::otfsBegin(CRef confl, int resolvent)
{
    otfs_cands.clear();
    otfs_dropped.clear();
    otfs_keep = 0;
    otfs_keep_final = false;
    if (confl == CRef_Shared || confl == bin_conflict || confl == tern_conflict) {
        otfs_confl_size = 0;  // never a strict superset of the resolvent
        return;
    }
    const uint32_t mark = otfsFreshStamp();
    const Clause& c = ca[confl];
    for (int i = 0; i < c.size(); i++) otfs_stamp[var(c[i])] = mark;
    otfs_confl_stamp = mark;
    otfs_confl_size = c.size();
    otfs_in = resolvent;  // every literal of a level above 0 is marked
}

// p was resolved on with its reason cr of sz literals; resolvent literals are marked now.
void Solver::otfsStep(CRef cr, Lit p, int sz, int resolvent, bool final)
{
    if (otfs_confl_size > 0 && otfs_stamp[var(p)] == otfs_confl_stamp) {
        otfs_in--;
        otfs_dropped.push(p);
    }
    // A binary reason would become the unit that the learnt clause is then anyway. The
    // analysis leaves out literals of level 0: a reason with one has fewer literals in the
    // resolvent than sz - 1, which the resolvent may then reach with literals of its own.
    if (cr != CRef_Shared && sz > 2 && resolvent == sz - 1) {
        const Clause& c = ca[cr];
        int i = 1;
        while (i < sz && level(var(c[i])) > 0) i++;
        if (i == sz) {
            otfs_cands.push(OtfsCand{cr, p, final});
            return;  // the conflicting clause would become the same clause
        }
    }
    if (resolvent == otfs_in && resolvent < otfs_confl_size) {
        otfs_keep = otfs_dropped.size();
        otfs_keep_final = final;
    }
}

namespace {

// Whether every literal of the learnt clause is in lits[0..n).
bool within(const vec<Lit>& learnt, const Lit* lits, int n, vec<uint32_t>& stamp, uint32_t mark)
{
    for (int i = 0; i < n; i++) stamp[var(lits[i])] = mark;
    for (int i = 0; i < learnt.size(); i++)
        if (stamp[var(learnt[i])] != mark) return false;
    return true;
}

}  // namespace

// The glue of lits under the current assignment.
static int glueOf(Solver& S, const Lit* lits, int n)
{
    S.nextStamp();
    int glue = 0;
    for (int i = 0; i < n; i++) {
        const int lv = S.level(var(lits[i]));
        if (lv != 0 && S.seen2[lv] != S.counter) S.seen2[lv] = S.counter, glue++;
    }
    return glue;
}

CRef Solver::otfsPrepare(CRef confl, const vec<Lit>& learnt)
{
    otfs_crefs.clear();
    otfs_ends.clear();
    otfs_lbds.clear();
    otfs_lits.clear();
    CRef into = CRef_Undef;

    // The strengthened clauses' literals, the last resolvent's last.
    for (int k = 0; k < otfs_cands.size(); k++) {
        const Clause& c = ca[otfs_cands[k].cr];
        const int from = otfs_lits.size();
        for (int i = 1; i < c.size(); i++) otfs_lits.push(c[i]);
        if (otfs_cands[k].final) {
            if (learnt.size() >= 2 && within(learnt, &otfs_lits[from], c.size() - 1, otfs_stamp, otfsFreshStamp()))
                into = otfs_cands[k].cr;
            otfs_lits.shrink(otfs_lits.size() - from);  // replaced by the learnt clause, or left as it is
            continue;
        }
        otfs_crefs.push(otfs_cands[k].cr);
        otfs_ends.push(otfs_lits.size());
    }
    if (otfs_keep > 0) {
        // The conflicting clause without the pivots resolved from it up to its step.
        const Clause& c = ca[confl];
        const int from = otfs_lits.size();
        const uint32_t pivots = otfsFreshStamp();
        for (int i = 0; i < otfs_keep; i++) otfs_stamp[var(otfs_dropped[i])] = pivots;
        for (int i = 0; i < c.size(); i++)
            if (otfs_stamp[var(c[i])] != pivots) otfs_lits.push(c[i]);
        const int n = otfs_lits.size() - from;
        if (otfs_keep_final) {
            if (learnt.size() >= 2 && within(learnt, &otfs_lits[from], n, otfs_stamp, otfsFreshStamp())) into = confl;
            otfs_lits.shrink(n);
        } else {
            otfs_crefs.push(confl);
            otfs_ends.push(otfs_lits.size());
        }
    }

    int from = 0;
    for (int k = 0; k < otfs_crefs.size(); k++) {
        const Clause& c = ca[otfs_crefs[k]];
        otfs_lbds.push(c.learnt() ? glueOf(*this, &otfs_lits[from], otfs_ends[k] - from) : 0);
        otfs_removed += (uint64_t)(c.size() - (otfs_ends[k] - from));
        (c.learnt() ? otfs_learnt : otfs_irred)++;
        from = otfs_ends[k];
    }
    if (into != CRef_Undef) {
        const Clause& c = ca[into];
        otfs_removed += (uint64_t)(c.size() - learnt.size());
        (c.learnt() ? otfs_learnt : otfs_irred)++;
        otfs_subsumed++;
    }

    if (proof != nullptr) {
        // The new clauses first, while the old ones still stand for their resolutions.
        const uint64_t learnt_id = proof_id;
        vec<uint64_t>& ids = proof_uhints;
        ids.clear();
        from = 0;
        for (int k = 0; k < otfs_crefs.size(); k++) {
            ids.push(proofResolvent(confl, &otfs_lits[from], otfs_ends[k] - from));
            from = otfs_ends[k];
        }
        for (int k = 0; k < otfs_crefs.size(); k++) {
            assert(!proof->lrat() || proofCid(otfs_crefs[k]) != 0);
            proofRemove(otfs_crefs[k]);
            if (proof->lrat()) proofCid(otfs_crefs[k]) = ids[k];
        }
        assert(into == CRef_Undef || !proof->lrat() || proofCid(into) != 0);
        if (into != CRef_Undef) proofRemove(into);  // the learnt clause, added already, takes its place
        proof_id = learnt_id;
    }
    return into;
}

// After the backtrack: each strengthened clause gets its new literals, two free ones watched.
void Solver::otfsRewrite()
{
    int from = 0;
    for (int k = 0; k < otfs_crefs.size(); k++) {
        const CRef cr = otfs_crefs[k];
        const int n = otfs_ends[k] - from;
        detachClause(cr, true);
        Clause& c = ca[cr];
        int free = 0;
        for (int i = 0; i < n; i++) {
            const Lit l = otfs_lits[from + i];
            c[i] = l;
            if (free < 2 && value(l) == l_Undef) {
                c[i] = c[free];
                c[free++] = l;
            }
        }
        assert(free == 2);
        c.shrink(c.size() - n);
        if (c.learnt()) {
            if (otfs_lbds[k] < c.lbd()) {
                c.set_lbd(otfs_lbds[k]);
                if (c.mark() != CORE) fileLearnt(cr, otfs_lbds[k], core_lbd_cut, false);  // a better tier
            }
        } else if (c.has_extra())
            c.calcAbstraction();
        attachClause(cr);
        from = otfs_ends[k];
    }
}

// After the backtrack: the learnt clause (its literals in the order it is asserted in) takes
// the place of the clause it subsumes.
void Solver::otfsReplace(CRef cr, const vec<Lit>& learnt, int lbd)
{
    detachClause(cr, true);
    Clause& c = ca[cr];
    for (int i = 0; i < learnt.size(); i++) c[i] = learnt[i];
    c.shrink(c.size() - learnt.size());
    if (c.learnt()) {
        if (lbd < c.lbd()) {
            c.set_lbd(lbd);
            if (c.mark() != CORE) fileLearnt(cr, lbd, core_lbd_cut, false);  // a better tier
        } else
            touchLearnt(c);
    } else if (c.has_extra())
        c.calcAbstraction();
    attachClause(cr);
    if (proof != nullptr) proofBind(cr);
}

}  // namespace Ostrel
