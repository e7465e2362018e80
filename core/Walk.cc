// Local search at a rephase step: a ProbSAT walker over the irredundant clauses (binary ones
// included), started from the phases the search would decide by. It repeatedly takes a random
// falsified clause and flips one of its variables, chosen with a probability that falls with the
// variable's break count (the clauses the flip would falsify): polynomially for short clauses,
// exponentially for long ones, with the base set by the average clause length. The assignment
// with the fewest falsified clauses becomes the saved phases. One that satisfies every clause
// becomes the answer through the search itself: deciding by these phases, propagation can only
// imply what the assignment holds (the learnt clauses follow from the irredundant ones), so the
// search reaches it without a conflict, with the model check and the assumptions as for any
// model. The walker adds no clause, so a proof is not affected.
//
// Variables assigned at level 0 and the assumptions keep their values: their clauses are
// dropped when satisfied and their false literals left out. Everything the walk uses is built
// when it starts and freed when it ends; a flip allocates nothing.
#include <cmath>

#include "core/SharedClauses.h"
#include "core/Solver.h"

namespace Ostrel {

namespace {

// The walker's state. A clause is a range of its free literals; for each clause the number of
// true literals and the exclusive-or of their variables, which names the only true variable of
// a clause with one (the variable that breaks it when flipped). Occurrences by literal in one
// array.
struct Walker {
    vec<Lit> lits;
    vec<int> start;
    vec<int> ntrue;
    vec<Var> crit;
    vec<int> occ_start;
    vec<int> occ;
    vec<int> breaks;
    vec<char> val;    // 1: the variable is true
    vec<char> fixed;  // assigned at level 0 or assumed
    vec<int> unsat;   // falsified clauses
    vec<int> pos;     // index of a clause in unsat
    vec<char> best_val, dirty;
    vec<Var> changed;  // variables flipped since the best assignment was taken
    vec<double> score;  // by break count
    vec<double> probs;
    uint64_t rng;

    bool isTrue(Lit p) const { return val[var(p)] != (char)sign(p); }

    uint64_t next()
    {
        rng ^= rng >> 12;
        rng ^= rng << 25;
        rng ^= rng >> 27;
        return rng * 0x2545F4914F6CDD1DULL;
    }
    double unit() { return (double)(next() >> 11) * (1.0 / 9007199254740992.0); }

    void addUnsat(int c)
    {
        pos[c] = unsat.size();
        unsat.push_(c);
    }
    void removeUnsat(int c)
    {
        int last = unsat.last();
        unsat[pos[c]] = last;
        pos[last] = pos[c];
        unsat.pop();
    }

    void flip(Var v)
    {
        val[v] ^= 1;
        const Lit t = mkLit(v, val[v] == 0);  // the literal made true
        for (int k = occ_start[toInt(t)]; k < occ_start[toInt(t) + 1]; k++) {
            int c = occ[k];
            int n = ++ntrue[c];
            if (n == 1) {
                removeUnsat(c);
                crit[c] = v;
                breaks[v]++;
            } else {
                if (n == 2) breaks[crit[c]]--;
                crit[c] ^= v;
            }
        }
        const Lit f = ~t;
        for (int k = occ_start[toInt(f)]; k < occ_start[toInt(f) + 1]; k++) {
            int c = occ[k];
            int n = --ntrue[c];
            crit[c] ^= v;
            if (n == 0) {
                addUnsat(c);
                breaks[v]--;
            } else if (n == 1)
                breaks[crit[c]]++;
        }
        if (!dirty[v]) {
            dirty[v] = 1;
            changed.push_(v);
        }
    }

