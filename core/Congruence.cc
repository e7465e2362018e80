// Congruence closure over the gates that the irredundant clauses define. AND gates of any
// width, XOR gates of 2 to 4 inputs and if-then-else gates are read off the table once and
// normalised under a union-find of equivalent literals (inputs replaced by their class's
// representative and sorted, signs folded into the output where the gate type allows, an XOR's
// repeated inputs cancelled): two gates of one type over the same normalised inputs have
// equivalent outputs. Merging two classes renormalises the gates over the merged variables,
// which may make further gates congruent; this runs to a fixed point within the round's work
// budget. Gates that become degenerate give facts too: an AND gate over a literal and its
// negation has a false output, an AND gate of one input or an if-then-else gate with equal
// branches is equivalent to that input, an XOR gate whose inputs cancel is a constant.
// A constant K (a variable beyond the formula's) stands for true: the level-0 assignment starts
// in its class, and every clause (l1 | ... | lk) is an AND gate over the ~li whose output is
// ~K, so that a gate over the same inputs is false.
// At the end every equivalence of gate outputs goes into the table as its two binary clauses,
// the units are assigned, and the substitution of Equivalence.cc merges the literals; the
// extraction runs again after units, which change the gates.
//
// Every fact is checked by unit propagation before it is used, and derived in the proof from
// the clauses of its gates and the binary clauses that link each input with its
// representative: directly when unit propagation refutes its negation (AND gates), else by
// splitting on an input (the selector of an if-then-else gate, the inputs of an XOR gate), both
// signs derived the same way and resolved.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/SimpRound.h"

