// Formula simplification rounds: the occurrence-list table of a round (built from
// the irredundant clauses, given back to the watches when the round ends), the unit
// propagation over it, and the schedule (one round before the search, rounds at growing
// conflict intervals during it).
#include <cstdio>
#include <cstring>

#include "core/SimpRound.h"
#include "mtl/Sort.h"
#include "utils/System.h"

namespace Ostrel {

//=================================================================================================
// Proof steps.

uint64_t SimpRound::proofAdd(const vec<Lit>& lits, const vec<uint64_t>& h)
{
    // Without a proof every id is 0. Callers still store that 0 in ids, which does no harm because
    // ids are read back only to write proof steps.
    if (!proofOn()) return 0;
    // The pointers are null for empty vectors, where taking element 0 would be out of bounds.
    // Hints are passed on only for an LRAT proof, so callers may fill them with zeros otherwise.
    uint64_t id = S.proof->add((const Lit*)(lits.size() ? &lits[0] : nullptr), lits.size(),
                               h.size() && lrat() ? &h[0] : nullptr, lrat() ? h.size() : 0);
    // An empty clause is the refutation itself; the flag records that the proof already has it.
    if (lits.size() == 0) S.proof_empty = true;
    return id;
}

void SimpRound::proofDelete(uint64_t id, const Lit* lits, int n)
{
    // An LRAT proof names the deleted clause by id, the other kind by its literals. The literals
    // must therefore still be the old ones here: callers delete before they overwrite or free a
    // clause.
    if (!proofOn()) return;
    if (lrat())
        S.proof->remove(id, nullptr, 0);
    else
        S.proof->remove(0, lits, n);
}

//=================================================================================================
// The table.

void SimpRound::setSig(int i)
{
    const Clause& c = clause(i);
    uint64_t s = 0;
    // Each variable sets bit (v mod 64), so variables 3 and 67 share bit 3. A bit set for clause c
    // but not for d proves that some variable of c is missing in d; the reverse proves nothing.
    // Signs are left out, so the test also holds when one literal occurs negated.
    for (int k = 0; k < c.size(); k++) s |= (uint64_t)1 << (var(c[k]) & 63);
    sig[i] = s;
}

// Enters a clause already in the arena into the table. cls, ids, sig and queued grow together so
// that index i means the same entry in all four. Its variables become touched and the entry a
// subsumption candidate, which is how resolvents get looked at again in later passes.
static int adopt(SimpRound& R, CRef cr, uint64_t id)
{
    int i = R.cls.size();
    R.cls.push(cr);
    R.ids.push(id);
    R.sig.push(0);
    R.queued.push(0);
    R.setSig(i);
    const Clause& c = R.S.ca[cr];
    for (int k = 0; k < c.size(); k++) {
        R.occ[toInt(c[k])].push(i);
        R.touched[var(c[k])] = 1;
    }
    R.enqueue(i);
    return i;
}

int SimpRound::store(const vec<Lit>& lits, uint64_t id)
{
    CRef cr = S.ca.alloc(lits, false);
    return adopt(*this, cr, id);
}

void SimpRound::removeEntry(int i, bool from_proof)
{
    // The literals are read for the proof and for touched before the arena record is freed. The
    // occurrence lists are not searched: they keep the index i, and readers must test live(i) or
    // call cleanOcc first. With from_proof false the proof still holds the clause, so its deletion
    // there is left to the caller.
    Clause& c = clause(i);
    if (from_proof) proofDelete(ids[i], (const Lit*)c, c.size());
    for (int k = 0; k < c.size(); k++) touched[var(c[k])] = 1;
    c.mark(1);
    S.ca.free(cls[i]);
    cls[i] = CRef_Undef;
}

void SimpRound::cleanOcc(Lit p)
{
    vec<int>& o = occ[toInt(p)];
    int i, j;
    // Compacts the list in place, keeping the order of the live entries.
    for (i = j = 0; i < o.size(); i++)
        if (live(o[i])) o[j++] = o[i];
    o.shrink(i - j);
}

// The round starts at level 0 after a propagation without conflict: the watches are emptied,
// every level-0 unit gets its own proof line (the reasons go), and the irredundant clauses
// enter the table, satisfied ones deleted and false literals dropped.
static bool hasRemovedVar(const SimpRound& R, const Clause& c)
{
    for (int k = 0; k < c.size(); k++)
        if (R.removedVar(var(c[k]))) return true;
    return false;
}

SimpRound::AtLevelZero SimpRound::atLevelZero(CRef cr, uint64_t id, bool drop_removed, uint64_t& new_id)
{
    // The record's literals are left as they are even for Shortened: the caller copies tmp into it
    // and must do so before anything else reuses tmp. Both tmp and hints are overwritten here.
    Clause& c = S.ca[cr];
    bool sat = false, falses = false;
    for (int i = 0; i < c.size(); i++) {
        if (S.value(c[i]) == l_True) sat = true;
        if (S.value(c[i]) == l_False) falses = true;
    }
    // Dropping a clause for a removed variable is sound only for learnt clauses, which the formula
    // implies anyway; build passes false for the irredundant ones.
    if (sat || (drop_removed && hasRemovedVar(*this, c))) {
        proofDelete(id, (const Lit*)c, c.size());
        c.mark(1);
        S.ca.free(cr);
        return AtLevelZero::Satisfied;
    }
    if (!falses) return AtLevelZero::Unchanged;
    tmp.clear();
    hints.clear();
    // The hints are the unit ids of the false literals, then the clause itself, the order an LRAT
    // check needs. For {a, b, x} with b false, tmp becomes {a, x} and the hints are the id of unit
    // ~b followed by id.
    for (int i = 0; i < c.size(); i++)
        if (S.value(c[i]) == l_False)
            hints.push(lrat() && var(c[i]) < S.proof_units.size() ? S.proof_units[var(c[i])] : 0);
        else
            tmp.push(c[i]);
    hints.push(id);
    new_id = proofAdd(tmp, hints);
    // The new clause is added before the old one is deleted, since the old one is among its hints.
    proofDelete(id, (const Lit*)c, c.size());
    return AtLevelZero::Shortened;
}

void SimpRound::build()
{
    const int n = S.nVars();
    S.var_removed.growTo(n, 0);
    S.watches.cleanAll();
    S.watches_bin.cleanAll();
    for (int l = 0; l < 2 * n; l++) {
        S.watches[toLit(l)].clear();
        S.watches_bin[toLit(l)].clear();
    }
    // proofUnit comes before the reason is cleared, while the reason can still justify the unit.
    // The reasons must go because an irredundant reason clause is satisfied at level 0 and is
    // freed in the loop below, which would leave the reference dangling.
    for (int i = 0; i < S.trail.size(); i++) {
        Var v = var(S.trail[i]);
        if (proofOn()) S.proofUnit(v);
        S.vardata[v].reason = CRef_Undef;
    }
    occ.growTo(2 * n);
    mark.growTo(2 * n, 0);
    touched.growTo(n, 0);

    for (int k = 0; k < S.clauses.size(); k++) {
        CRef cr = S.clauses[k];
        Clause& c = S.ca[cr];
        // Mark 1 means the clause was deleted earlier and only its reference is left in the list.
        if (c.mark() == 1) continue;
        uint64_t id = lrat() ? S.proofCid(cr) : 0, nid = 0;
        AtLevelZero now = atLevelZero(cr, id, false, nid);
        if (now == AtLevelZero::Satisfied) continue;
        if (now == AtLevelZero::Shortened) {
            id = nid;
            for (int i = 0; i < tmp.size(); i++) c[i] = tmp[i];
            c.shrink(c.size() - tmp.size());
            // A full propagation leaves at least two free literals in an unsatisfied clause.
            assert(c.size() >= 2);
        }
        adopt(*this, cr, id);
    }
    // From here until finish the table alone holds the irredundant clauses; the survivors are
    // pushed back then.
    S.clauses.clear();
}

//=================================================================================================
// Units and strengthening.

bool SimpRound::assignUnit(Lit p, uint64_t id)
{
    // A unit found twice is accepted silently. One that contradicts the assignment ends the round:
    // the empty clause follows from the unit of ~p and the clause id. That path overwrites tmp and
    // hints, which is why strengthen builds its clause in tmp2.
    if (S.value(p) == l_True) return true;
    if (S.value(p) == l_False) {
        hints.clear();
        if (lrat()) hints.push(S.proof_units[var(p)]), hints.push(id);
        tmp.clear();
        proofAdd(tmp, hints);
        return S.ok = false;
    }
    // The literal goes on the trail and also into units, the round's own queue, because the
    // watches are empty. Its proof id is recorded so that later steps can cite it as a hint.
    S.uncheckedEnqueue(p);
    if (proofOn()) S.proofUnitId(var(p), id);
    units.push(p);
    return true;
}

bool SimpRound::strengthen(int i, Lit p, const vec<uint64_t>& h)
{
    // Precondition: entry i is live and contains p exactly once, as the assertion checks. The
    // shorter clause enters the proof before the old one leaves it.
    Clause& c = clause(i);
    tmp2.clear();
    for (int k = 0; k < c.size(); k++)
        if (c[k] != p) tmp2.push(c[k]);
    assert(tmp2.size() == c.size() - 1);
    uint64_t nid = proofAdd(tmp2, h);
    if (tmp2.size() == 1) {
        // The unit clause stays in the proof as the unit of its variable.
        proofDelete(ids[i], (const Lit*)c, c.size());
        Lit u = tmp2[0];
        for (int k = 0; k < c.size(); k++) touched[var(c[k])] = 1;
        c.mark(1);
        S.ca.free(cls[i]);
        cls[i] = CRef_Undef;
        S.simp_stats.strengthened++;
        return assignUnit(u, nid);
    }
    proofDelete(ids[i], (const Lit*)c, c.size());
    ids[i] = nid;
    for (int k = 0; k < tmp2.size(); k++) c[k] = tmp2[k];
    c.shrink(1);
    vec<int>& o = occ[toInt(p)];
    // Removes i from the list of p by moving the last index into its place, so the order of the
    // list changes. A caller walking that same list must walk a copy.
    for (int k = 0; k < o.size(); k++)
        if (o[k] == i) {
            o[k] = o.last();
            o.pop();
            break;
        }
    touched[var(p)] = 1;
    for (int k = 0; k < c.size(); k++) touched[var(c[k])] = 1;
    setSig(i);
    // Clearing the flag makes enqueue push the entry even if it was flagged before: the shorter
    // clause may subsume clauses that the longer one could not.
    queued[i] = 0;
    enqueue(i);
    S.simp_stats.strengthened++;
    return true;
}

// For each unit p, entries with p are satisfied and removed, and entries with ~p lose that
// literal. With p true, {a, ~p, b} becomes {a, b}, while {~p, q} becomes the unit q, which
// assignUnit appends to units, so this same loop reaches it. False means a contradiction was
// derived.
bool SimpRound::propagateUnits()
{
    vec<int> list;
    while (units_head < units.size()) {
        Lit p = units[units_head++];
        uint64_t uid = lrat() ? S.proof_units[var(p)] : 0;
        occ[toInt(p)].copyTo(list);
        for (int k = 0; k < list.size(); k++)
            if (live(list[k])) removeEntry(list[k], true);
        occ[toInt(p)].clear(true);
        // Works on a copy because strengthen takes entries out of the list of ~p during the walk.
        occ[toInt(~p)].copyTo(list);
        for (int k = 0; k < list.size(); k++) {
            int i = list[k];
            // The lists may name entries removed earlier, so each index is tested before its
            // clause is read.
            if (!live(i)) continue;
            vec<uint64_t> h;
            h.push(uid);
            h.push(ids[i]);
            if (!strengthen(i, ~p, h)) return false;
        }
        // Once p is propagated no live entry contains p or ~p, so both lists can be emptied.
        occ[toInt(~p)].clear(true);
    }
    return true;
}

//=================================================================================================
// The end of a round: the table goes back to the clause list, learnt clauses with a removed
// variable are deleted, the others lose their false literals, and everything is watched again.
void SimpRound::finish()
{
    // This runs after a contradiction too, so that the clauses return to the solver's list in
    // either case.
    for (int i = 0; i < cls.size(); i++)
        if (live(i)) {
            S.clauses.push(cls[i]);
            if (lrat()) S.proofCid(cls[i]) = ids[i];
        }

    // Each learnt clause once, by the list its mark names.
    vec<CRef> learnts;
    vec<CRef>* lists[3] = {&S.learnts_core, &S.learnts_tier2, &S.learnts_local};
    const unsigned marks[3] = {CORE, TIER2, LOCAL};
    for (int t = 0; t < 3; t++) {
        vec<CRef>& l = *lists[t];
        // A reference whose mark names another list is skipped here. Sorting then brings repeats
        // within one list together, so comparing with prev is enough to handle each clause once.
        for (int k = 0; k < l.size(); k++)
            if (S.ca[l[k]].mark() == marks[t]) learnts.push(l[k]);
        l.clear();
    }
    sort(learnts);
    vec<Lit> learnt_units;
    vec<uint64_t> learnt_unit_ids;
    CRef prev = CRef_Undef;
    for (int k = 0; k < learnts.size(); k++) {
        CRef cr = learnts[k];
        if (cr == prev) continue;
        prev = cr;
        Clause& c = S.ca[cr];
        // S.ok may already be false on entry or become so in this loop; the remaining learnt
        // clauses are then freed without further proof steps.
        if (!S.ok) {
            c.mark(1), S.ca.free(cr);
            continue;
        }
        uint64_t id = lrat() ? S.proofCid(cr) : 0, nid = 0;
        AtLevelZero now = atLevelZero(cr, id, true, nid);
        if (now == AtLevelZero::Satisfied) continue;
        if (now == AtLevelZero::Shortened) {
            // Units of the round were propagated through irredundant clauses only, so a learnt
            // clause can be left with one literal or none: {a, b, ~p} with b false and p true
            // leaves the unit a. Such units wait until the watches are back. For the empty clause,
            // atLevelZero has already written the proof step.
            if (tmp.size() <= 1) {
                if (tmp.size() == 0) S.ok = false;
                else learnt_units.push(tmp[0]), learnt_unit_ids.push(nid);
                c.mark(1);
                S.ca.free(cr);
                continue;
            }
            for (int i = 0; i < tmp.size(); i++) c[i] = tmp[i];
            c.shrink(c.size() - tmp.size());
            if (lrat()) S.proofCid(cr) = nid;
        }
        (c.mark() == CORE ? S.learnts_core : c.mark() == TIER2 ? S.learnts_tier2 : S.learnts_local).push(cr);
    }

    // Both totals restart from zero because attaching counts the clauses' literals again.
    S.clauses_literals = 0;
    S.learnts_literals = 0;
    if (S.ok) {
        for (int i = 0; i < S.clauses.size(); i++) S.attachClause(S.clauses[i]);
        for (int t = 0; t < 3; t++)
            for (int k = 0; k < lists[t]->size(); k++) S.attachClause((*lists[t])[k]);
    }
    // Everything now on the trail counts as propagated, as the clauses were already reduced by it.
    // The learnt units must be enqueued after this line, or propagate would skip them.
    S.qhead = S.trail.size();
    for (int k = 0; S.ok && k < learnt_units.size(); k++) {
        Lit p = learnt_units[k];
        if (S.value(p) == l_True) continue;
        // Two learnt clauses can shrink to opposite units, a and ~a. The first is assigned, and
        // the second then yields the empty clause from the two unit ids.
        if (S.value(p) == l_False) {
            hints.clear();
            if (lrat()) hints.push(S.proof_units[var(p)]), hints.push(learnt_unit_ids[k]);
            tmp.clear();
            proofAdd(tmp, hints);
            S.ok = false;
            break;
        }
        S.uncheckedEnqueue(p);
        if (proofOn()) S.proofUnitId(var(p), learnt_unit_ids[k]);
    }
    if (S.ok) {
        CRef confl = S.propagate();
        if (confl != CRef_Undef) {
            if (proofOn()) S.proofEmpty(confl);
            S.ok = false;
        }
    }
    S.rebuildOrderHeap();
    // No number of assignments equals -1, so the next level-0 clean-up cannot be skipped as having
    // nothing new.
    S.simpDB_assigns = -1;
    // Comes last because a collection may move clauses, after which the references in cls and
    // learnts are stale.
    S.checkGarbage();
}

//=================================================================================================
// A round and its schedule.

bool Solver::simplifyFormula()
{
    assert(decisionLevel() == 0);
    if (!ok) return false;
    if (proof != nullptr && proof->inInput()) proof->endInput();
    attachPending();
    // build relies on this complete propagation: it is what leaves at least two unassigned
    // literals in each unsatisfied clause.
    CRef confl = propagate();
    if (confl != CRef_Undef) {
        if (proof != nullptr) proofEmpty(confl);
        return ok = false;
    }
    simp_stats.rounds++;

    int64_t lits = 0;
    for (int i = 0; i < clauses.size(); i++) lits += ca[clauses[i]].size();
    // The step limit scales with formula size, and the added 1000 leaves small formulas some
    // budget. With simp_effort 20 and 4000 literals it is 20 * 5000 = 100000 steps.
    const int64_t budget = (int64_t)(simp_effort * (double)(lits + 1000));

    // Variables of the assumptions are kept like frozen ones for the round.
    frozen.growTo(nVars(), 0);
    // frozen is a count, so a variable the caller froze stays frozen after the decrement, and an
    // assumption given twice balances. Every return below must undo these increments, or the
    // variables would be kept in later rounds too.
    for (int i = 0; i < assumptions.size(); i++) frozen[var(assumptions[i])]++;

    if (simp_probe && !probeFailed(budget)) {
        for (int i = 0; i < assumptions.size(); i++) frozen[var(assumptions[i])]--;
        return false;
    }
    if (simp_sweep && !sweep((int64_t)(sweep_effort * (double)(lits + 1000)))) {
        for (int i = 0; i < assumptions.size(); i++) frozen[var(assumptions[i])]--;
        return false;
    }

    {
        SimpRound R(*this);
        R.step_limit = budget;
        R.build();
        bool good = true;
        // Each of these techniques is followed by propagateUnits, so the next one starts from
        // lists without assigned literals. Once good is false, nothing but finish runs.
        if (good && simp_gauss) good = R.gauss() && R.propagateUnits();
        if (good && simp_congruence) good = R.congruence() && R.propagateUnits();
        if (good && simp_subst) good = R.substitute() && R.propagateUnits();
        if (good && simp_subsume) good = R.subsume();
        // Elimination adds resolvents, which subsumption then checks, and that can make further
        // variables cheap enough to eliminate. The passes stop after four, when the steps run out,
        // or when one removes no variable.
        for (int pass = 0; good && simp_elim && pass < 4 && !R.out(); pass++) {
            int before = removed_vars;
            good = R.eliminate();
            if (good && simp_subsume) good = R.subsume();
            if (removed_vars == before) break;
        }
        // Must precede finish, which reads S.ok to decide whether to keep the learnt clauses and
        // watch everything again. finish can itself find a contradiction, hence the final return
        // of ok rather than good.
        if (!good) ok = false;
        R.finish();
    }

    for (int i = 0; i < assumptions.size(); i++) frozen[var(assumptions[i])]--;
    return ok;
}

// A line of the problem statistics' frame: the text padded to the frame's width, and a text too
// long for it broken after a comma, the rest indented under the first line's label.
static void printFramed(const char* text)
{
    const int width = 77, indent = 15;
    int len = (int)strlen(text), from = 0, pad = 0;
    while (len - from + pad > width) {
        int cut = -1;
        // Takes the last comma followed by a space that still fits. For 100 characters whose last
        // fitting comma is at index 70, cut is 71: the first line shows 71 characters, the space
        // is skipped, and the other 28 follow after an indent of 15.
        for (int i = from; i + 1 < len && i - from + pad + 1 <= width; i++)
            if (text[i] == ',' && text[i + 1] == ' ') cut = i + 1;
        if (cut < 0) break;  // no comma to break at: the line stays as it is
        printf("c |%*s%-*.*s|\n", pad, "", width - pad, cut - from, text + from);
        from = cut + 1;
        pad = indent;
    }
    printf("c |%*s%-*s|\n", pad, "", width - pad, text + from);
}

bool Solver::simplifyBeforeSearch()
{
    simp_done = true;
    double start = cpuTime();
    // simp_stats accumulates over rounds, so the changes of this call are measured against values
    // taken before it.
    int vars_before = removed_vars, clauses_before = clauses.size();
    int assigned_before = trail.size();
    bool good = simplifyFormula();
    if (verbosity >= 1) {
        // Framed like the problem statistics above them: the text padded to the frame's width.
        char line[160];
        snprintf(line, sizeof line, "  Simplified:  %d variables removed (%llu eliminated, %llu substituted), %d units",
                 removed_vars - vars_before, (unsigned long long)simp_stats.eliminated, (unsigned long long)simp_stats.substituted,
                 trail.size() - assigned_before);
        printFramed(line);
        snprintf(line, sizeof line, "  Simplified:  clauses %d -> %d, %.2f s", clauses_before, clauses.size(),
                 cpuTime() - start);
        printFramed(line);
        if (simp_stats.xors > 0) {
            snprintf(line, sizeof line, "  Simplified:  %llu XOR constraints, %llu facts from their elimination",
                     (unsigned long long)simp_stats.xors, (unsigned long long)simp_stats.xor_facts);
            printFramed(line);
        }
        if (simp_congruence) {
            snprintf(line, sizeof line, "  Simplified:  %llu gates, %llu congruent, %llu variables substituted, %llu units",
                     (unsigned long long)simp_stats.gates, (unsigned long long)simp_stats.congruent,
                     (unsigned long long)simp_stats.congruence_vars, (unsigned long long)simp_stats.congruence_units);
            printFramed(line);
        }
        if (simp_sweep) {
            snprintf(line, sizeof line, "  Simplified:  sweeping %llu definitions, %llu checked, %llu equivalences, %llu units",
                     (unsigned long long)simp_stats.sweep_defs, (unsigned long long)simp_stats.sweep_checked,
                     (unsigned long long)simp_stats.sweep_equivs, (unsigned long long)simp_stats.sweep_units);
            printFramed(line);
        }
        fflush(stdout);
    }
    next_inprocess = conflicts + (uint64_t)inprocess_interval;
    return good;
}

bool Solver::inprocessRound()
{
    simp_rounds++;
    // The gap grows by one interval per round. With an interval of 5000 and simp_rounds starting
    // at 0, rounds run on time fall at 5000, 15000 and 30000 conflicts.
    next_inprocess = conflicts + (uint64_t)inprocess_interval * (uint64_t)(simp_rounds + 1);
    int vars_before = removed_vars, clauses_before = clauses.size(), learnts_before = nLearnts();
    bool good = simplifyFormula();
    if (verbosity >= 2)
    {
        char line[200];
        snprintf(line, sizeof line, "  Round %d at %llu conflicts: %d variables removed, clauses %d -> %d, learnt %d -> %d",
                 simp_rounds, (unsigned long long)conflicts, removed_vars - vars_before, clauses_before, clauses.size(),
                 learnts_before, nLearnts());
        printFramed(line);
    }
    return good;
}

}  // namespace Ostrel
