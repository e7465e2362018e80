// Sweeping: equivalent literals guessed by simulation and proved by propagation. Variables
// that the irredundant clauses define as a function of others (a truth table over at most four
// variables, read off one or two of their clauses and the others over the same variables; or
// an AND gate of more inputs) are evaluated in topological order on random 64-bit words given
// to the rest. Literals with equal (or complementary) words are candidates for equivalence,
// literals with constant words candidates for units. Each candidate is checked, from the inputs
// towards the outputs, by assigning the negation of each of its implications at new decision
// levels and propagating, then with case splits on the inputs of the two variables'
// definitions: conflicts derive the implication (a binary clause, logged like a learnt clause
// and kept as an irredundant one, so that later checks propagate over it), and the
// substitution of the round then merges the equivalent literals. A failed literal found on the
// way becomes a unit. Runs with the watches, before the occurrence-list part of a round, within
// a budget of propagations (and as many steps, a budget of their own, for reading the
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
const int MaxPairs = 8;     // clauses of each sign of a variable paired for an input set
const int MaxDefs = 4;      // truth tables of a variable at most
const int MaxPasses = 3;    // passes over the candidates
const int MaxSplits = 8;    // variables tried as case splits in a check

// Truth tables of the inputs over 4 variables: minterm m has bit j of m as the value of input j.
const uint16_t InputTable[MaxTable] = {0xAAAA, 0xCCCC, 0xF0F0, 0xFF00};