namespace Ostrel {

namespace {

enum GateType : int { AndGate = 0, XorGate = 1, IteGate = 2 };

struct Gate {
    int type;
    Lit out;
    int in_begin, in_end;    // inputs in Extraction::inputs
    int cl_begin, cl_end;    // defining entries in Extraction::entries
};

// A unit of a degenerate gate found while extracting: ~x from (~x | a) and (~x | ~a).
struct UnitFact {
    Lit unit;
    int e1, e2;
};

struct Extraction {
    std::vector<Gate> gates;
    std::vector<Lit> inputs;
    std::vector<int> entries;
    std::vector<UnitFact> units;
};

// A ternary clause of the table by its sorted literal codes, for lookups.
struct Triple {
    int a, b, c, entry;
    bool operator<(const Triple& o) const
    {
        if (a != o.a) return a < o.a;
        if (b != o.b) return b < o.b;
        return c < o.c;
    }
};

void sort3(int& a, int& b, int& c)
{
    if (a > b) std::swap(a, b);
    if (b > c) std::swap(b, c);
    if (a > b) std::swap(a, b);
}

int findTriple(const std::vector<Triple>& t, Lit x, Lit y, Lit z)
{
    Triple k = {toInt(x), toInt(y), toInt(z), -1};
    sort3(k.a, k.b, k.c);
    auto it = std::lower_bound(t.begin(), t.end(), k);
    if (it == t.end() || it->a != k.a || it->b != k.b || it->c != k.c) return -1;
    return it->entry;
}

}  // namespace

// AND gates x = a1 & ... & ak: the clause (x | ~a1 | ... | ~ak) with the binary clauses
// (~x | ai); k = 1 is an equivalence, so that the closure knows those of the binary clauses too.
// An output that implies a literal and its negation is false (a unit).
static void extractAnd(SimpRound& R, Extraction& X, vec<int>& bin_of)
{
    const int nlits = 2 * R.S.nVars();
    vec<Lit> marked;
    for (int xl = 0; xl < nlits && !R.out(); xl++) {
        Lit x = toLit(xl);
        if (R.S.value(x) != l_Undef || R.removedVar(var(x))) continue;
        // The literals x implies by a binary clause (~x | a), by the entry.
        marked.clear();
        int contra = -1;
        const vec<int>& neg = R.occ[toInt(~x)];
        R.steps += neg.size();
        for (int k = 0; k < neg.size(); k++) {
            int i = neg[k];
            if (!R.live(i) || R.clause(i).size() != 2) continue;
            const Clause& c = R.clause(i);
            Lit a = c[0] == ~x ? c[1] : c[0];
            if (bin_of[toInt(a)] >= 0) continue;
            if (bin_of[toInt(~a)] >= 0 && contra < 0) contra = i;
            bin_of[toInt(a)] = i;
            marked.push(a);
        }
        if (contra >= 0) {
            const Clause& c = R.clause(contra);
            Lit a = c[0] == ~x ? c[1] : c[0];
            X.units.push_back({~x, contra, bin_of[toInt(~a)]});
        }
        if (marked.size() >= 1 && contra < 0) {
            const vec<int>& pos = R.occ[toInt(x)];
            R.steps += pos.size();
            for (int k = 0; k < pos.size(); k++) {
                int i = pos[k];
                if (!R.live(i) || R.clause(i).size() < 2 || R.clause(i).size() > marked.size() + 1) continue;
                const Clause& c = R.clause(i);
                bool gate = true;
                for (int t = 0; t < c.size() && gate; t++) gate = c[t] == x || bin_of[toInt(~c[t])] >= 0;
                R.steps += c.size();
                if (!gate) continue;
                Gate g;
                g.type = AndGate;
                g.out = x;
                g.in_begin = (int)X.inputs.size();
                g.cl_begin = (int)X.entries.size();
                X.entries.push_back(i);
                for (int t = 0; t < c.size(); t++)
                    if (c[t] != x) {
                        X.inputs.push_back(~c[t]);
                        X.entries.push_back(bin_of[toInt(~c[t])]);
                    }
                g.in_end = (int)X.inputs.size();
                g.cl_end = (int)X.entries.size();
                std::sort(X.inputs.begin() + g.in_begin, X.inputs.end(),
                          [](Lit a, Lit b) { return toInt(a) < toInt(b); });
                X.gates.push_back(g);
            }
        }
        for (int k = 0; k < marked.size(); k++) bin_of[toInt(marked[k])] = -1;
    }
}

// XOR gates: the clauses over one set of 3 to 5 variables that hold all 2^(n-1) sign patterns of
// one parity are the constraint v1 + ... + vn = b; each of its variables is the output of the
// XOR of the others, its sign set by b, and the XOR of all is the constant b (a gate whose
// output is the constant K). Also collects the ternary clauses for extractIte.
static void extractXor(SimpRound& R, Extraction& X, std::vector<Triple>& triples)
{
    struct Rec {
        int n;
        Var v[5];
        unsigned mask;
        int entry;
    };
    std::vector<Rec> recs;
    for (int i = 0; i < R.cls.size(); i++) {
        if (!R.live(i)) continue;
        const Clause& c = R.clause(i);
        if (c.size() < 3 || c.size() > 5) continue;
        R.steps += c.size();
        Lit l[5];
        for (int k = 0; k < c.size(); k++) l[k] = c[k];
        std::sort(l, l + c.size(), [](Lit a, Lit b) { return toInt(a) < toInt(b); });
        Rec r;
        r.n = c.size(), r.mask = 0, r.entry = i;
        bool dup = false;
        for (int k = 0; k < r.n; k++) {
            r.v[k] = var(l[k]);
            if (sign(l[k])) r.mask |= 1u << k;
            if (k > 0 && r.v[k] == r.v[k - 1]) dup = true;
        }
        if (dup) continue;
        recs.push_back(r);
        if (r.n == 3) triples.push_back({toInt(l[0]), toInt(l[1]), toInt(l[2]), i});
    }
    std::sort(triples.begin(), triples.end());
    auto sameVars = [](const Rec& a, const Rec& b) {
        if (a.n != b.n) return false;
        for (int k = 0; k < a.n; k++)
            if (a.v[k] != b.v[k]) return false;
        return true;
    };
    std::sort(recs.begin(), recs.end(), [](const Rec& a, const Rec& b) {
        if (a.n != b.n) return a.n < b.n;
        for (int k = 0; k < a.n; k++)
            if (a.v[k] != b.v[k]) return a.v[k] < b.v[k];
        return a.mask < b.mask;
    });
    R.steps += (int64_t)recs.size() * 4;
    int pattern_entry[32];
    for (size_t b = 0, e; b < recs.size(); b = e) {
        for (e = b + 1; e < recs.size() && sameVars(recs[b], recs[e]);) e++;
        const int n = recs[b].n;
        if ((int)(e - b) < (1 << (n - 1))) continue;
        for (int p = 0; p < 32; p++) pattern_entry[p] = -1;
        for (size_t k = b; k < e; k++) pattern_entry[recs[k].mask] = recs[k].entry;
        for (int parity = 0; parity < 2; parity++) {
            bool full = true;
            for (unsigned p = 0; p < (1u << n) && full; p++)
                if ((__builtin_popcount(p) & 1) == parity && pattern_entry[p] < 0) full = false;
            if (!full) continue;
            // A clause with an even number of negations excludes an assignment of even weight:
            // the constraint's sum is odd.
            const bool rhs = parity == 0;
            int cl_begin = (int)X.entries.size();
            for (unsigned p = 0; p < (1u << n); p++)
                if ((__builtin_popcount(p) & 1) == parity) X.entries.push_back(pattern_entry[p]);
            int cl_end = (int)X.entries.size();
            // And the XOR of all of them is the constant (K, a variable beyond the formula's).
            for (int o = 0; o <= n; o++) {
                Gate g;
                g.type = XorGate;
                g.out = o < n ? mkLit(recs[b].v[o], rhs) : mkLit(R.S.nVars(), !rhs);
                g.in_begin = (int)X.inputs.size();
                for (int k = 0; k < n; k++)
                    if (k != o) X.inputs.push_back(mkLit(recs[b].v[k]));
                g.in_end = (int)X.inputs.size();
                g.cl_begin = cl_begin, g.cl_end = cl_end;
                X.gates.push_back(g);
            }
        }
    }
}

// If-then-else gates x = c ? t : e: (~x | ~c | t), (~x | c | e), (x | ~c | ~t), (x | c | ~e),
// found once with a positive selector (opposite branches make an XOR gate, which extractXor
// finds); and those with a constant branch, whose two clauses level 0 made one binary clause.
static void extractIte(SimpRound& R, Extraction& X, const std::vector<Triple>& triples)
{
    std::vector<std::pair<int, int> > pairs;  // the binary clauses, by sorted literal codes, then entry
    std::vector<int> pair_entry;
    for (int i = 0; i < R.cls.size(); i++)
        if (R.live(i) && R.clause(i).size() == 2) {
            int a = toInt(R.clause(i)[0]), b = toInt(R.clause(i)[1]);
            pairs.push_back({std::min(a, b), std::max(a, b)});
        }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    pair_entry.assign(pairs.size(), -1);
    for (int i = 0; i < R.cls.size(); i++)
        if (R.live(i) && R.clause(i).size() == 2) {
            int a = toInt(R.clause(i)[0]), b = toInt(R.clause(i)[1]);
            auto it = std::lower_bound(pairs.begin(), pairs.end(), std::make_pair(std::min(a, b), std::max(a, b)));
            pair_entry[it - pairs.begin()] = i;
        }
    R.steps += (int64_t)pairs.size() * 4;
    auto findPair = [&](const std::vector<std::pair<int, int> >& ps, Lit x, Lit y) {
        int a = toInt(x), b = toInt(y);
        auto it = std::lower_bound(ps.begin(), ps.end(), std::make_pair(std::min(a, b), std::max(a, b)));
        if (it == ps.end() || it->first != std::min(a, b) || it->second != std::max(a, b)) return -1;
        return pair_entry[it - ps.begin()];
    };
    const int nlits = 2 * R.S.nVars();
    vec<int> tern;
    for (int ol = 0; ol < nlits && !R.out(); ol++) {
        Lit o = toLit(ol);  // o = ~x
        const vec<int>& lst = R.occ[ol];
        tern.clear();
        for (int k = 0; k < lst.size() && tern.size() <= 32; k++)
            if (R.live(lst[k]) && R.clause(lst[k]).size() == 3) tern.push(lst[k]);
        if (tern.size() > 32) continue;
        // Half gates: one branch a constant, so its two clauses became one binary clause
        // (~x | c | e), (x | c | ~e) with (x | ~c) (then-branch true) or (~x | ~c) (false).
        for (int bi = 0; bi < tern.size(); bi++) {
            const Clause& B = R.clause(tern[bi]);
            Lit pb[2];
            int nb = 0;
            for (int t = 0; t < 3; t++)
                if (B[t] != o && nb < 2) pb[nb++] = B[t];
            if (nb != 2) continue;
            for (int u = 0; u < 2; u++) {
                Lit c = pb[u], e = pb[1 - u];
                int D = findTriple(triples, ~o, c, ~e);
                if (D < 0) continue;
                for (int tv = 0; tv < 2; tv++) {
                    // tv 1: the then-branch is true, its clause (x | ~c); tv 0: false, (~x | ~c).
                    int E = findPair(pairs, tv ? ~o : o, ~c);
                    if (E < 0) continue;
                    Gate g;
                    g.type = IteGate;
                    g.out = ~o;
                    g.in_begin = (int)X.inputs.size();
                    X.inputs.push_back(c), X.inputs.push_back(mkLit(R.S.nVars(), tv == 0)), X.inputs.push_back(e);
                    g.in_end = (int)X.inputs.size();
                    g.cl_begin = (int)X.entries.size();
                    X.entries.push_back(tern[bi]), X.entries.push_back(D), X.entries.push_back(E);
                    g.cl_end = (int)X.entries.size();
                    X.gates.push_back(g);
                }
            }
        }
        if (tern.size() < 2) continue;
        R.steps += tern.size() * tern.size();
        for (int ai = 0; ai < tern.size(); ai++)
            for (int bi = 0; bi < tern.size(); bi++) {
                if (ai == bi) continue;
                const Clause& A = R.clause(tern[ai]);
                const Clause& B = R.clause(tern[bi]);
                Lit pa[2], pb[2];
                int na = 0, nb = 0;
                for (int t = 0; t < 3; t++) {
                    if (A[t] != o) pa[na++] = A[t];
                    if (B[t] != o) pb[nb++] = B[t];
                }
                if (na != 2 || nb != 2) continue;
                for (int s = 0; s < 2; s++)
                    for (int u = 0; u < 2; u++) {
                        if (pa[s] != ~pb[u]) continue;
                        Lit c = pb[u], t = pa[1 - s], e = pb[1 - u];
                        if (var(t) == var(c) || var(e) == var(c) || t == ~e) continue;
                        if (sign(c)) continue;  // found again with ~c
                        int C = findTriple(triples, ~o, ~c, ~t), D = findTriple(triples, ~o, c, ~e);
                        if (C < 0 || D < 0) continue;
                        Lit x = ~o;
                        Gate g;
                        g.type = IteGate;
                        g.out = x;
                        g.in_begin = (int)X.inputs.size();
                        X.inputs.push_back(c), X.inputs.push_back(t), X.inputs.push_back(e);
                        g.in_end = (int)X.inputs.size();
                        g.cl_begin = (int)X.entries.size();
                        X.entries.push_back(tern[ai]), X.entries.push_back(tern[bi]);
                        X.entries.push_back(C), X.entries.push_back(D);
                        g.cl_end = (int)X.entries.size();
                        X.gates.push_back(g);
                    }
            }
    }
}

namespace {

// The clauses the closure reasons with: table entries (the gates' clauses) and the binary
// clauses it derives, each with its proof id.
struct Local {
    std::vector<Lit> lits;
    uint64_t id;
    bool owned;  // derived here (deleted from the proof at the end unless it goes to the table)
};

struct VecHash {
    size_t operator()(const std::vector<int>& v) const
    {
        uint64_t h = 0x9e3779b97f4a7c15ULL;
        for (int x : v) h = (h ^ (uint64_t)(uint32_t)x) * 0x100000001b3ULL, h ^= h >> 29;
        return (size_t)h;
    }
};

struct Closure {
    SimpRound& R;
    Extraction& X;
    std::vector<Local> local;
    std::vector<int> local_of;          // by table entry
    std::vector<Lit> rep;               // by variable: the representative of its positive literal
    std::vector<int> bin_to, bin_from;  // by variable: (~v | rep), (v | ~rep); -1 for a representative
    std::vector<std::vector<Var> > members;   // by representative variable
    std::vector<std::vector<int> > gates_of;  // by variable: the gates with it as an input
    std::vector<std::vector<int> > keys;      // by gate: its key in the table, empty when not there
    std::unordered_map<std::vector<int>, int, VecHash> table;
    std::vector<std::pair<int, int> > pending;  // gates found congruent
    std::vector<int> degenerate;                // gates found degenerate
    std::vector<char> val;                      // by literal code, scratch
    std::vector<int> facts;                     // local clauses that go to the table
    std::vector<int> units;                     // local unit clauses
    bool contradiction = false, any_units = false;
    Lit K;  // the constant true, a variable beyond the formula's

