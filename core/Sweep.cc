// Sweeping: equivalent literals guessed by simulation and proved by propagation. Variables
// that the irredundant clauses define as a function of others (a truth table over at most four
// variables, read off one or two of their clauses and the others over the same variables; or
// an AND gate of more inputs) are evaluated in topological order on random 64-bit words given
// to the rest. Literals with equal (or complementary) words over all rounds are candidates for
// equivalence, literals with constant words candidates for units. Each candidate is checked,
// from the inputs towards the outputs, by assigning the negation of each of its implications at
// new decision levels and propagating: a conflict derives the implication (a binary clause,
// logged like a learnt clause and kept as an irredundant one, so that later checks propagate
// over it), and the substitution of the round then merges the equivalent literals. A failed
// literal found on the way becomes a unit. Runs with the watches, before the occurrence-list
// part of a round, within a budget of propagations (and as many steps for reading the
// definitions).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/Proof.h"
#include "core/Solver.h"

namespace Ostrel {

namespace {

const int Words = 4;        // simulation words per variable (256 patterns)
const int MaxTable = 4;     // inputs of a truth-table definition at most
const int MaxPairs = 8;     // clauses of each sign of a variable tried for its input set
const int MaxDefs = 4;      // truth tables of a variable at most

// Truth tables of the inputs over 4 variables: minterm m has bit j of m as the value of input j.
const uint16_t InputTable[MaxTable] = {0xAAAA, 0xCCCC, 0xF0F0, 0xFF00};

struct Def {
    Var out;
    int in_begin, in_end;  // inputs in Defs::inputs
    bool is_and;           // out_lit = AND of the input literals; else a table over input vars
    Lit out_lit;
    uint16_t table;        // bit m: the variable's value under minterm m of its inputs
};

uint64_t nextRandom(uint64_t& s)
{
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The irredundant clauses under the level-0 assignment (satisfied ones left out, false
// literals dropped), with occurrence lists, for reading definitions.
struct Formula {
    std::vector<Lit> lits;
    std::vector<int> start;               // clause k: lits[start[k] .. start[k + 1])
    std::vector<std::vector<int> > occ;   // by literal code
    int size(int k) const { return start[k + 1] - start[k]; }
    const Lit* at(int k) const { return &lits[start[k]]; }
};

void readFormula(const Solver& S, Formula& F)
{
    F.occ.assign(2 * S.nVars(), std::vector<int>());
    F.start.push_back(0);
    for (int i = 0; i < S.clauses.size(); i++) {
        const Clause& c = S.ca[S.clauses[i]];
        if (c.mark() == 1) continue;
        bool sat = false;
        for (int j = 0; j < c.size() && !sat; j++) sat = S.value(c[j]) == l_True;
        if (sat) continue;
        int k = (int)F.start.size() - 1;
        for (int j = 0; j < c.size(); j++)
            if (S.value(c[j]) == l_Undef) {
                F.lits.push_back(c[j]);
                F.occ[toInt(c[j])].push_back(k);
            }
        F.start.push_back((int)F.lits.size());
    }
}

// The minterms (over the inputs in[0..k)) on which every literal of clause cl other than x's is
// false; 0 when the clause has a variable outside the inputs.
uint16_t falsifiedOn(const Formula& F, int cl, Var x, const Var* in, int k)
{
    uint16_t m = 0xFFFF;
    const Lit* c = F.at(cl);
    for (int t = 0; t < F.size(cl); t++) {
        Var v = var(c[t]);
        if (v == x) continue;
        int j = 0;
        while (j < k && in[j] != v) j++;
        if (j == k) return 0;
        m &= sign(c[t]) ? InputTable[j] : (uint16_t)~InputTable[j];
    }
    return m;
}

// Truth tables for x, each over the variables of one clause with x and one with ~x (at most
// four besides x), from every clause of x over those variables: each minterm must make one of
// them unit on x. The smallest variable sets first; up to MaxDefs of them, none a superset of
// another, go to defs.
void tableDefs(const Formula& F, Var x, std::vector<Def>& defs, std::vector<Lit>& inputs, int64_t& steps)
{
    const std::vector<int>& pos = F.occ[toInt(mkLit(x))];
    const std::vector<int>& neg = F.occ[toInt(~mkLit(x))];
    int np = std::min((int)pos.size(), MaxPairs), nn = std::min((int)neg.size(), MaxPairs);
    struct Set {
        int k;
        Var v[MaxTable];
    };
    std::vector<Set> sets;
    for (int a = 0; a < np; a++) {
        if (F.size(pos[a]) > MaxTable + 1) continue;
        for (int b = 0; b < nn; b++) {
            if (F.size(neg[b]) > MaxTable + 1) continue;
            Set st;
            st.k = 0;
            bool fits = true;
            for (int s = 0; s < 2 && fits; s++) {
                int cl = s == 0 ? pos[a] : neg[b];
                const Lit* c = F.at(cl);
                for (int t = 0; t < F.size(cl) && fits; t++) {
                    Var v = var(c[t]);
                    if (v == x) continue;
                    int j = 0;
                    while (j < st.k && st.v[j] != v) j++;
                    if (j == st.k) {
                        if (st.k == MaxTable) fits = false;
                        else st.v[st.k++] = v;
                    }
                }
            }
            if (!fits || st.k == 0) continue;
            for (int i = 1; i < st.k; i++)  // insertion sort of at most four
                for (int j = i; j > 0 && st.v[j - 1] > st.v[j]; j--) std::swap(st.v[j - 1], st.v[j]);
            sets.push_back(st);
        }
    }
    steps += (int64_t)np * nn;
    std::stable_sort(sets.begin(), sets.end(), [](const Set& a, const Set& b) { return a.k < b.k; });
    const size_t first = defs.size();
    for (const Set& st : sets) {
        if (defs.size() - first >= (size_t)MaxDefs) return;
        // Leave out a set that contains the inputs of a definition found already.
        bool covered = false;
        for (size_t d = first; d < defs.size() && !covered; d++) {
            const Def& e = defs[d];
            covered = true;
            for (int i = e.in_begin; i < e.in_end && covered; i++)
                covered = std::binary_search(st.v, st.v + st.k, var(inputs[i]));
        }
        if (covered) continue;
        const int k = st.k;
        const uint16_t full = (uint16_t)((1u << (1u << k)) - 1);
        uint16_t on = 0, off = 0;
        steps += (int64_t)(pos.size() + neg.size());
        for (int p = 0; p < (int)pos.size(); p++)
            if (F.size(pos[p]) <= k + 1) on |= falsifiedOn(F, pos[p], x, st.v, k);
        for (int p = 0; p < (int)neg.size(); p++)
            if (F.size(neg[p]) <= k + 1) off |= falsifiedOn(F, neg[p], x, st.v, k);
        if (((on | off) & full) != full) continue;
        Def d;
        d.out = x;
        d.in_begin = (int)inputs.size();
        for (int j = 0; j < k; j++) inputs.push_back(mkLit(st.v[j]));
        d.in_end = (int)inputs.size();
        d.is_and = false;
        d.out_lit = mkLit(x);
        d.table = on & full;
        defs.push_back(d);
    }
}

// An AND gate of more inputs than a table takes: a clause (xl | ~a1 | ... | ~ak) with the
// binary clauses (~xl | ai).
bool andDef(const Formula& F, Lit xl, std::vector<Lit>& in, std::vector<char>& mark, int64_t& steps)
{
    const std::vector<int>& neg = F.occ[toInt(~xl)];
    std::vector<Lit> implied;
    for (int k : neg)
        if (F.size(k) == 2) {
            Lit a = F.at(k)[0] == ~xl ? F.at(k)[1] : F.at(k)[0];
            if (!mark[toInt(a)]) mark[toInt(a)] = 1, implied.push_back(a);
        }
    bool found = false;
    if ((int)implied.size() > MaxTable) {
        for (int k : F.occ[toInt(xl)]) {
            int n = F.size(k);
            if (n <= MaxTable + 1 || n > (int)implied.size() + 1) continue;
            steps += n;
            const Lit* c = F.at(k);
            bool gate = true;
            for (int t = 0; t < n && gate; t++) gate = c[t] == xl || mark[toInt(~c[t])];
            if (!gate) continue;
            in.clear();
            for (int t = 0; t < n; t++)
                if (c[t] != xl) in.push_back(~c[t]);
            found = true;
            break;
        }
    }
    for (Lit a : implied) mark[toInt(a)] = 0;
    steps += (int64_t)neg.size();
    return found;
}

struct Candidate {
    int pos;        // topological position of lit's variable: candidates are checked in this order
    Lit lit, rep;   // lit == rep; rep == lit_Undef: lit is a unit
};

}  // namespace

// The implication a -> b by propagation: 1 when the clause (~a | b) is derived (and stored),
// 0 when not, -1 on a refuted formula. A conflict of a alone makes ~a a unit (2).
static int proveImplication(Solver& S, Lit a, Lit b)
{
    S.newDecisionLevel();
    S.uncheckedEnqueue(a, 1);
    CRef confl = S.propagate();
    vec<Lit> cl;
    if (confl != CRef_Undef) {
        cl.push(~a);
        if (S.proof != nullptr) S.proofLearnt(confl, cl);
        S.cancelUntil(0);
        S.uncheckedEnqueue(~a);
        S.simp_stats.sweep_units++;
        confl = S.propagate();
        if (confl != CRef_Undef) {
            if (S.proof != nullptr) S.proofEmpty(confl);
            S.ok = false;
            return -1;
        }
        return 2;
    }
    if (S.value(b) == l_False) {
        S.cancelUntil(0);
        return 0;
    }
    if (S.value(b) == l_True)
        confl = S.reason(var(b));
    else {
        S.newDecisionLevel();
        S.uncheckedEnqueue(~b, 2);
        confl = S.propagate();
        if (confl == CRef_Undef) {
            S.cancelUntil(0);
            return 0;
        }
    }
    cl.push(~a), cl.push(b);
    if (S.proof != nullptr) S.proofLearnt(confl, cl);
    S.cancelUntil(0);
    CRef cr = S.ca.alloc(cl, false);
    S.clauses.push(cr);
    S.attachClause(cr);
    if (S.proof != nullptr) S.proofBind(cr);
    return 1;
}

// The unit l by propagation of ~l: 1 when derived, 0 when not, -1 on a refuted formula.
static int proveUnit(Solver& S, Lit l)
{
    S.newDecisionLevel();
    S.uncheckedEnqueue(~l, 1);
    CRef confl = S.propagate();
    if (confl == CRef_Undef) {
        S.cancelUntil(0);
        return 0;
    }
    vec<Lit> cl;
    cl.push(l);
    if (S.proof != nullptr) S.proofLearnt(confl, cl);
    S.cancelUntil(0);
    S.uncheckedEnqueue(l);
    S.simp_stats.sweep_units++;
    confl = S.propagate();
    if (confl != CRef_Undef) {
        if (S.proof != nullptr) S.proofEmpty(confl);
        S.ok = false;
        return -1;
    }
    return 1;
}

bool Solver::sweep(int64_t budget)
{
    assert(decisionLevel() == 0);
    watches_bin.cleanAll();
    const int n = nVars();
    if (n == 0) return true;
    var_removed.growTo(n, 0);
    int64_t steps = 0;

    // Definitions.
    Formula F;
    readFormula(*this, F);
    steps += (int64_t)F.lits.size();
    std::vector<Def> defs;
    std::vector<Lit> inputs, ain;
    std::vector<char> mark(2 * n, 0);
    for (Var x = 0; x < n && steps <= budget; x++) {
        if (value(x) != l_Undef || var_removed[x] != 0) continue;
        tableDefs(F, x, defs, inputs, steps);
        for (int s = 0; s < 2; s++)
            if (andDef(F, mkLit(x, s), ain, mark, steps)) {
                Def d;
                d.out = x;
                d.in_begin = (int)inputs.size();
                for (Lit a : ain) inputs.push_back(a);
                d.in_end = (int)inputs.size();
                d.is_and = true;
                d.out_lit = mkLit(x, s);
                d.table = 0;
                defs.push_back(d);
            }
    }
    F = Formula();

    // The order of evaluation: a variable with no definition (or assigned) is an input; one
    // with definitions is evaluated by the first of them whose inputs are all evaluated. When
    // none is left ready, the lowest unevaluated variable becomes an input (a cycle, as among
    // the variables of an XOR constraint, each a function of the others).
    std::vector<int> missing(defs.size()), ustart(n + 1, 0), users, def_of(n, -1);
    std::vector<char> has_def(n, 0);
    for (const Def& d : defs) {
        has_def[d.out] = 1;
        for (int i = d.in_begin; i < d.in_end; i++) ustart[var(inputs[i])]++;
    }
    for (int v = 0, sum = 0; v <= n; v++) {
        int c = v < n ? ustart[v] : 0;
        ustart[v] = sum;
        sum += c;
    }
    users.resize(ustart[n]);
    {
        std::vector<int> fill(ustart.begin(), ustart.end() - 1);
        for (int k = 0; k < (int)defs.size(); k++) {
            const Def& d = defs[k];
            for (int i = d.in_begin; i < d.in_end; i++) users[fill[var(inputs[i])]++] = k;
            missing[k] = d.in_end - d.in_begin;
        }
    }
    std::vector<Var> order, queue;
    std::vector<char> placed(n, 0);
    order.reserve(n);
    for (Var x = 0; x < n; x++)
        if (!has_def[x] || value(x) != l_Undef) queue.push_back(x);
    for (Var next = 0;;) {
        while (!queue.empty()) {
            Var x = queue.back();
            queue.pop_back();
            if (placed[x]) continue;
            placed[x] = 1;
            order.push_back(x);
            for (int u = ustart[x]; u < ustart[x + 1]; u++) {
                int k = users[u];
                if (--missing[k] == 0 && !placed[defs[k].out] && def_of[defs[k].out] < 0) {
                    def_of[defs[k].out] = k;
                    queue.push_back(defs[k].out);
                }
            }
        }
        while (next < n && placed[next]) next++;
        if (next == n) break;
        queue.push_back(next);
    }
    steps += (int64_t)users.size() + n;
    for (Var x = 0; x < n; x++) simp_stats.sweep_defs += def_of[x] >= 0;

    // Simulation.
    std::vector<uint64_t> sim((size_t)n * Words);
    uint64_t seed = 0x5EED5EEDull + (uint64_t)simp_stats.rounds;
    for (int w = 0; w < Words; w++)
        for (Var x : order) {
            uint64_t& out = sim[(size_t)x * Words + w];
            if (value(x) != l_Undef) {
                out = value(x) == l_True ? ~0ull : 0;
                continue;
            }
            if (def_of[x] < 0) {
                out = nextRandom(seed);
                continue;
            }
            const Def& d = defs[def_of[x]];
            if (d.is_and) {
                uint64_t r = ~0ull;
                for (int i = d.in_begin; i < d.in_end; i++) {
                    uint64_t iv = sim[(size_t)var(inputs[i]) * Words + w];
                    r &= sign(inputs[i]) ? ~iv : iv;
                }
                out = sign(d.out_lit) ? ~r : r;
            } else {
                int k = d.in_end - d.in_begin;
                uint64_t r = 0;
                for (int m = 0; m < (1 << k); m++) {
                    if (!((d.table >> m) & 1)) continue;
                    uint64_t mt = ~0ull;
                    for (int j = 0; j < k; j++) {
                        uint64_t iv = sim[(size_t)var(inputs[d.in_begin + j]) * Words + w];
                        mt &= (m >> j) & 1 ? iv : ~iv;
                    }
                    r |= mt;
                }
                out = r;
            }
        }
    steps += (int64_t)defs.size() * Words;

    // Classes: variables by their words, each in the sign whose word has bit 0 clear (lit),
    // ordered by the topological position.
    std::vector<int> pos(n, 0);
    for (int i = 0; i < (int)order.size(); i++) pos[order[i]] = i;
    std::vector<Var> cand;
    std::vector<char> flipped(n, 0);
    for (Var x = 0; x < n; x++) {
        if (value(x) != l_Undef || var_removed[x] != 0 || !decision[x]) continue;
        uint64_t* wx = &sim[(size_t)x * Words];
        if (wx[0] & 1) {
            flipped[x] = 1;
            for (int w = 0; w < Words; w++) wx[w] = ~wx[w];
        }
        cand.push_back(x);
    }
    auto same = [&](Var a, Var b) {
        for (int w = 0; w < Words; w++)
            if (sim[(size_t)a * Words + w] != sim[(size_t)b * Words + w]) return false;
        return true;
    };
    std::sort(cand.begin(), cand.end(), [&](Var a, Var b) {
        for (int w = 0; w < Words; w++) {
            uint64_t x = sim[(size_t)a * Words + w], y = sim[(size_t)b * Words + w];
            if (x != y) return x < y;
        }
        return pos[a] < pos[b];
    });
    steps += (int64_t)cand.size() * 16;
    std::vector<Candidate> checks;
    for (int i = 0; i < (int)cand.size();) {
        int j = i + 1;
        while (j < (int)cand.size() && same(cand[i], cand[j])) j++;
        const uint64_t* wi = &sim[(size_t)cand[i] * Words];
        bool zero = true;
        for (int w = 0; w < Words; w++) zero &= wi[w] == 0;
        for (int k = i; k < j; k++) {
            Var x = cand[k];
            Lit l = mkLit(x, flipped[x]);
            if (zero)
                checks.push_back({pos[x], ~l, lit_Undef});
            else if (k > i)
                checks.push_back({pos[x], l, mkLit(cand[i], flipped[cand[i]])});
        }
        i = j;
    }
    std::vector<uint64_t>().swap(sim);
    std::sort(checks.begin(), checks.end(), [](const Candidate& a, const Candidate& b) { return a.pos < b.pos; });

    // The checks.
    vec<char> saved;
    polarity.copyTo(saved);
    const uint64_t start = propagations;
    for (const Candidate& c : checks) {
        if (steps + (int64_t)(propagations - start) > budget) break;
        if (value(c.lit) != l_Undef || (c.rep != lit_Undef && value(c.rep) != l_Undef)) continue;
        simp_stats.sweep_checked++;
        if (c.rep == lit_Undef) {
            if (proveUnit(*this, c.lit) < 0) return false;
            continue;
        }
        int r = proveImplication(*this, c.lit, c.rep);
        if (r < 0) return false;
        if (r != 1) continue;
        if (value(c.lit) != l_Undef || value(c.rep) != l_Undef) continue;
        r = proveImplication(*this, c.rep, c.lit);
        if (r < 0) return false;
        if (r == 1) simp_stats.sweep_equivs++;
    }
    saved.moveTo(polarity);
    return true;
}

}  // namespace Ostrel
