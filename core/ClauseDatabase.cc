// The life of a clause inside the solver: adding input clauses, attaching and detaching,
// lazy removal, top-level simplification and the copying garbage collector.
#include <cstdio>

#include "core/Proof.h"
#include "core/Solver.h"
#include "mtl/Sort.h"

namespace Ostrel {

// Adds an input clause at level 0: sorted, duplicates and false literals dropped, satisfied or
// tautological clauses ignored, units assigned and propagated at once.
bool Solver::addClause_(vec<Lit>& ps)
{
    assert(decisionLevel() == 0);
    if (proof != nullptr) proofInputBegin(ps);
    if (!ok) return false;
    if (removed_vars > 0 && ps.size() > 0) restoreVars(&ps[0], ps.size());

    sort(ps);
    Lit p;
    int i, j;

    if (trail.size() == 0) {
        // Nothing is assigned yet, so no literal is true or false: only repeats and
        // complementary pairs matter (the common case while a formula is read).
        for (i = j = 0, p = lit_Undef; i < ps.size(); i++)
            if (ps[i] == ~p)
                return true;
            else if (ps[i] != p)
                ps[j++] = p = ps[i];
    } else {
        for (i = j = 0, p = lit_Undef; i < ps.size(); i++)
            if (value(ps[i]) == l_True || ps[i] == ~p)
                return true;
            else if (value(ps[i]) != l_False && ps[i] != p)
                ps[j++] = p = ps[i];
    }
    ps.shrink(i - j);
    if (proof != nullptr) proofInputStored(ps);

    if (ps.size() == 0)
        return ok = false;
    else if (ps.size() == 1) {
        uncheckedEnqueue(ps[0]);
        CRef confl = propagate();
        if (confl != CRef_Undef && proof != nullptr) proofEmpty(confl);
        return ok = (confl == CRef_Undef);
    } else {
        CRef cr = ca.alloc(ps, false);
        if (proof != nullptr) proofBind(cr);
        clauses.push(cr);
        if (bulk_load) {
            if (pending_from < 0) pending_from = clauses.size() - 1;
        } else
            attachClause(cr);
    }

    return true;
}

void Solver::attachClause(CRef cr)
{
    const Clause& c = ca[cr];
    assert(c.size() > 1);
    WatchLists& ws = c.size() == 2 ? watches_bin : watches;
    ws[~c[0]].push(Watcher(cr, c[1]));
    ws[~c[1]].push(Watcher(cr, c[0]));
    if (c.learnt())
        learnts_literals += c.size();
    else
        clauses_literals += c.size();
}

void Solver::setBulkLoad(bool b)
{
    if (!b) attachPending();
    bulk_load = b;
}

// Attaches the pending problem clauses of one watch family: counts the watchers each list
// will receive, reserves every list once at its final size, then appends the watchers in
// clause order. The lists are spread over memory, so the headers and the append positions of
// clauses a little ahead are prefetched.
template <class Family>
static void attachFamily(Solver& S, Family& ws, int from, bool binary, vec<uint32_t>& counts)
{
    const vec<CRef>& cs = S.clauses;
    const int n = cs.size();
    counts.growTo(2 * S.nVars(), 0);

    int members = 0;
    for (int k = from; k < n; k++) {
        const Clause& c = S.ca[cs[k]];
        if ((c.size() == 2) != binary) continue;
        counts[toInt(~c[0])]++;
        counts[toInt(~c[1])]++;
        members++;
    }
    if (members == 0) return;

    if ((int64_t)members * 4 >= (int64_t)counts.size()) {
        for (int l = 0; l < counts.size(); l++)
            if (counts[l] != 0) {
                Solver::WatchList w = ws[toLit(l)];
                w.capacity(w.size() + (int)counts[l]);
                counts[l] = 0;
            }
    } else
        for (int k = from; k < n; k++) {
            const Clause& c = S.ca[cs[k]];
            if ((c.size() == 2) != binary) continue;
            for (int m = 0; m < 2; m++) {
                int l = toInt(~c[m]);
                if (counts[l] != 0) {
                    Solver::WatchList w = ws[toLit(l)];
                    w.capacity(w.size() + (int)counts[l]);
                    counts[l] = 0;
                }
            }
        }

    const int ahead_header = 16, ahead_data = 8;
    for (int k = from; k < n; k++) {
        if (k + ahead_header < n) {
            const Clause& f = S.ca[cs[k + ahead_header]];
            __builtin_prefetch(ws[~f[0]].head());
            __builtin_prefetch(ws[~f[1]].head());
        }
        if (k + ahead_data < n) {
            const Clause& f = S.ca[cs[k + ahead_data]];
            const Solver::WatchList w0 = ws[~f[0]];
            const Solver::WatchList w1 = ws[~f[1]];
            __builtin_prefetch(w0.data() + w0.size(), 1);
            __builtin_prefetch(w1.data() + w1.size(), 1);
        }
        CRef cr = cs[k];
        const Clause& c = S.ca[cr];
        if ((c.size() == 2) != binary) continue;
        ws[~c[0]].push_(Solver::Watcher(cr, c[1]));
        ws[~c[1]].push_(Solver::Watcher(cr, c[0]));
        S.clauses_literals += c.size();
    }
}

void Solver::attachPendingClauses()
{
    int from = pending_from;
    pending_from = -1;
    attachFamily(*this, watches, from, false, bulk_counts);
    attachFamily(*this, watches_bin, from, true, bulk_counts);
    bulk_counts.clear(true);
}

void Solver::detachClause(CRef cr, bool strict)
{
    attachPending();
    const Clause& c = ca[cr];
    assert(c.size() > 1);
    WatchLists& ws = c.size() == 2 ? watches_bin : watches;

    if (strict) {
        remove(ws[~c[0]], Watcher(cr, c[1]));
        remove(ws[~c[1]], Watcher(cr, c[0]));
    } else {
        // Lazy detaching: the watchers go when the flagged lists are next cleaned.
        ws.smudge(~c[0]);
        ws.smudge(~c[1]);
    }

    if (c.learnt())
        learnts_literals -= c.size();
    else
        clauses_literals -= c.size();
}

void Solver::removeClause(CRef cr)
{
    Clause& c = ca[cr];

    if (proof != nullptr) proofRemove(cr);
    detachClause(cr);
    // The implied literal must not keep a reason that is about to disappear.
    if (locked(c)) {
        Lit implied = c.size() != 2 ? c[0] : (value(c[0]) == l_True ? c[0] : c[1]);
        vardata[var(implied)].reason = CRef_Undef;
    }
    c.mark(1);
    ca.free(cr);
}

bool Solver::satisfied(const Clause& c) const
{
    for (int i = 0; i < c.size(); i++)
        if (value(c[i]) == l_True) return true;
    return false;
}

void Solver::removeSatisfied(vec<CRef>& cs)
{
    int i, j;
    for (i = j = 0; i < cs.size(); i++) {
        Clause& c = ca[cs[i]];
        if (satisfied(c))
            removeClause(cs[i]);
        else
            cs[j++] = cs[i];
    }
    cs.shrink(i - j);
}

// Like removeSatisfied, but entries whose clause now carries another mark (it moved to another
// tier, or was removed) are stale and only dropped from this list.
void Solver::safeRemoveSatisfied(vec<CRef>& cs, unsigned valid_mark)
{
    int i, j;
    for (i = j = 0; i < cs.size(); i++) {
        Clause& c = ca[cs[i]];
        if (c.mark() == valid_mark) {
            if (satisfied(c))
                removeClause(cs[i]);
            else
                cs[j++] = cs[i];
        }
    }
    cs.shrink(i - j);
}

/*_________________________________________________________________________________________________
|  simplify : [void]  ->  [bool]
|
|  Removes the clauses satisfied at level 0 and rebuilds the order heaps. Does its work only when
|  new level-0 facts exist and as many literals were propagated as the database holds since
|  the last run. Returns false when the clause set is unsatisfiable.
|________________________________________________________________________________________________@*/
bool Solver::simplify()
{
    assert(decisionLevel() == 0);
    // The formula is complete once it is first simplified.
    if (proof != nullptr && proof->inInput()) proof->endInput();

    if (!ok) return false;
    CRef confl = propagate();
    if (confl != CRef_Undef) {
        if (proof != nullptr) proofEmpty(confl);
        return ok = false;
    }

    if (nAssigns() == simpDB_assigns || (simpDB_props > 0)) return true;

    removeSatisfied(learnts_core);
    safeRemoveSatisfied(learnts_tier2, TIER2);
    safeRemoveSatisfied(learnts_local, LOCAL);
    if (remove_satisfied)
        removeSatisfied(clauses);
    checkGarbage();
    rebuildOrderHeap();

    simpDB_assigns = nAssigns();
    simpDB_props = clauses_literals + learnts_literals;

    return true;
}

void Solver::checkGarbage() { return checkGarbage(garbage_frac); }

void Solver::checkGarbage(double gf)
{
    if ((double)ca.wasted() > (double)ca.size() * gf) garbageCollect();
}

//=================================================================================================
// Garbage collection: every live clause is copied into a fresh arena in the order it is met.

// Relocation order is the layout of the new arena: watch lists by variable (positive literal
// first, long then binary lists), then the reasons on the trail, then the learnt lists (stale
// entries included), then the problem clauses.
void Solver::relocAll(ClauseAllocator& to)
{
    attachPending();
    // The LRAT ids are kept by reference: remember the old references of all stored clauses.
    vec<CRef> proof_refs;
    if (proof != nullptr && proof->lrat()) {
        const vec<CRef>* lists[] = {&clauses, &learnts_core, &learnts_tier2, &learnts_local};
        for (const vec<CRef>* l : lists)
            for (int k = 0; k < l->size(); k++) proof_refs.push((*l)[k]);
    }

    // All watchers:
    watches.cleanAll();
    watches_bin.cleanAll();
    for (int v = 0; v < nVars(); v++)
        for (int s = 0; s < 2; s++) {
            Lit p = mkLit(v, s);
            WatchList ws = watches[p];
            for (int j = 0; j < ws.size(); j++) ca.reloc(ws[j].cref, to);
            WatchList ws_bin = watches_bin[p];
            for (int j = 0; j < ws_bin.size(); j++) ca.reloc(ws_bin[j].cref, to);
        }

    relocSharedRecords(to);  // records of longer shared clauses, before the reasons
    // All reasons:
    for (int i = 0; i < trail.size(); i++) {
        Var v = var(trail[i]);

        // The reloced flag is tested first: a moved record's first literal holds its forwarding
        // reference, so locked() must not look at it.
        const CRef r = reason(v);
        if (r != CRef_Undef && r != CRef_Shared && (ca[r].reloced() || locked(ca[r]))) ca.reloc(vardata[v].reason, to);
    }

    // The conflict records of shared clauses:
    if (bin_conflict != CRef_Undef) ca.reloc(bin_conflict, to);
    if (tern_conflict != CRef_Undef) ca.reloc(tern_conflict, to);

    // All learnt:
    for (int i = 0; i < learnts_core.size(); i++) ca.reloc(learnts_core[i], to);
    for (int i = 0; i < learnts_tier2.size(); i++) ca.reloc(learnts_tier2[i], to);
    for (int i = 0; i < learnts_local.size(); i++) ca.reloc(learnts_local[i], to);

    // All original:
    int i, j;
    for (i = j = 0; i < clauses.size(); i++)
        if (ca[clauses[i]].mark() != 1) {
            ca.reloc(clauses[i], to);
            clauses[j++] = clauses[i];
        }
    clauses.shrink(i - j);

    if (proof != nullptr && proof->lrat()) proofRelocIds(proof_refs);
}

void Solver::garbageCollect()
{
    // Reserve the expected live size so that filling the new arena rarely reallocates.
    ClauseAllocator to(ca.size() - ca.wasted());

    relocAll(to);
    if (verbosity >= 2)
        printf("c |  Garbage collection:   %12d bytes => %12d bytes             |\n",
               (int)(ca.size() * ClauseAllocator::Unit_Size), (int)(to.size() * ClauseAllocator::Unit_Size));
    to.moveTo(ca);
}

}  // namespace Ostrel