    Closure(SimpRound& r, Extraction& x) : R(r), X(x) {}

    Lit find(Lit l) const { return rep[var(l)] ^ sign(l); }

    int ofEntry(int i)
    {
        if (local_of[i] < 0) {
            local_of[i] = (int)local.size();
            Local c;
            const Clause& cl = R.clause(i);
            for (int k = 0; k < cl.size(); k++) c.lits.push_back(cl[k]);
            c.id = R.ids[i];
            c.owned = false;
            local.push_back(c);
        }
        return local_of[i];
    }

    // Unit propagation over the local clauses cand from the negation of lits: true on a
    // conflict, with the clauses that fired, in order, in hints; implied gets what it assigned.
    bool rup(const std::vector<Lit>& lits, const std::vector<int>& cand, std::vector<int>& hints,
             std::vector<Lit>& implied)
    {
        std::vector<Lit> set;
        hints.clear();
        auto assign = [&](Lit p) {
            val[toInt(p)] = 1, val[toInt(~p)] = 2;
            set.push_back(p);
        };
        bool conflict = false;
        for (Lit l : lits) {
            if (val[toInt(l)] == 1) conflict = true;
            else if (val[toInt(l)] == 0) assign(~l);
        }
        std::vector<char> used(cand.size(), 0);
        for (bool changed = true; changed && !conflict;) {
            changed = false;
            for (size_t k = 0; k < cand.size() && !conflict; k++) {
                if (used[k]) continue;
                const std::vector<Lit>& c = local[cand[k]].lits;
                R.steps += (int64_t)c.size();
                Lit free = lit_Undef;
                int nfree = 0;
                bool sat = false;
                for (Lit p : c) {
                    char v = val[toInt(p)];
                    if (v == 1) {
                        sat = true;
                        break;
                    }
                    if (v == 0) nfree++, free = p;
                }
                if (sat || nfree > 1) continue;
                used[k] = 1;
                hints.push_back(cand[k]);
                if (nfree == 0) conflict = true;
                else assign(free), changed = true;
            }
        }
        implied = set;
        for (Lit p : set) val[toInt(p)] = val[toInt(~p)] = 0;
        return conflict;
    }

