// Conflict analysis: the first-UIP learnt clause under chronological backtracking, its
// minimisation, LBD and backtrack level, and the re-rating of the learnt clauses it meets.
#include "core/Solver.h"

namespace Ostrel {

// Re-rates a learnt clause used in the analysis: a lower LBD may promote it (and spares it
// once from the next local reduction); tier-2 clauses are stamped, local ones bumped.
static inline void updateLearntClause(Solver& S, Clause& c, CRef cr)
{
    int dummy;
    int lbd = S.computeLBD2(c, dummy);
    if (lbd < c.lbd()) {
        if (c.lbd() <= 30) c.removable(false);  // Protect once from reduction.
        c.set_lbd(lbd);
        S.fileLearnt(cr, lbd, S.core_lbd_cut, false);
    } else
        S.touchLearnt(c);
}

/*_________________________________________________________________________________________________
|  analyze : (confl : CRef) (out_learnt : vec<Lit>&) (out_btlevel : int&) (out_lbd : int&)
|            (max : int&)  ->  [void]
|
|  Resolves from the conflicting clause back to the first UIP of the conflict's own level,
|  which is the level of confl[0] (the search has put the highest literal there). Literals of
|  higher levels may stand above it on the trail and are passed over. On return out_learnt[0]
|  is the asserting literal and out_learnt[1] a literal of the highest remaining level.
|________________________________________________________________________________________________@*/
void Solver::analyze(CRef confl, vec<Lit>& out_learnt, int& out_btlevel, int& out_lbd, int& max)
{
    int pathC = 0;
    Lit p = lit_Undef;
    // Nothing below moves these arrays; held as raw pointers they are not reloaded after each
    // byte store into 'seen'.
    char* const marks = seen;
    const VarData* const vd = vardata;
    const lbool* const vals = assigns;
    uint32_t* const arena = ca.base();
    const Lit* const tr = trail;

    // Generate conflict clause:
    out_learnt.push();  // (leave room for the asserting literal)
    int index = trail.size() - 1;
    int nDecisionLevel = vd[var(ca[confl][0])].level;
    bool used_import = false;
    otfs_now = otfs && shared_cls == nullptr;

    do {
        assert(confl != CRef_Undef);  // (otherwise should be UIP)
        const Lit* lits;
        Lit why[3];
        int sz;
        if (confl != CRef_Shared) {
            Clause& c = *reinterpret_cast<Clause*>(arena + confl);
            lits = &c[0];
            sz = c.size();

            if (p != lit_Undef && sz == 2) impliedFirst(&c[0], vals);

            if (c.learnt()) {
                if (c.mark() != CORE) updateLearntClause(*this, c, confl);
                if (tier_glue) countGlueUse(c.lbd());
            }
            if (c.imported()) {
                imported_uses++;
                used_import = true;
                if (!c.importedUsed()) c.setImportedUsed(true), imported_clauses_used++;
            }
        } else
            lits = sharedWhy(var(p), sz, why);

        for (int j = (p == lit_Undef) ? 0 : 1; j < sz; j++) {
            const Lit q = lits[j];
            const Var v = var(q);
            const int lv = vd[v].level;

            if (!marks[v] && lv > 0) {
                if (VSIDS) {
                    if (!focused) varBumpActivity(v, .5);
                    add_tmp.push(q);
                } else
                    conflicted[v]++;
                marks[v] = 1;
                if (lv >= nDecisionLevel) {
                    pathC++;
                } else
                    out_learnt.push(q);
            }
        }
        if (otfs_now) {
            const int resolvent = pathC + out_learnt.size() - 1;
            if (p == lit_Undef)
                otfsBegin(confl, resolvent);
            else
                otfsStep(confl, p, sz, resolvent, pathC == 1);
        }

        // Select next clause to look at:
        do {
            while (!marks[var(tr[index--])])
                ;
            p = tr[index + 1];
        } while (vd[var(p)].level < nDecisionLevel);

        confl = vd[var(p)].reason;
        marks[var(p)] = 0;
        pathC--;

    } while (pathC > 0);
    out_learnt[0] = ~p;
    conflicts_using_imports += used_import;

    // Simplify conflict clause:
    int i, j;
    out_learnt.copyTo(analyze_toclear);
    if (ccmin_mode == 2) {
        uint32_t abstract_level = 0;
        if (!minimize_poison) {
            for (i = 1; i < out_learnt.size(); i++)
                abstract_level |= abstractLevel(var(out_learnt[i]));  // (maintain an abstraction of levels involved in conflict)

            for (i = j = 1; i < out_learnt.size(); i++)
                if (reason(var(out_learnt[i])) == CRef_Undef || !litRedundant(out_learnt[i], abstract_level))
                    out_learnt[j++] = out_learnt[i];
        } else {
            // Levels stamped 'once' hold one literal of the clause, 'more' two or more. The only
            // literal of its level is never implied by the others (its level's reasons lead back to
            // the level's decision), so the search for it is skipped: the outcome is the same.
            nextStamp();
            const uint32_t once = counter;
            nextStamp();
            const uint32_t more = counter;
            uint32_t* const lvl = seen2;
            for (i = 1; i < out_learnt.size(); i++) {
                const int lv = vd[var(out_learnt[i])].level;
                abstract_level |= abstractLevelOf(lv);  // (maintain an abstraction of levels involved in conflict)
                lvl[lv] = lvl[lv] == once || lvl[lv] == more ? more : once;
            }

            nextMinimEpoch();
            for (i = j = 1; i < out_learnt.size(); i++) {
                const Var x = var(out_learnt[i]);
                if (vd[x].reason == CRef_Undef || lvl[vd[x].level] != more || !litRedundantPoison(out_learnt[i], abstract_level))
                    out_learnt[j++] = out_learnt[i];
            }
        }

    } else if (ccmin_mode == 1) {
        for (i = j = 1; i < out_learnt.size(); i++) {
            Var x = var(out_learnt[i]);

            if (reason(x) == CRef_Undef)
                out_learnt[j++] = out_learnt[i];
            else {
                int sz;
                Lit why[3];
                const Lit* c = reasonLits(reason(x), x, sz, why);
                for (int k = sz == 2 ? 0 : 1; k < sz; k++)
                    if (!seen[var(c[k])] && level(var(c[k])) > 0) {
                        out_learnt[j++] = out_learnt[i];
                        break;
                    }
            }
        }
    } else
        i = j = out_learnt.size();

    max_literals += out_learnt.size();
    out_learnt.shrink(i - j);
    // With -shrink-props, only while the decisions propagate enough: where they propagate a
    // handful of literals the block UIPs are mostly the decisions, and a clause of decisions
    // helps the search less than the literals it replaces (pigeonhole, random k-SAT).
    if (shrink && out_learnt.size() > 2 && propagations >= (uint64_t)shrink_props * decisions)
        shrinkLearnt(out_learnt);
    tot_literals += out_learnt.size();

    out_lbd = computeLBD2(out_learnt, max);
    if (out_lbd <= 6 && out_learnt.size() <= 30)  // Try further minimization?
        if (binResMinimize(out_learnt)) out_lbd = computeLBD2(out_learnt, max);  // Recompute LBD if minimized.

    // Find correct backtrack level:
    if (out_learnt.size() == 1)
        out_btlevel = 0;
    else {
        int max_i = 1;
        // Find the first literal assigned at the next-highest level:
        for (int k = 2; k < out_learnt.size(); k++)
            if (level(var(out_learnt[k])) > level(var(out_learnt[max_i]))) max_i = k;
        // Swap-in this literal at index 1:
        Lit q = out_learnt[max_i];
        out_learnt[max_i] = out_learnt[1];
        out_learnt[1] = q;
        out_btlevel = level(var(q));
    }

    if (focused)
        vmtfBump();
    else if (VSIDS) {
        for (int k = 0; k < add_tmp.size(); k++) {
            Var v = var(add_tmp[k]);
            if (level(v) >= out_btlevel - 1) varBumpActivity(v, 1);
        }
        add_tmp.clear();
    } else {
        // Count, once per conflict, the variables of the reasons of the learnt literals that the
        // analysis did not mark; the resolved-away conflict-level variables are among them.
        uint32_t* const almost = almost_conflicted;
        marks[var(p)] = true;
        for (int k = out_learnt.size() - 1; k >= 0; k--) {
            Var v = var(out_learnt[k]);
            CRef rea = vd[v].reason;
            if (rea != CRef_Undef) {
                int sz;
                Lit why[3];
                const Lit* const lits = reasonLits(rea, v, sz, why);
                for (int m = 0; m < sz; m++) {
                    Lit l = lits[m];
                    if (!marks[var(l)]) {
                        marks[var(l)] = true;
                        almost[var(l)]++;
                        analyze_toclear.push(l);
                    }
                }
            }
        }
    }

    const Lit* const tc = analyze_toclear;
    for (int k = 0; k < analyze_toclear.size(); k++) marks[var(tc[k])] = 0;  // ('seen[]' is now cleared)
}

namespace {
struct LevelLt {
    const Solver::VarData* vd;
    bool operator()(Lit a, Lit b) const { return vd[var(a)].level < vd[var(b)].level; }
};
}  // namespace

// Shrinking: the literals of out_learnt[1..] that share a level, two or more of them, are
// replaced by the level's block UIP, a literal of that level through which every path of the
// level's implication graph from them passes, provided the reasons on those paths hold besides
// literals of that level only literals of level 0, literals marked in 'seen' (those of the
// clause and those minimisation found implied by them) or literals that minimisation shows
// implied now. Each level keeps one literal, so the backjump level and the LBD stay; the clause
// stays implied by the resolutions of the trail, which is what the LRAT hints of proofLearnt
// walk. Levels are taken from the lowest up, so that a block UIP marked in 'seen' is allowed
// on the paths of the higher levels.
void Solver::shrinkLearnt(vec<Lit>& out_learnt)
{
    const int n = out_learnt.size();
    shrink_lits.clear();
    for (int i = 1; i < n; i++) shrink_lits.push(out_learnt[i]);
    sort(shrink_lits, LevelLt{vardata});

    uint32_t abstract_levels = 0;
    if (ccmin_mode == 2)
        for (int i = 0; i < shrink_lits.size(); i++) abstract_levels |= abstractLevel(var(shrink_lits[i]));
    if (minimize_poison) nextMinimEpoch();

    int j = 1;
    for (int i = 0; i < shrink_lits.size();) {
        const int lv = level(var(shrink_lits[i]));
        int e = i + 1;
        while (e < shrink_lits.size() && level(var(shrink_lits[e])) == lv) e++;
        Lit uip = lit_Undef;
        if (e - i >= 2 && shrinkLevel(&shrink_lits[i], e - i, lv, abstract_levels, uip)) {
            out_learnt[j++] = ~uip;
            shrunk_levels++;
            shrunk_literals += (uint64_t)(e - i - 1);
            const Var u = var(uip);
            if (!seen[u]) {
                seen[u] = 1;
                analyze_toclear.push(~uip);
                if (minimize_poison) nextMinimEpoch();  // a literal not implied by the clause joined the marks
                if (VSIDS) {
                    varBumpActivity(u, .5);
                    add_tmp.push(~uip);
                } else
                    conflicted[u]++;
            }
        } else
            for (int k = i; k < e; k++) out_learnt[j++] = shrink_lits[k];
        i = e;
    }
    out_learnt.shrink(n - j);
}

// Walks the trail of one level backwards from the end of its segment, resolving the reasons of
// the level's literals met so far (stamped in seen2), until one stamped literal is left: that
// literal is the level's block UIP. Fails on a reason that leaves the allowed set, and on a
// literal of the level that lies outside its segment (chronological backtracking leaves some
// above it): such a literal stays stamped and the count never falls to one.
bool Solver::shrinkLevel(const Lit* lits, int n, int lv, uint32_t abstract_levels, Lit& uip)
{
    nextStamp();
    const uint32_t stamp = counter;
    uint32_t* const stamps = seen2;
    for (int k = 0; k < n; k++) stamps[var(lits[k])] = stamp;
    int open = n;
    const int lo = trail_lim[lv - 1];
    for (int pos = trail_lim[lv] - 1; pos >= lo; pos--) {
        const Lit t = trail[pos];
        const Var x = var(t);
        if (stamps[x] != stamp || level(x) != lv) continue;
        if (open == 1) {
            uip = t;
            return true;
        }
        open--;
        const CRef r = reason(x);
        if (r == CRef_Undef) return false;
        int sz;
        Lit why[3];
        const Lit* const c = reasonLits(r, x, sz, why);
        for (int k = 0; k < sz; k++) {
            const Var y = var(c[k]);
            if (y == x) continue;
            const int ly = level(y);
            if (ly == 0) continue;
            if (ly == lv) {
                if (stamps[y] != stamp) stamps[y] = stamp, open++;
                continue;
            }
            if (seen[y]) continue;
            if (ccmin_mode == 2 && reason(y) != CRef_Undef && (abstractLevelOf(ly) & abstract_levels) != 0 &&
                (minimize_poison ? litRedundantPoison(c[k], abstract_levels) : litRedundant(c[k], abstract_levels))) {
                seen[y] = 1;
                analyze_toclear.push(c[k]);
                continue;
            }
            return false;
        }
    }
    return false;
}

// Check if 'p' can be removed: it is implied by literals already marked in 'seen'.
// 'abstract_levels' is used to abort early if the algorithm is visiting literals at levels
// that cannot be removed later. The arrays it reads are taken as raw pointers once: the byte
// stores into 'seen' could alias every vector's fields and force them to be reloaded.
bool Solver::litRedundant(Lit p, uint32_t abstract_levels)
{
    char* const marks = seen;
    const VarData* const vd = vardata;
    const lbool* const vals = assigns;
    uint32_t* const arena = ca.base();

    analyze_stack.clear();
    analyze_stack.push(p);
    const int top = analyze_toclear.size();
    while (analyze_stack.size() > 0) {
        const Var x = var(analyze_stack.last());
        const CRef r = vd[x].reason;
        assert(r != CRef_Undef);
        analyze_stack.pop();
        int sz;
        Lit why[3];
        const Lit* const lits = reasonImpliedFirst(r, x, sz, arena, vals, why);

        for (int i = 1; i < sz; i++) {
            const Lit l = lits[i];
            const Var v = var(l);
            if (!marks[v] && vd[v].level > 0) {
                if (vd[v].reason != CRef_Undef && (abstractLevelOf(vd[v].level) & abstract_levels) != 0) {
                    marks[v] = 1;
                    analyze_stack.push(l);
                    analyze_toclear.push(l);
                } else {
                    const Lit* tc = analyze_toclear;
                    for (int j = top; j < analyze_toclear.size(); j++) marks[var(tc[j])] = 0;
                    analyze_toclear.shrink(analyze_toclear.size() - top);
                    return false;
                }
            }
        }
    }

    return true;
}

// litRedundant with -minimize-poison. The search is depth-first, so that on a failure every
// literal on the path to the failing one is known not to be implied either: those are stamped
// as poison and end later searches (of this clause) at once. Whether a literal is implied does
// not depend on the order of the search, and the marks left behind are those of a successful
// search, so the clause is the one litRedundant gives; the search differs only in the binary
// reasons whose literals are put in order (impliedFirst), which are fewer.
bool Solver::litRedundantPoison(Lit p, uint32_t abstract_levels)
{
    char* const marks = seen;
    const VarData* const vd = vardata;
    const lbool* const vals = assigns;
    uint32_t* const arena = ca.base();
    uint32_t* const poison = minim_poison;
    const uint32_t epoch = minim_epoch;

    if (poison[var(p)] == epoch) return false;
    analyze_stack.clear();
    analyze_next.clear();
    analyze_stack.push(p);
    analyze_next.push(1);
    const int top = analyze_toclear.size();
    while (analyze_stack.size() > 0) {
        const Var x = var(analyze_stack.last());
        const CRef r = vd[x].reason;
        assert(r != CRef_Undef);
        int i = analyze_next.last();
        // Put in order on the first visit; later visits find it so.
        int sz;
        Lit why[3];
        const Lit* const lits = reasonImpliedFirst(r, x, sz, arena, vals, why);

        for (; i < sz; i++) {
            const Lit l = lits[i];
            const Var v = var(l);
            if (!marks[v] && vd[v].level > 0) {
                if (vd[v].reason != CRef_Undef && (abstractLevelOf(vd[v].level) & abstract_levels) != 0 &&
                    poison[v] != epoch) {
                    marks[v] = 1;
                    analyze_toclear.push(l);
                    break;
                }
                const Lit* const st = analyze_stack;
                for (int k = 0; k < analyze_stack.size(); k++) poison[var(st[k])] = epoch;
                const Lit* const tc = analyze_toclear;
                for (int j = top; j < analyze_toclear.size(); j++) marks[var(tc[j])] = 0;
                analyze_toclear.shrink(analyze_toclear.size() - top);
                return false;
            }
        }
        if (i < sz) {
            analyze_next.last() = i + 1;
            analyze_stack.push(lits[i]);
            analyze_next.push(1);
        } else {
            analyze_stack.pop();
            analyze_next.pop();
        }
    }

    return true;
}

void Solver::nextMinimEpoch()
{
    minim_poison.growTo(nVars());
    if (++minim_epoch == 0) {
        for (int i = 0; i < minim_poison.size(); i++) minim_poison[i] = 0;
        minim_epoch = 1;
    }
}

// Self-subsuming resolution with the binary clauses of the asserting literal: a literal whose
// negation is implied by out_learnt[0] through a binary clause is dropped.
bool Solver::binResMinimize(vec<Lit>& out_learnt)
{
    // Preparation: remember which false variables we have in 'out_learnt'.
    nextStamp();
    for (int i = 1; i < out_learnt.size(); i++) seen2[var(out_learnt[i])] = counter;

    // Get the list of binary clauses containing 'out_learnt[0]'.
    const WatchList ws = watches_bin[~out_learnt[0]];

    int to_remove = 0;
    for (int i = 0; i < ws.size(); i++) {
        Lit the_other = ws[i].blocker;
        // Does 'the_other' appear negatively in 'out_learnt'?
        if (seen2[var(the_other)] == counter && value(the_other) == l_True) {
            to_remove++;
            seen2[var(the_other)] = counter - 1;  // Remember to remove this variable.
        }
    }

    // Shrink.
    if (to_remove > 0) {
        int last = out_learnt.size() - 1;
        for (int i = 1; i < out_learnt.size() - to_remove; i++)
            if (seen2[var(out_learnt[i])] != counter) out_learnt[i--] = out_learnt[last--];
        out_learnt.shrink(to_remove);
    }
    return to_remove != 0;
}

void Solver::claBumpActivity(Clause& c)
{
    if ((c.activity() += cla_inc) > 1e20) {
        // Rescale:
        for (int i = 0; i < learnts_local.size(); i++) ca[learnts_local[i]].activity() *= 1e-20;
        cla_inc *= 1e-20;
    }
}

}  // namespace Ostrel