struct Def {
    Var out;
    int in_begin, in_end;  // its inputs in the list of all definitions' inputs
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
    // The variables of each small clause of x alone (AND gates in their long clause, XOR gates
    // in each), then of pairs of clauses (if-then-else and majority gates).
    auto addSet = [&](int c1, int c2) {
        Set st;
        st.k = 0;
        for (int s = 0; s < 2; s++) {
            int cl = s == 0 ? c1 : c2;
            if (cl < 0) continue;
            const Lit* c = F.at(cl);
            for (int t = 0; t < F.size(cl); t++) {
                Var v = var(c[t]);
                if (v == x) continue;
                int j = 0;
                while (j < st.k && st.v[j] != v) j++;
                if (j == st.k) {
                    if (st.k == MaxTable) return;
                    st.v[st.k++] = v;
                }
            }
        }
        if (st.k == 0) return;
        for (int i = 1; i < st.k; i++)  // insertion sort of at most four
            for (int j = i; j > 0 && st.v[j - 1] > st.v[j]; j--) std::swap(st.v[j - 1], st.v[j]);
        sets.push_back(st);
    };
    for (int s = 0; s < 2; s++)
        for (int cl : s == 0 ? pos : neg)
            if (F.size(cl) > 2 && F.size(cl) <= MaxTable + 1) addSet(cl, -1);
    for (int a = 0; a < np; a++) {
        if (F.size(pos[a]) > MaxTable + 1) continue;
        for (int b = 0; b < nn; b++)
            if (F.size(neg[b]) <= MaxTable + 1) addSet(pos[a], neg[b]);
    }
    steps += (int64_t)np * nn + (int64_t)(pos.size() + neg.size());
    std::sort(sets.begin(), sets.end(), [](const Set& a, const Set& b) {
        if (a.k != b.k) return a.k < b.k;
        return std::lexicographical_compare(a.v, a.v + a.k, b.v, b.v + b.k);
    });
    sets.erase(std::unique(sets.begin(), sets.end(),
                           [](const Set& a, const Set& b) { return a.k == b.k && std::equal(a.v, a.v + a.k, b.v); }),
               sets.end());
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

static void proofDelete(Solver& S, uint64_t id, const vec<Lit>& lits)
{
    if (S.proof->lrat())
        S.proof->remove(id, nullptr, 0);
    else
        S.proof->remove(0, &lits[0], lits.size());
}

// The implication a -> b: assigning a and ~b at two new decision levels and propagating. 1 when
// the clause (~a | b) is derived (and stored), 0 when not, -1 on a refuted formula. A conflict
// of a alone makes ~a a unit (2). Without a conflict, each unassigned variable v of `splits`
// is tried both ways at a third level: when both conflict, (~a | b | ~v) and (~a | b | v) are
// derived, then (~a | b) from them, and the two go again.
static int proveImplication(Solver& S, Lit a, Lit b, const Var* splits, int nsplits, CRef& added)
{
    S.newDecisionLevel();
    S.uncheckedEnqueue(a, 1);
    CRef confl = S.propagate();
    vec<Lit> cl;
    if (confl != CRef_Undef) {
        S.simp_stats.sweep_units++;
        return S.learnFailedLiteral(a, confl) ? 2 : -1;
    }
    if (S.value(b) == l_False) {
        S.cancelUntil(0);
        return 0;
    }
    cl.push(~a), cl.push(b);
    vec<uint64_t> hints;
    vec<Lit> side[2];
    if (S.value(b) == l_True)
        confl = S.reason(var(b));
    else {
        S.newDecisionLevel();
        S.uncheckedEnqueue(~b, 2);
        confl = S.propagate();
        for (int k = 0; confl == CRef_Undef && k < nsplits; k++) {
            Var v = splits[k];
            if (S.value(v) != l_Undef) continue;
            int refuted = 0;
            uint64_t ids[2] = {0, 0};
            for (int s = 0; s < 2; s++) {
                S.newDecisionLevel();
                S.uncheckedEnqueue(mkLit(v, s == 1), 3);
                CRef c = S.propagate();
                if (c == CRef_Undef) {
                    S.cancelUntil(2);
                    break;
                }
                side[s].clear();
                side[s].push(~a), side[s].push(b), side[s].push(mkLit(v, s == 0));
                if (S.proof != nullptr) S.proofLearnt(c, side[s]), ids[s] = S.proof_id;
                S.cancelUntil(2);
                refuted++;
            }
            if (refuted == 2) {
                S.cancelUntil(0);
                if (S.proof != nullptr) {
                    if (S.proof->lrat()) hints.push(ids[0]), hints.push(ids[1]);
                    S.proof_id = S.proof->add(&cl[0], 2, hints.size() ? &hints[0] : nullptr, hints.size());
                    proofDelete(S, ids[0], side[0]);
                    proofDelete(S, ids[1], side[1]);
                }
                added = S.ca.alloc(cl, false);
                S.clauses.push(added);
                S.attachClause(added);
                if (S.proof != nullptr) S.proofBind(added);
                return 1;
            }
            if (refuted == 1 && S.proof != nullptr) proofDelete(S, ids[0], side[0]);
        }
        if (confl == CRef_Undef) {
            S.cancelUntil(0);
            return 0;
        }
    }
    if (S.proof != nullptr) S.proofLearnt(confl, cl);
    S.cancelUntil(0);
    added = S.ca.alloc(cl, false);
    S.clauses.push(added);
    S.attachClause(added);
    if (S.proof != nullptr) S.proofBind(added);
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
    S.simp_stats.sweep_units++;
    return S.learnFailedLiteral(~l, confl) ? 1 : -1;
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
    std::vector<int> defs_from(n + 1, 0);  // the definitions of x: defs[defs_from[x] .. defs_from[x + 1])
    for (Var x = 0; x < n; x++) {
        defs_from[x] = (int)defs.size();
        if (value(x) != l_Undef || var_removed[x] != 0 || steps > budget) continue;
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
    defs_from[n] = (int)defs.size();
    F = Formula();

    // The order of evaluation: a variable with no definition (or assigned) is an input; one
    // with definitions is evaluated by the first of them whose inputs are all evaluated. When
    // none is left ready (a cycle, as among the variables of an XOR constraint, each a function
    // of the others), the unevaluated variable that most definitions take as input becomes an
    // input: in a circuit, more likely one of its inputs than a gate.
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
    // A parity definition (x the XOR of its inputs, or its negation) reads both ways: x is as
    // much a function of its inputs as each input is of x and the others. Those wait until no
    // other definition is ready, and a variable with another kind of definition is not put
    // out of a cycle while one without is left.
    std::vector<char> parity(defs.size(), 0), other_def(n, 0);
    for (size_t k = 0; k < defs.size(); k++) {
        const Def& d = defs[k];
        if (!d.is_and) {
            const int m = 1 << (d.in_end - d.in_begin);
            uint16_t odd = 0;
            for (int t = 0; t < m; t++)
                if (__builtin_popcount(t) & 1) odd |= (uint16_t)(1u << t);
            const uint16_t full = (uint16_t)((1u << m) - 1);
            parity[k] = d.table == odd || d.table == (uint16_t)(~odd & full);
        }
        if (!parity[k]) other_def[d.out] = 1;
    }
    std::vector<Var> order, queue;
    std::vector<int> later;  // ready parity definitions
    std::vector<char> placed(n, 0);
    order.reserve(n);
    for (Var x = 0; x < n; x++)
        if (!has_def[x] || value(x) != l_Undef) queue.push_back(x);
    std::vector<Var> by_use(n);
    for (Var x = 0; x < n; x++) by_use[x] = x;
    std::stable_sort(by_use.begin(), by_use.end(), [&](Var a, Var b) {
        if (other_def[a] != other_def[b]) return other_def[a] < other_def[b];
        return ustart[a + 1] - ustart[a] > ustart[b + 1] - ustart[b];
    });
    for (int next = 0;;) {
        while (!queue.empty() || !later.empty()) {
            Var x;
            if (!queue.empty()) {
                x = queue.back();
                queue.pop_back();
            } else {
                int k = later.back();
                later.pop_back();
                x = defs[k].out;
                if (placed[x]) continue;
                def_of[x] = k;
            }
            if (placed[x]) continue;
            placed[x] = 1;
            order.push_back(x);
            for (int u = ustart[x]; u < ustart[x + 1]; u++) {
                int k = users[u];
                if (--missing[k] != 0 || placed[defs[k].out]) continue;
                if (parity[k])
                    later.push_back(k);
                else if (def_of[defs[k].out] < 0) {
                    def_of[defs[k].out] = k;
                    queue.push_back(defs[k].out);
                }
            }
        }
        while (next < n && placed[by_use[next]]) next++;
        if (next == n) break;
        queue.push_back(by_use[next]);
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

    // The checks, in passes while a pass proves something: an equivalence proved late in one
    // (of variables a cycle put out of order) may let an earlier check succeed in the next.
    // The decisions and backtracks of the checks would move the saved phases and the CHB
    // scores of the search: both are put back afterwards.
    vec<char> saved;
    polarity.copyTo(saved);
    std::vector<double> saved_act(n);
    std::vector<uint32_t> saved_picked(n), saved_canceled(n);
    for (Var x = 0; x < n; x++) saved_act[x] = activity_CHB[x], saved_picked[x] = picked[x], saved_canceled[x] = canceled[x];
    const uint64_t start = propagations;
    std::vector<char> state(checks.size(), 0);  // 1: lit -> rep proved, 2: done
    std::vector<CRef> forward(checks.size(), CRef_Undef);  // the clause of lit -> rep
    bool progress = true;
    for (int pass = 0; pass < MaxPasses && progress; pass++) {
        progress = false;
        for (size_t k = 0; k < checks.size(); k++) {
            if ((int64_t)(propagations - start) > budget) break;
            const Candidate& c = checks[k];
            if (state[k] == 2) continue;
            if (value(c.lit) != l_Undef || (c.rep != lit_Undef && value(c.rep) != l_Undef)) {
                state[k] = 2;
                continue;
            }
            simp_stats.sweep_checked++;
            if (c.rep == lit_Undef) {
                int r = proveUnit(*this, c.lit);
                if (r < 0) return false;
                if (r == 1) state[k] = 2, progress = true;
                continue;
            }
            // Case splits: the inputs of the definitions of both variables.
            Var splits[MaxSplits];
            int ns = 0;
            for (Var x : {var(c.lit), var(c.rep)})
                for (int d = defs_from[x]; d < defs_from[x + 1]; d++)
                    for (int i = defs[d].in_begin; i < defs[d].in_end && ns < MaxSplits; i++) {
                        Var v = var(inputs[i]);
                        bool seen = v == var(c.lit) || v == var(c.rep);
                        for (int j = 0; j < ns && !seen; j++) seen = splits[j] == v;
                        if (!seen) splits[ns++] = v;
                    }
            if (state[k] == 0) {
                int r = proveImplication(*this, c.lit, c.rep, splits, ns, forward[k]);
                if (r < 0) return false;
                if (r == 2) state[k] = 2, progress = true;
                if (r != 1) continue;
                state[k] = 1, progress = true;
                if (value(c.lit) != l_Undef || value(c.rep) != l_Undef) continue;
            }
            CRef back = CRef_Undef;
            int r = proveImplication(*this, c.rep, c.lit, splits, ns, back);
            if (r < 0) return false;
            if (r == 2) state[k] = 2, progress = true;
            if (r == 1) state[k] = 2, progress = true, simp_stats.sweep_equivs++;
        }
    }
    // An implication without its converse goes again: the formula keeps only equivalences.
    for (size_t k = 0; k < checks.size(); k++)
        if (state[k] == 1 && !removed(forward[k])) removeClause(forward[k]);
    saved.moveTo(polarity);
    for (Var x = 0; x < n; x++) activity_CHB[x] = saved_act[x], picked[x] = saved_picked[x], canceled[x] = saved_canceled[x];
    return true;
}

}  // namespace Ostrel