    int add(const std::vector<Lit>& lits, const std::vector<int>& hints)
    {
        vec<Lit> ls;
        for (Lit p : lits) ls.push(p);
        vec<uint64_t> h;
        for (int k : hints) h.push(local[k].id);
        Local c;
        c.lits = lits;
        c.id = R.proofAdd(ls, h);
        c.owned = true;
        local.push_back(c);
        return (int)local.size() - 1;
    }

    void drop(int k)
    {
        if (!local[k].owned) return;
        local[k].owned = false;
        R.proofDelete(local[k].id, local[k].lits.data(), (int)local[k].lits.size());
    }

    // Derives the clause lits from cand: by unit propagation, or else by splitting on the first
    // of splits[from..] that propagation left open, both signs derived in turn and resolved.
    // The local index of the clause, or -1 (nothing of it is left in the proof).
    int derive(const std::vector<Lit>& lits, const std::vector<int>& cand, const std::vector<Lit>& splits, size_t from)
    {
        std::vector<int> hints;
        std::vector<Lit> implied;
        if (rup(lits, cand, hints, implied)) return add(lits, hints);
        for (size_t k = from; k < splits.size(); k++) {
            Lit s = splits[k];
            bool open = true;
            for (Lit p : implied) open &= var(p) != var(s);
            if (!open) continue;
            std::vector<Lit> with = lits;
            with.push_back(s);
            int a = derive(with, cand, splits, k + 1);
            if (a < 0) return -1;
            with.back() = ~s;
            int b = derive(with, cand, splits, k + 1);
            if (b < 0) {
                drop(a);
                return -1;
            }
            int r = add(lits, {a, b});
            drop(a), drop(b);
            return r;
        }
        return -1;
    }

