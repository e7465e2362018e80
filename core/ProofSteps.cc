// The solver's side of the proof: every change of the clause set goes through here to the
// proof writer. For LRAT it also keeps the id of each stored clause and of the unit of each
// level-0 variable, and finds the hints of a derived clause by walking the reasons of the
// assignment that refutes it. Nothing here changes the search: the walks use their own marks.
#include "core/Proof.h"
#include "core/Solver.h"

namespace Ostrel {

// Marks of the hint walks, per variable.
enum { StopMark = 1, DoneMark = 2, OpenMark = 4, VivifiedMark = 8, BinaryMark = 16, SeenMark = 32 };

void Solver::growProofTables()
{
    if (proof_units.size() < nVars()) {
        proof_units.growTo(nVars(), 0);
        proof_mark.growTo(nVars(), 0);
        proof_bin.growTo(nVars(), CRef_Undef);
    }
}

static inline void setMark(Solver& S, Var v, char bits)
{
    if (S.proof_mark[v] == 0) S.proof_marked.push(v);
    S.proof_mark[v] |= bits;
}

static inline void clearMarks(Solver& S)
{
    for (int i = 0; i < S.proof_marked.size(); i++) S.proof_mark[S.proof_marked[i]] = 0;
    S.proof_marked.clear();
}

static inline const Lit* litsOf(const vec<Lit>& v) { return v.size() ? &v[0] : nullptr; }
static inline const uint64_t* idsOf(const vec<uint64_t>& v) { return v.size() ? &v[0] : nullptr; }

void Solver::setProof(Proof* p) { proof = p; }

// The smallest clause record has 6 words, so CRef / 6 tells the stored clauses apart.
uint64_t& Solver::proofCid(CRef cr)
{
    int k = (int)(cr / 6);
    if (k >= proof_cids.size()) proof_cids.growTo(k + 1, 0);
    return proof_cids[k];
}

//-------------------------------------------------------------------------------------------------
// Input clauses.

void Solver::proofInputBegin(const vec<Lit>& ps)
{
    proof_id = proof->input();
    proof->checkInput(proof_id, litsOf(ps), ps.size());
    ps.copyTo(proof_lits);
}

// ps is the clause as it will be stored (or assigned, or found empty). A clause that lost
// repeated literals or literals false at level 0 is derived from the input clause and the
// units of those literals, and the input clause goes.
void Solver::proofInputStored(const vec<Lit>& ps)
{
    growProofTables();
    if (ps.size() == proof_lits.size() && ps.size() > 0) {
        if (ps.size() == 1) proof_units[var(ps[0])] = proof_id;
        return;
    }

    const uint64_t original = proof_id;
    bool repeats = false;
    proof_hints.clear();
    for (int i = 0; i < proof_lits.size(); i++) {
        Var v = var(proof_lits[i]);
        if (proof_mark[v] & SeenMark) {
            repeats = true;
            continue;
        }
        setMark(*this, v, SeenMark);
        if (proof->lrat() && value(proof_lits[i]) == l_False) proof_hints.push(proofUnit(v));
    }
    clearMarks(*this);
    proof_hints.push(original);

    proof_id = proof->add(litsOf(ps), ps.size(), idsOf(proof_hints), proof_hints.size());
    if (ps.size() == 0) {
        proof_empty = true;
        return;
    }
    if (ps.size() == 1) proof_units[var(ps[0])] = proof_id;
    // DRAT checkers differ in how they match a deletion with repeated literals: such an input
    // clause simply stays.
    if (proof->lrat())
        proof->remove(original, nullptr, 0);
    else if (!repeats)
        proof->remove(0, litsOf(proof_lits), proof_lits.size());
}

void Solver::proofBind(CRef cr)
{
    if (proof->lrat()) proofCid(cr) = proof_id;
}

//-------------------------------------------------------------------------------------------------
// Units and the empty clause.

// The id of the unit clause of a level-0 variable, derived (with the units it needs first)
// when it has none yet. DRAT only needs the unit line itself.
uint64_t Solver::proofUnit(Var v)
{
    growProofTables();
    if (proof_units[v] != 0) return proof_units[v];
    if (!proof->lrat()) {
        Lit p = mkLit(v, value(v) == l_False);
        return proof_units[v] = proof->add(&p, 1);
    }

    vec<Var>& stack = proof_ustack;
    vec<uint64_t>& hints = proof_uhints;
    stack.clear();
    stack.push(v);
    while (stack.size() > 0) {
        Var x = stack.last();
        if (proof_units[x] != 0) {
            stack.pop();
            continue;
        }
        CRef r = reason(x);
        assert(r != CRef_Undef && r != CRef_Shared && level(x) == 0);  // no sharing with proofs
        const Clause& c = ca[r];
        bool ready = true;
        for (int i = 0; i < c.size(); i++) {
            Var y = var(c[i]);
            if (y != x && proof_units[y] == 0) stack.push(y), ready = false;
        }
        if (!ready) continue;
        hints.clear();
        for (int i = 0; i < c.size(); i++)
            if (var(c[i]) != x) hints.push(proof_units[var(c[i])]);
        hints.push(proofCid(r));
        Lit p = mkLit(x, value(x) == l_False);
        proof_units[x] = proof->add(&p, 1, &hints[0], hints.size());
        stack.pop();
    }
    return proof_units[v];
}

// A unit derived elsewhere (formula simplification) becomes the unit of its variable.
void Solver::proofUnitId(Var v, uint64_t id)
{
    growProofTables();
    proof_units[v] = id;
}

// confl is false at level 0.
void Solver::proofEmpty(CRef confl)
{
    if (proof_empty) return;
    proof_empty = true;
    proof_hints.clear();
    if (proof->lrat()) {
        const Clause& c = ca[confl];
        for (int i = 0; i < c.size(); i++) proof_hints.push(proofUnit(var(c[i])));
        proof_hints.push(proofCid(confl));
    }
    proof->add(nullptr, 0, idsOf(proof_hints), proof_hints.size());
}

void Solver::proofRemove(CRef cr)
{
    const Clause& c = ca[cr];
    // The unit a reason implies at level 0 must outlive the reason.
    if (locked(c)) {
        Lit implied = c.size() != 2 ? c[0] : (value(c[0]) == l_True ? c[0] : c[1]);
        if (level(var(implied)) == 0) proofUnit(var(implied));
    }
    if (proof->lrat()) {
        uint64_t& id = proofCid(cr);
        proof->remove(id, nullptr, 0);
        id = 0;
    } else
        proof->remove(0, (const Lit*)c, c.size());
}

//-------------------------------------------------------------------------------------------------
// Hints of derived clauses.

/*
 * The new clause's literals carry the stop mark; lits is a clause falsified by the assignment.
 * Walks back from it through the reasons, post-order, so that each reason comes after the
 * reasons of its other literals: a checker that assigns the negated new clause and takes the
 * hints in order finds each of them unit (or, the last, falsified). Level-0 variables (in
 * vivification: those assigned before it began) contribute their units, and a variable with a
 * binary mark the binary clause that makes it unit from the asserting literal alone (the one
 * binary minimisation used). Units and binaries go to proof_hints, reasons to proof_chain.
 */
static void walkReasons(Solver& S, const Lit* lits, int n, bool vivify)
{
    vec<Var>& stack = S.proof_stack;
    for (int k = 0; k < n; k++) {
        stack.clear();
        stack.push(var(lits[k]));
        while (stack.size() > 0) {
            Var x = stack.last();
            char m = S.proof_mark[x];
            if (m & (StopMark | DoneMark)) {
                stack.pop();
                continue;
            }
            if (vivify ? !(m & VivifiedMark) : S.level(x) == 0) {
                setMark(S, x, DoneMark);
                S.proof_hints.push(S.proofUnit(x));
                stack.pop();
                continue;
            }
            if (m & BinaryMark) {
                setMark(S, x, DoneMark);
                S.proof_hints.push(S.proofCid(S.proof_bin[x]));
                stack.pop();
                continue;
            }
            CRef r = S.reason(x);
            assert(r != CRef_Undef && r != CRef_Shared);
            if (!(m & OpenMark)) {
                setMark(S, x, OpenMark);
                const Clause& c = S.ca[r];
                for (int i = 0; i < c.size(); i++) {
                    Var y = var(c[i]);
                    if (y != x && !(S.proof_mark[y] & (StopMark | DoneMark))) stack.push(y);
                }
                continue;
            }
            setMark(S, x, DoneMark);
            S.proof_chain.push(S.proofCid(r));
            stack.pop();
        }
    }
}

void Solver::proofLearnt(CRef confl, const vec<Lit>& learnt)
{
    growProofTables();
    if (!proof->lrat()) {
        proof_id = proof->add(&learnt[0], learnt.size());
        if (learnt.size() == 1) proof_units[var(learnt[0])] = proof_id;
        return;
    }

    proof_hints.clear();
    proof_chain.clear();
    for (int i = 0; i < learnt.size(); i++) setMark(*this, var(learnt[i]), StopMark);
    const WatchList bins = watches_bin[~learnt[0]];
    for (int i = 0; i < bins.size(); i++) {
        Lit t = bins[i].blocker;
        Var v = var(t);
        if (value(t) == l_True && level(v) > 0 && !(proof_mark[v] & (StopMark | BinaryMark)) && !removed(bins[i].cref)) {
            setMark(*this, v, BinaryMark);
            proof_bin[v] = bins[i].cref;
        }
    }
    const Clause& c = ca[confl];
    walkReasons(*this, (const Lit*)c, c.size(), false);
    clearMarks(*this);
    for (int i = 0; i < proof_chain.size(); i++) proof_hints.push(proof_chain[i]);
    proof_hints.push(proofCid(confl));

    proof_id = proof->add(&learnt[0], learnt.size(), &proof_hints[0], proof_hints.size());
    if (learnt.size() == 1) proof_units[var(learnt[0])] = proof_id;
}

// Adds lits, a resolvent of the current conflict analysis (falsified, derived from confl and
// the reasons of the trail), and returns its id; proof_id is left as it was.
uint64_t Solver::proofResolvent(CRef confl, const Lit* lits, int n)
{
    growProofTables();
    if (!proof->lrat()) return proof->add(lits, n);
    proof_hints.clear();
    proof_chain.clear();
    for (int i = 0; i < n; i++) setMark(*this, var(lits[i]), StopMark);
    const Clause& c = ca[confl];
    walkReasons(*this, (const Lit*)c, c.size(), false);
    clearMarks(*this);
    for (int i = 0; i < proof_chain.size(); i++) proof_hints.push(proof_chain[i]);
    proof_hints.push(proofCid(confl));
    return proof->add(lits, n, &proof_hints[0], proof_hints.size());
}

// Vivification rewrites the clause in place: its literals and id are kept first.
void Solver::proofVivifyBegin(CRef cr)
{
    const Clause& c = ca[cr];
    proof_lits.clear();
    for (int i = 0; i < c.size(); i++) proof_lits.push(c[i]);
    proof_id = proof->lrat() ? proofCid(cr) : 0;
}

// Called before the vivification assignments are undone. c is the clause as it now stands;
// confl is the clause the vivification falsified (CRef_Undef when the old clause itself is
// falsified, with the dropped literals implied false).
void Solver::proofVivified(const Clause& c, CRef confl)
{
    if (c.size() == proof_lits.size()) return;
    growProofTables();
    const uint64_t old = proof_id;
    proof_hints.clear();
    proof_chain.clear();
    if (proof->lrat()) {
        for (int i = 0; i < c.size(); i++) setMark(*this, var(c[i]), StopMark);
        for (int i = trailRecord; i < trail.size(); i++) setMark(*this, var(trail[i]), VivifiedMark);
        if (confl != CRef_Undef) {
            const Clause& f = ca[confl];
            walkReasons(*this, (const Lit*)f, f.size(), true);
        } else
            walkReasons(*this, litsOf(proof_lits), proof_lits.size(), true);
        clearMarks(*this);
        for (int i = 0; i < proof_chain.size(); i++) proof_hints.push(proof_chain[i]);
        proof_hints.push(confl != CRef_Undef ? proofCid(confl) : old);
    }
    proof_id = proof->add((const Lit*)c, c.size(), idsOf(proof_hints), proof_hints.size());
    if (c.size() == 1) proof_units[var(c[0])] = proof_id;
    proof->remove(old, litsOf(proof_lits), proof_lits.size());
}

// The collector moved the clauses: the ids follow them to their new references.
void Solver::proofRelocIds(const vec<CRef>& old_refs)
{
    vec<uint64_t> ids;
    for (int i = 0; i < old_refs.size(); i++) {
        const Clause& c = ca[old_refs[i]];
        if (!c.reloced()) continue;
        int k = (int)(c.relocation() / 6);
        if (k >= ids.size()) ids.growTo(k + 1, 0);
        ids[k] = proofCid(old_refs[i]);
    }
    ids.moveTo(proof_cids);
}

}  // namespace Ostrel
