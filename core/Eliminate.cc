// Bounded variable elimination: a variable goes when the non-tautological resolvents of its
// clauses are no more than the clauses themselves (by default also no more literals: chains
// of parity definitions would otherwise turn into ever longer parity clauses) and none is too
// long. -elim-bound=K allows K resolvents more, and 4K literals more: gate chains of
// arithmetic circuits then go too, while a variable whose elimination multiplies long clauses
// (a pigeonhole's at-least-one clause against its at-most-one pairs) still stays. Under
// -elim-bound-gates the allowance holds only in a round where at least half of the candidates
// are defined by their clauses (a circuit). Elsewhere it does harm: the registers of a
// cardinality counter are bounded from one side only, and eliminating them leaves longer
// clauses over the counter's outputs and a harder search. When its clauses hold a definition
// of it (equivalence, AND/OR, XOR of two, if-then-else), only the resolvents between
// definition and other clauses are formed; the rest are implied by them. Every resolvent is
// justified by its two antecedents; the variable's clauses go to the extension stack
// (witness: the variable's literal) and are deleted.
#include "core/SimpRound.h"
#include "mtl/Sort.h"

namespace Ostrel {

// The resolvent of entries c (with x) and d (with ~x) into out; false for a tautology.
static bool resolve(SimpRound& R, int ci, int di, Var x, vec<Lit>& out)
{
    const Clause& c = R.clause(ci);
    const Clause& d = R.clause(di);
    R.steps += c.size() + d.size();
    out.clear();
    bool taut = false;
    for (int k = 0; k < c.size(); k++)
        if (var(c[k]) != x) out.push(c[k]), R.mark[toInt(c[k])] = 1;
    for (int k = 0; k < d.size() && !taut; k++) {
        Lit q = d[k];
        if (var(q) == x || R.mark[toInt(q)]) continue;
        if (R.mark[toInt(~q)])
            taut = true;
        else
            out.push(q);
    }
    for (int k = 0; k < c.size(); k++) R.mark[toInt(c[k])] = 0;
    return !taut;
}

// An entry of three literals holding a, b and c, in occ[a]; -1 when there is none.
static int findTernary(SimpRound& R, Lit a, Lit b, Lit c)
{
    const vec<int>& o = R.occ[toInt(a)];
    R.steps += o.size();
    for (int k = 0; k < o.size(); k++) {
        int i = o[k];
        if (!R.live(i)) continue;
        const Clause& cl = R.clause(i);
        if (cl.size() != 3) continue;
        bool hb = false, hc = false;
        for (int m = 0; m < 3; m++) hb |= cl[m] == b, hc |= cl[m] == c;
        if (hb && hc) return i;
    }
    return -1;
}

static void otherTwo(const Clause& c, Lit l, Lit& a, Lit& b)
{
    a = b = lit_Undef;
    for (int m = 0; m < 3; m++)
        if (c[m] != l) (a == lit_Undef ? a : b) = c[m];
}

// l = AND of the literals a with binaries (~l | a), given (l | ~a1 | ... | ~ak).
static bool findAnd(SimpRound& R, Lit l, vec<int>& gate)
{
    vec<Lit> imp;
    vec<int> imp_cls;
    const vec<int>& bins = R.occ[toInt(~l)];
    R.steps += bins.size();
    for (int k = 0; k < bins.size(); k++) {
        int i = bins[k];
        if (!R.live(i) || R.clause(i).size() != 2) continue;
        const Clause& c = R.clause(i);
        Lit a = c[0] == ~l ? c[1] : c[0];
        if (R.mark[toInt(a)]) continue;
        R.mark[toInt(a)] = 1;
        imp.push(a), imp_cls.push(i);
    }
    bool found = false;
    if (imp.size() > 0) {
        const vec<int>& longs = R.occ[toInt(l)];
        R.steps += longs.size();
        for (int k = 0; k < longs.size() && !found; k++) {
            int i = longs[k];
            if (!R.live(i)) continue;
            const Clause& c = R.clause(i);
            if (c.size() - 1 > imp.size()) continue;
            bool all = true;
            for (int m = 0; m < c.size() && all; m++)
                if (c[m] != l && !R.mark[toInt(~c[m])]) all = false;
            if (!all) continue;
            found = true;
            gate.push(i);
            for (int m = 0; m < c.size(); m++) {
                if (c[m] == l) continue;
                for (int t = 0; t < imp.size(); t++)
                    if (imp[t] == ~c[m]) {
                        gate.push(imp_cls[t]);
                        break;
                    }
            }
        }
    }
    for (int k = 0; k < imp.size(); k++) R.mark[toInt(imp[k])] = 0;
    return found;
}

bool SimpRound::findGate(Var x, vec<int>& gate)
{
    const Lit pl = mkLit(x), nl = ~pl;
    gate.clear();
    if (findAnd(*this, pl, gate) || findAnd(*this, nl, gate)) return true;

    // x ^ a ^ b fixed: the four clauses with an odd number of negations among a and b flipped.
    const vec<int>& po = occ[toInt(pl)];
    for (int k = 0; k < po.size(); k++) {
        int i = po[k];
        if (!live(i) || clause(i).size() != 3) continue;
        Lit a, b;
        otherTwo(clause(i), pl, a, b);
        int j1 = findTernary(*this, pl, ~a, ~b);
        if (j1 < 0) continue;
        int j2 = findTernary(*this, nl, ~a, b);
        if (j2 < 0) continue;
        int j3 = findTernary(*this, nl, a, ~b);
        if (j3 < 0) continue;
        gate.push(i), gate.push(j1), gate.push(j2), gate.push(j3);
        return true;
    }

    // x = c ? t : e from (~x | ~c | t), (~x | c | e), (x | ~c | ~t), (x | c | ~e).
    const vec<int>& no = occ[toInt(nl)];
    for (int k = 0; k < no.size(); k++) {
        int i = no[k];
        if (!live(i) || clause(i).size() != 3) continue;
        Lit p, q;
        otherTwo(clause(i), nl, p, q);
        for (int s = 0; s < 2; s++) {
            Lit nc = s ? q : p, t = s ? p : q;  // nc = ~c
            int j1 = findTernary(*this, pl, nc, ~t);
            if (j1 < 0) continue;
            // (~x | c | e) for some e on another variable.
            for (int m = 0; m < no.size(); m++) {
                int j = no[m];
                if (j == i || !live(j) || clause(j).size() != 3) continue;
                const Clause& cj = clause(j);
                bool hc = false;
                Lit e = lit_Undef;
                for (int r = 0; r < 3; r++) {
                    if (cj[r] == ~nc)
                        hc = true;
                    else if (cj[r] != nl)
                        e = cj[r];
                }
                if (!hc || e == lit_Undef || var(e) == var(t)) continue;
                int j3 = findTernary(*this, pl, ~nc, ~e);
                if (j3 < 0) continue;
                gate.push(i), gate.push(j), gate.push(j1), gate.push(j3);
                return true;
            }
        }
    }
    return false;
}

static bool inGate(const vec<int>& gate, int i)
{
    for (int k = 0; k < gate.size(); k++)
        if (gate[k] == i) return true;
    return false;
}

bool SimpRound::eliminateVar(Var x)
{
    if (keep(x)) return true;
    const Lit pl = mkLit(x), nl = ~pl;
    cleanOcc(pl);
    cleanOcc(nl);
    vec<int> P, N;
    occ[toInt(pl)].copyTo(P);
    occ[toInt(nl)].copyTo(N);
    if (P.size() == 0 && N.size() == 0) return true;
    if (P.size() > S.elim_occ_limit && N.size() > S.elim_occ_limit) return true;

    vec<int> gate;
    const bool gated = findGate(x, gate);
    vec<char> pg, ng;
    for (int k = 0; k < P.size(); k++) pg.push(gated && inGate(gate, P[k]));
    for (int k = 0; k < N.size(); k++) ng.push(gated && inGate(gate, N[k]));

    const int bound = P.size() + N.size() + grow_bound;
    int64_t lit_bound = 4 * (int64_t)grow_bound, lits = 0;
    for (int a = 0; a < P.size(); a++) lit_bound += clause(P[a]).size();
    for (int b = 0; b < N.size(); b++) lit_bound += clause(N[b]).size();
    int count = 0;
    for (int a = 0; a < P.size(); a++)
        for (int b = 0; b < N.size(); b++) {
            if (gated && pg[a] == ng[b]) continue;
            if (!resolve(*this, P[a], N[b], x, tmp)) continue;
            if (tmp.size() > S.elim_clause_limit || ++count > bound) return true;
            lits += tmp.size();
            if (S.elim_lits && lits > lit_bound) return true;
        }

    // The resolvents first (each from its two antecedents), then the clauses of x go.
    vec<Lit> new_units;
    vec<uint64_t> new_unit_ids;
    for (int a = 0; a < P.size(); a++)
        for (int b = 0; b < N.size(); b++) {
            if (gated && pg[a] == ng[b]) continue;
            if (!resolve(*this, P[a], N[b], x, tmp)) continue;
            hints.clear();
            hints.push(ids[P[a]]);
            hints.push(ids[N[b]]);
            uint64_t id = proofAdd(tmp, hints);
            S.simp_stats.resolvents++;
            if (tmp.size() == 0) return S.ok = false;
            if (tmp.size() == 1)
                new_units.push(tmp[0]), new_unit_ids.push(id);
            else {
                vec<Lit> lits;
                tmp.copyTo(lits);
                store(lits, id);
            }
        }
    for (int a = 0; a < P.size(); a++) {
        const Clause& c = clause(P[a]);
        S.pushExtension((const Lit*)c, c.size(), pl);
    }
    for (int b = 0; b < N.size(); b++) {
        const Clause& c = clause(N[b]);
        S.pushExtension((const Lit*)c, c.size(), nl);
    }
    for (int a = 0; a < P.size(); a++) removeEntry(P[a], true);
    for (int b = 0; b < N.size(); b++) removeEntry(N[b], true);
    S.simp_stats.removed_with_vars += P.size() + N.size();
    occ[toInt(pl)].clear(true);
    occ[toInt(nl)].clear(true);
    S.var_removed[x] = 1;
    S.setDecisionVar(x, false);
    S.removed_vars++;
    S.simp_stats.eliminated++;

    for (int k = 0; k < new_units.size(); k++)
        if (!assignUnit(new_units[k], new_unit_ids[k])) return false;
    return true;
}

namespace {
struct CostLt {
    const vec<int>& cost;
    bool operator()(Var a, Var b) const { return cost[a] < cost[b] || (cost[a] == cost[b] && a < b); }
};
}  // namespace

// The resolvents beyond the clauses removed that this round's eliminations may add: -elim-bound,
// or 0 under -elim-bound-gates when fewer than half of the candidates have a definition. The
// census leaves the step budget alone, so that a round that keeps the allowance runs as without
// the option.
int SimpRound::growBound(const vec<Var>& cands)
{
    if (!S.elim_bound_gates || S.elim_bound == 0 || cands.size() == 0) return S.elim_bound;
    const int64_t saved_steps = steps;
    vec<int> gate;
    int defined = 0;
    for (int k = 0; k < cands.size(); k++) defined += findGate(cands[k], gate);
    steps = saved_steps;
    return 2 * defined >= cands.size() ? S.elim_bound : 0;
}

bool SimpRound::eliminate()
{
    vec<Var> cands;
    vec<int> cost(S.nVars(), 0);
    for (Var v = 0; v < S.nVars(); v++) {
        if (!touched[v] || keep(v)) continue;
        Lit p = mkLit(v);
        cleanOcc(p);
        cleanOcc(~p);
        cost[v] = occ[toInt(p)].size() + occ[toInt(~p)].size();
        if (cost[v] > 0) cands.push(v);
    }
    sort(cands, CostLt{cost});
    if (grow_bound < 0) grow_bound = growBound(cands);
    for (int k = 0; k < cands.size() && !out(); k++) {
        Var v = cands[k];
        touched[v] = 0;
        if (!eliminateVar(v)) return false;
        if (!propagateUnits()) return false;
    }
    return true;
}

}  // namespace Ostrel