    // The clauses of gate g and the links of its inputs with their representatives.
    void reasons(int g, std::vector<int>& cand, std::vector<Lit>& splits)
    {
        const Gate& G = X.gates[g];
        for (int t = G.cl_begin; t < G.cl_end; t++) cand.push_back(ofEntry(X.entries[t]));
        for (int t = G.in_begin; t < G.in_end; t++) {
            Var v = var(X.inputs[t]);
            links(v, cand);
            if (G.type != AndGate && v != var(K)) splits.push_back(X.inputs[t]);
        }
    }

    // Normal form of gate g: its key (type and normalised inputs) and its output literal with
    // the signs folded in; or `equal`, the literal the output equals (the constant K when it is
    // true, ~K when false).
    enum class Form { Key, Equal };
    Form normaliseAnd(std::vector<Lit>& in, std::vector<int>& key, Lit& equal)
    {
        auto byCode = [](Lit a, Lit b) { return toInt(a) < toInt(b); };
        std::vector<Lit> kept;
        for (Lit l : in) {
            if (l == ~K) {
                equal = ~K;
                return Form::Equal;
            }
            if (l != K) kept.push_back(l);
        }
        std::sort(kept.begin(), kept.end(), byCode);
        kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
        for (size_t k = 1; k < kept.size(); k++)
            if (kept[k] == ~kept[k - 1]) {
                equal = ~K;
                return Form::Equal;
            }
        if (kept.size() <= 1) {
            equal = kept.empty() ? K : kept[0];
            return Form::Equal;
        }
        key[0] = AndGate;
        for (Lit l : kept) key.push_back(toInt(l));
        return Form::Key;
    }