    void takeBest()
    {
        for (int i = 0; i < changed.size(); i++) {
            Var v = changed[i];
            best_val[v] = val[v];
            dirty[v] = 0;
        }
        changed.clear();
    }
};

// The ProbSAT settings by clause length: the polynomial break score (eps + b)^-cb for 3-SAT
// (cb 2.06, eps 0.9), the exponential one cb^-b above, cb 3.0, 3.7, 5.1, 5.4 for lengths
// 4 to 7, linear in between and constant beyond.
void fillScores(vec<double>& score, double avg_len)
{
    const int n = score.size();
    if (avg_len <= 3.5) {
        for (int b = 0; b < n; b++) score[b] = pow(0.9 + b, -2.06);
        return;
    }
    static const double cb[] = {2.5, 3.0, 3.7, 5.1, 5.4};  // lengths 3 .. 7
    double x = avg_len < 7 ? avg_len : 7;
    int i = (int)x - 3;
    double base = i >= 4 ? cb[4] : cb[i] + (cb[i + 1] - cb[i]) * (x - (int)x);
    for (int b = 0; b < n; b++) score[b] = pow(base, -(double)b);
}

}  // namespace

// Literals and their occurrences (8 bytes a literal) and five words a clause.
uint64_t Solver::walkBytes() const
{
    uint64_t lits = clauses_literals, cls = (uint64_t)clauses.size();
    if (shared_cls != nullptr) {
        lits += shared_cls->implied.size() + shared_cls->pairs.size() / 2 + shared_cls->lits.size();
        cls += shared_cls->clauses() + shared_cls->ternaries() + shared_cls->longClauses();
    }
    return 8 * lits + 20 * cls;
}

namespace {

// The walk slot of a large walk, held while it runs.
struct WalkSlot {
    std::atomic<int>* slot = nullptr;
    bool refused = false;
    WalkSlot(std::atomic<int>* s, bool large)
    {
        if (s == nullptr || !large) return;
        int free = 0;
        if (s->compare_exchange_strong(free, 1))
            slot = s;
        else
            refused = true;
    }
    ~WalkSlot()
    {
        if (slot != nullptr) slot->store(0);
    }
};

}  // namespace

// Returns whether the walk satisfied every clause; the saved phases take its best assignment.
bool Solver::walk()
{
    assert(decisionLevel() == 0);
    const uint64_t budget = (uint64_t)(walk_effort * (double)(propagations - walk_props));
    walk_props = propagations;
    if (budget == 0) return false;
    // Each walker copies the formula: on a large one, solvers of a portfolio walk one at a time.
    WalkSlot slot(walk_slot, walk_slot != nullptr && walkBytes() >= walk_large);
    if (slot.refused) return false;

    const int nv = nVars();
    Walker w;
    w.rng = walk_rng;
    w.val.growTo(nv);
    w.fixed.growTo(nv, 0);
    for (Var v = 0; v < nv; v++) {
        if (value(v) != l_Undef) {
            w.val[v] = value(v) == l_True;
            w.fixed[v] = 1;
        } else
            w.val[v] = (target_phases ? decisionPhase(v) : polarity[v]) == 0;
    }
    for (int i = 0; i < assumptions.size(); i++) {
        Var v = var(assumptions[i]);
        if (!w.fixed[v]) {
            w.val[v] = !sign(assumptions[i]);
            w.fixed[v] = 1;
        }
    }

    // The clauses by their free literals; a clause the fixed values falsify (only assumptions
    // can) leaves nothing to walk for.
    w.occ_start.growTo(2 * nv + 1, 0);
    w.start.push(0);
    // Takes one clause; false when the fixed values falsify it.
    auto take = [&w](const auto& c, int n) {
        bool sat = false;
        const int from = w.lits.size();
        for (int k = 0; k < n && !sat; k++) {
            Lit p = c[k];
            if (!w.fixed[var(p)])
                w.lits.push(p);
            else if (w.isTrue(p))
                sat = true;
        }
        if (sat) {
            w.lits.shrink(w.lits.size() - from);
            return true;
        }
        if (w.lits.size() == from) return false;
        for (int k = from; k < w.lits.size(); k++) w.occ_start[toInt(w.lits[k]) + 1]++;
        w.start.push(w.lits.size());
        return true;
    };
    for (int i = 0; i < clauses.size(); i++) {
        const Clause& c = ca[clauses[i]];
        if (c.mark() == 1) continue;
        if (!take(c, c.size())) return false;
    }
    // The shared binary clauses, each once: (~p, q) from the list of p when ~p < q; the
    // ternary ones from the list of the negation of their smallest literal.
    if (shared_cls != nullptr)
        for (int l = 0; l < 2 * nv; l++) {
            const Lit p = toLit(l);
            if (shared_cls->hasBinaries())
                for (const Lit* q = shared_cls->begin(p); q != shared_cls->end(p); q++) {
                    const Lit two[2] = {~p, *q};
                    if (toInt(~p) < toInt(*q) && !take(two, 2)) return false;
                }
            if (shared_cls->hasTernaries())
                for (const Lit* t = shared_cls->tbegin(p); t != shared_cls->tend(p); t += 2) {
                    const Lit three[3] = {~p, t[0], t[1]};
                    if (toInt(~p) < toInt(t[0]) && toInt(~p) < toInt(t[1]) && !take(three, 3)) return false;
                }
        }
    if (shared_cls != nullptr)
        for (uint32_t i = 0; i < shared_cls->longClauses(); i++)
            if (!take(shared_cls->lbegin(i), (int)(shared_cls->lend(i) - shared_cls->lbegin(i)))) return false;
    const int nc = w.start.size() - 1;
    for (int l = 0; l < 2 * nv; l++) w.occ_start[l + 1] += w.occ_start[l];
    w.occ.growTo(w.lits.size());
    {
        vec<int> fill;
        w.occ_start.copyTo(fill);
        for (int c = 0; c < nc; c++)
            for (int k = w.start[c]; k < w.start[c + 1]; k++) w.occ[fill[toInt(w.lits[k])]++] = c;
    }

    w.ntrue.growTo(nc, 0);
    w.crit.growTo(nc, 0);
    w.pos.growTo(nc, -1);
    w.breaks.growTo(nv, 0);
    w.unsat.capacity(nc);
    int max_len = 0;
    for (int c = 0; c < nc; c++) {
        int len = w.start[c + 1] - w.start[c];
        if (len > max_len) max_len = len;
        for (int k = w.start[c]; k < w.start[c + 1]; k++)
            if (w.isTrue(w.lits[k])) {
                w.ntrue[c]++;
                w.crit[c] ^= var(w.lits[k]);
            }
        if (w.ntrue[c] == 0)
            w.addUnsat(c);
        else if (w.ntrue[c] == 1)
            w.breaks[w.crit[c]]++;
    }
    w.score.growTo(64);
    fillScores(w.score, nc > 0 ? (double)w.lits.size() / nc : 3);
    w.probs.growTo(max_len);
    w.val.copyTo(w.best_val);
    w.dirty.growTo(nv, 0);
    w.changed.capacity(nv);

    int best_unsat = w.unsat.size();
    uint64_t flips = 0;
    while (best_unsat > 0 && flips < budget) {
        if ((flips & 4095) == 0 && flips > 0 && stopRequested()) break;
        const int c = w.unsat[(int)(w.next() % (uint64_t)w.unsat.size())];
        const int from = w.start[c], len = w.start[c + 1] - from;
        double sum = 0;
        for (int k = 0; k < len; k++) {
            int b = w.breaks[var(w.lits[from + k])];
            sum += (w.probs[k] = w.score[b < 63 ? b : 63]);
        }
        double r = w.unit() * sum;
        int k = 0;
        while (k < len - 1 && (r -= w.probs[k]) >= 0) k++;
        w.flip(var(w.lits[from + k]));
        flips++;
        if (w.unsat.size() < best_unsat) {
            best_unsat = w.unsat.size();
            w.takeBest();
        }
    }

    for (Var v = 0; v < nv; v++)
        if (!w.fixed[v]) polarity[v] = w.best_val[v] ? 0 : 1;
    walk_rng = w.rng;
    walks++;
    walk_flips += flips;
    if (best_unsat == 0) walk_models++;
    return best_unsat == 0;
}

}  // namespace Ostrel