    Form normalise(int g, std::vector<int>& key, Lit& out, Lit& equal)
    {
        const Gate& G = X.gates[g];
        key.assign(1, G.type);
        out = G.out;
        std::vector<Lit> in;
        for (int t = G.in_begin; t < G.in_end; t++) in.push_back(find(X.inputs[t]));
        R.steps += (int64_t)in.size() + 2;
        auto byCode = [](Lit a, Lit b) { return toInt(a) < toInt(b); };
        if (G.type == AndGate) return normaliseAnd(in, key, equal);
        if (G.type == XorGate) {
            std::vector<Lit> vs;
            for (Lit l : in) {
                if (sign(l)) l = ~l, out = ~out;
                if (l == K) out = ~out;
                else vs.push_back(l);
            }
            std::sort(vs.begin(), vs.end(), byCode);
            std::vector<Lit> odd;
            for (size_t k = 0; k < vs.size();)
                if (k + 1 < vs.size() && vs[k] == vs[k + 1]) k += 2;
                else odd.push_back(vs[k++]);
            if (odd.size() <= 1) {
                equal = odd.empty() ? ~K : odd[0];
                return Form::Equal;
            }
            for (Lit l : odd) key.push_back(toInt(l));
            return Form::Key;
        }
        Lit c = in[0], t = in[1], e = in[2];
        if (sign(c)) c = ~c, std::swap(t, e);
        if (c == K || t == e) {
            equal = t;
            return Form::Equal;
        }
        if (var(t) == var(c) || var(e) == var(c) || var(t) == var(K) || var(e) == var(K)) {
            // A branch equal to the selector (or its negation) or constant makes an AND gate.
            if (t == c || t == K) out = ~out, in = {~c, ~e};  // c | e
            else if (t == ~c || t == ~K) in = {~c, e};        // ~c & e
            else if (e == c || e == ~K) in = {c, t};          // c & t
            else out = ~out, in = {c, ~t};                    // ~c | t
            return normaliseAnd(in, key, equal);
        }
        if (t == ~e) {
            // c ? t : ~t is ~(c ^ t).
            key[0] = XorGate;
            out = ~out;
            if (sign(t)) t = ~t, out = ~out;
            in = {c, t};
            std::sort(in.begin(), in.end(), byCode);
        } else {
            if (sign(t)) out = ~out, t = ~t, e = ~e;
            in = {c, t, e};
        }
        for (Lit l : in) key.push_back(toInt(l));
        return Form::Key;
    }

    // Member m of a class that moves gets its links with the new representative `to`, derived
    // from its old links and cand (the links of the old representative with the new one). Under
    // the constant the link is the unit of m.
    void relink(Var m, Lit to, const std::vector<int>& cand)
    {
        int old_to = bin_to[m], old_from = bin_from[m];
        std::vector<int> c = cand;
        if (old_to >= 0) c.push_back(old_to);
        if (old_from >= 0) c.push_back(old_from);
        int a, b = -1;
        if (var(to) == var(K)) {
            a = derive({to == K ? mkLit(m) : ~mkLit(m)}, c, {}, 0);
        } else {
            a = derive({~mkLit(m), to}, c, {}, 0);
            b = derive({mkLit(m), ~to}, c, {}, 0);
        }
        assert(a >= 0 && (b >= 0 || var(to) == var(K)));
        if (old_to >= 0) drop(old_to);
        if (old_from >= 0) drop(old_from);
        bin_to[m] = a, bin_from[m] = b;
        rep[m] = to;
    }

    void links(Var v, std::vector<int>& cand)
    {
        if (bin_to[v] >= 0) cand.push_back(bin_to[v]);
        if (bin_from[v] >= 0) cand.push_back(bin_from[v]);
    }

    // x and y (output literals, or the constant) are equivalent by the clauses cand, split on
    // splits: the fact is derived, then the two classes merge.
    void equate(Lit x, Lit y, std::vector<int>& cand, const std::vector<Lit>& splits)
    {
        Lit rx = find(x), ry = find(y);
        if (rx == ry) return;
        links(var(x), cand), links(var(y), cand);
        std::vector<Lit> c1 = {~x, y}, c2 = {x, ~y};
        if (var(x) == var(K) && var(y) == var(K)) {
            // true equals false: the empty clause.
            int a = derive({}, cand, splits, 0);
            if (a >= 0) units.push_back(a), contradiction = true;
            return;
        }
        if (var(x) == var(y)) c1 = {~x}, c2 = {x};  // y is ~x
        const bool constant = var(x) == var(K) || var(y) == var(K);
        if (constant) {
            // One side is the constant: the fact is a unit, the other clause is trivial.
            Lit k = var(x) == var(K) ? x : y, l = var(x) == var(K) ? y : x;
            c1 = {k == K ? l : ~l};
            c2.clear();
        }
        int a = derive(c1, cand, splits, 0);
        if (a < 0) return;
        int b = -1;
        if (!c2.empty()) {
            b = derive(c2, cand, splits, 0);
            if (b < 0) {
                drop(a);
                return;
            }
        }
        R.S.simp_stats.congruent++;
        if (var(x) == var(y) || (constant && rx == ~ry)) units.push_back(a);
        if (var(x) == var(y)) units.push_back(b);
        if (!constant && var(x) != var(y)) facts.push_back(a), facts.push_back(b);
        if (rx == ~ry) {
            contradiction = true;  // x and ~x: left to probing, the search, or the units
            return;
        }
        // The smaller class joins the larger one; the constant's class never moves.
        bool swap = members[var(rx)].size() < members[var(ry)].size();
        if (var(rx) == var(K)) swap = false;
        if (var(ry) == var(K)) swap = true;
        if (swap) std::swap(rx, ry), std::swap(x, y);
        std::vector<int> link;
        link.push_back(a);
        if (b >= 0) link.push_back(b);
        links(var(x), link), links(var(y), link);
        const Var top = var(ry);
        const Lit to_top = rx ^ sign(ry);  // what the positive literal of top becomes
        relink(top, to_top, link);
        std::vector<int> via;
        links(top, via);
        std::vector<Var> moved;
        moved.swap(members[top]);
        for (Var m : moved)
            if (m != top) relink(m, rep[m] == mkLit(top) ? to_top : ~to_top, via);
        std::vector<Var>& into = members[var(rx)];
        into.insert(into.end(), moved.begin(), moved.end());
        for (Var m : moved)
            for (int g : gates_of[m]) rehash(g);
    }

    void rehash(int g)
    {
        if (!keys[g].empty()) {
            auto it = table.find(keys[g]);
            if (it != table.end() && it->second == g) table.erase(it);
            keys[g].clear();
        }
        std::vector<int> key;
        Lit out, equal = lit_Undef;
        if (normalise(g, key, out, equal) == Form::Equal) {
            if (find(out) != find(equal)) degenerate.push_back(g);
            return;
        }
        auto it = table.find(key);
        if (it != table.end()) {
            pending.push_back({it->second, g});
            return;
        }
        table.emplace(key, g);
        keys[g] = key;
    }

    void run()
    {
        const int n = R.S.nVars();
        K = mkLit(n);
        local_of.assign(R.cls.size(), -1);
        rep.resize(n + 1);
        bin_to.assign(n + 1, -1), bin_from.assign(n + 1, -1);
        members.resize(n + 1);
        gates_of.resize(n + 1);
        val.assign(2 * (n + 1), 0);
        for (Var v = 0; v <= n; v++) rep[v] = mkLit(v), members[v].push_back(v);
        // The level-0 assignment: under the constant, each linked by its unit clause.
        for (int i = 0; i < R.S.trail.size(); i++) {
            Lit p = R.S.trail[i];
            Local c;
            c.lits = {p};
            c.id = R.lrat() ? R.S.proof_units[var(p)] : 0;
            c.owned = false;
            local.push_back(c);
            bin_to[var(p)] = (int)local.size() - 1;
            rep[var(p)] = sign(p) ? ~K : K;
            members[var(K)].push_back(var(p));
        }
        keys.resize(X.gates.size());
        for (size_t g = 0; g < X.gates.size(); g++) {
            const Gate& G = X.gates[g];
            for (int t = G.in_begin; t < G.in_end; t++) gates_of[var(X.inputs[t])].push_back((int)g);
        }
        for (size_t g = 0; g < X.gates.size() && !R.out(); g++) rehash((int)g);
        while ((!pending.empty() || !degenerate.empty()) && !R.out() && !contradiction) {
            std::vector<int> kg, kh, cand;
            std::vector<Lit> splits;
            if (!degenerate.empty()) {
                int g = degenerate.back();
                degenerate.pop_back();
                Lit out, equal = lit_Undef;
                if (normalise(g, kg, out, equal) != Form::Equal) continue;
                reasons(g, cand, splits);
                equate(out, equal, cand, splits);
                continue;
            }
            std::pair<int, int> p = pending.back();
            pending.pop_back();
            Lit og, oh, e1 = lit_Undef, e2 = lit_Undef;
            if (normalise(p.first, kg, og, e1) != Form::Key || normalise(p.second, kh, oh, e2) != Form::Key || kg != kh)
                continue;
            reasons(p.first, cand, splits);
            reasons(p.second, cand, splits);
            equate(og, oh, cand, splits);
        }
    }

    // The facts go to the table and the units are assigned (those of the constant's class
    // first); the links leave the proof.
    bool finish(bool& progress)
    {
        for (int k : facts) {
            vec<Lit> ls;
            for (Lit p : local[k].lits) ls.push(p);
            local[k].owned = false;
            R.store(ls, local[k].id);
            progress = true;
        }
        std::vector<int> all;
        for (Var m : members[var(K)])
            if (m != var(K) && R.S.value(m) == l_Undef) all.push_back(bin_to[m]);
        all.insert(all.end(), units.begin(), units.end());
        bool good = true;
        for (int k : all) {
            if (!local[k].owned) continue;  // a unit used twice
            if (local[k].lits.empty()) {
                local[k].owned = false;
                progress = any_units = true;
                good = R.S.ok = false;
                break;
            }
            Lit u = local[k].lits[0];
            local[k].owned = false;
            if (R.S.value(u) == l_True) {
                R.proofDelete(local[k].id, &u, 1);
                continue;
            }
            R.S.simp_stats.congruence_units++;
            progress = any_units = true;
            if (!R.assignUnit(u, local[k].id)) {
                good = false;
                break;
            }
        }
        for (size_t k = 0; k < local.size(); k++) drop((int)k);
        return good;
    }
};

}  // namespace

// Its work has a budget of its own, as large as the round's, so that the techniques after it
// keep theirs.
bool SimpRound::congruence()
{
    const int64_t steps_before = steps, limit_before = step_limit;
    step_limit = steps + (limit_before - steps > 0 ? limit_before - steps : 0);
    bool good = congruenceClosure();
    steps = steps_before, step_limit = limit_before;
    return good;
}

bool SimpRound::congruenceClosure()
{
    vec<int> bin_of(2 * S.nVars(), -1);
    for (int pass = 0; pass < 4 && !out(); pass++) {
        if (!propagateUnits()) return false;
        Extraction X;
        std::vector<Triple> triples;
        extractAnd(*this, X, bin_of);
        extractXor(*this, X, triples);
        extractIte(*this, X, triples);
        if (pass == 0) S.simp_stats.gates += X.gates.size();
        if (X.gates.empty() && X.units.empty()) break;
        // Every clause (l1 | ... | lk) says AND(~l1, ..., ~lk) is false: a gate whose output is
        // the constant's negation, so that gates over the same inputs are false. Only clauses
        // over the variables of gates can meet one.
        vec<char> in_gate(S.nVars() + 1, 0);
        for (const Gate& g : X.gates) {
            in_gate[var(g.out)] = 1;
            for (int t = g.in_begin; t < g.in_end; t++) in_gate[var(X.inputs[t])] = 1;
        }
        const Lit falsity = ~mkLit(S.nVars());
        for (int i = 0; i < cls.size(); i++) {
            if (!live(i) || clause(i).size() < 2) continue;
            const Clause& c = clause(i);
            bool over_gates = true;
            for (int k = 0; k < c.size() && over_gates; k++) over_gates = in_gate[var(c[k])];
            steps += c.size();
            if (!over_gates) continue;
            Gate g;
            g.type = AndGate;
            g.out = falsity;
            g.in_begin = (int)X.inputs.size();
            for (int k = 0; k < c.size(); k++) X.inputs.push_back(~c[k]);
            g.in_end = (int)X.inputs.size();
            g.cl_begin = (int)X.entries.size();
            X.entries.push_back(i);
            g.cl_end = (int)X.entries.size();
            X.gates.push_back(g);
        }

        Closure C(*this, X);
        C.run();
        // The units of gates degenerate from the start.
        for (const UnitFact& u : X.units) {
            std::vector<int> cand = {C.ofEntry(u.e1), C.ofEntry(u.e2)};
            int k = C.derive({u.unit}, cand, {}, 0);
            if (k >= 0) C.units.push_back(k);
        }
        bool progress = false;
        if (!C.finish(progress) || !propagateUnits()) return false;
        if (!progress || !S.simp_subst) break;
        const uint64_t before = S.simp_stats.substituted;
        if (!substitute() || !propagateUnits()) return false;
        S.simp_stats.congruence_vars += S.simp_stats.substituted - before;
        if (!C.any_units) break;  // without units the gates are the same: nothing new
    }
    return true;
}

}  // namespace Ostrel
