// The proof of Gaussian elimination (see GaussProof.h).
#include "core/GaussProof.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

#include "core/SimpRound.h"

namespace Ostrel {

namespace {

const int kChunk = 1;      // variables of the formula per link of a chain (1 gave the smallest proofs)
const int kMaxWidth = 14;  // variables of one sum (its clauses: about 2^width)

inline int parity(unsigned m) { return __builtin_popcount(m) & 1; }

}  // namespace

XorDerivation::XorDerivation(SimpRound& r, int64_t lines) : R(r), lrat_(r.lrat()), lines_(lines), a_(nullptr), b_(nullptr) {}

void XorDerivation::addInput(const Var* vars, int k, bool rhs, const uint64_t* ids)
{
    ProofXor x;
    x.vars.assign(vars, vars + k);
    x.rhs = rhs;
    if (lrat_) x.ids.assign(ids, ids + ((size_t)1 << k));
    inputs_.push_back(std::move(x));
}

uint64_t XorDerivation::idOf(const ProofXor& x, const Lit* lits, int n)
{
    unsigned mask = 0;
    for (int i = 0; i < n; i++)
        if (sign(lits[i])) mask |= 1u << (int)(std::lower_bound(x.vars.begin(), x.vars.end(), var(lits[i])) - x.vars.begin());
    return x.ids.empty() ? 0 : x.ids[mask];
}

//-------------------------------------------------------------------------------------------------
// Clauses.

// The clause that forbids the assignment mask of vars (bit set: true); the pivot literal first.
uint64_t XorDerivation::write(const std::vector<Var>& vars, unsigned mask, const uint64_t* hints, int nh, int pivot)
{
    vec<Lit>& lits = R.tmp2;
    lits.clear();
    if (pivot >= 0) lits.push(mkLit(vars[pivot], (mask >> pivot) & 1));
    for (int j = 0; j < (int)vars.size(); j++)
        if (j != pivot) lits.push(mkLit(vars[j], (mask >> j) & 1));
    lines_--;
    uint64_t id = R.S.proof->add(lits.size() ? (const Lit*)&lits[0] : nullptr, lits.size(), lrat_ ? hints : nullptr, lrat_ ? nh : 0);
    if (lits.size() == 0) R.S.proof_empty = true, refuted_ = true;
    return id;
}

void XorDerivation::erase(const std::vector<Var>& vars, unsigned mask, uint64_t id)
{
    vec<Lit>& lits = R.tmp2;
    lits.clear();
    for (int j = 0; j < (int)vars.size(); j++) lits.push(mkLit(vars[j], (mask >> j) & 1));
    if (lits.size() > 0) R.proofDelete(id, (const Lit*)&lits[0], lits.size());
}

void XorDerivation::drop(ProofXor& x)
{
    if (x.owned && !x.vars.empty())
        for (unsigned m = 0; m < (1u << x.vars.size()); m++)
            if (parity(m) != x.rhs) erase(x.vars, m, lrat_ ? x.ids[m] : 0);
    x.owned = false;
    x.vars.clear();
    x.ids.clear();
}

/*
 * a + b: the variables of one only (the result's) and those of both (shared s_0 .. s_{s-1}).
 * A result clause forbids an assignment alpha of the wrong parity; a clause forbidding alpha
 * and an assignment beta of s_0 .. s_{t-1} is derived from the two that extend beta by s_t,
 * and at t = s - 1 from the clause of a that is unit on s_{s-1} under alpha and beta and the
 * clause of b that the other value of s_{s-1} falsifies. Intermediate clauses go at once.
 */
bool XorDerivation::sum(const ProofXor& a, const ProofXor& b, ProofXor& out)
{
    outv_.clear();
    shared_.clear();
    size_t i = 0, j = 0;
    while (i < a.vars.size() || j < b.vars.size()) {
        if (j == b.vars.size() || (i < a.vars.size() && a.vars[i] < b.vars[j]))
            outv_.push_back(a.vars[i++]);
        else if (i == a.vars.size() || b.vars[j] < a.vars[i])
            outv_.push_back(b.vars[j++]);
        else
            shared_.push_back(a.vars[i]), i++, j++;
    }
    const int width = (int)(outv_.size() + shared_.size());
    if (width > kMaxWidth || lines_ < ((int64_t)1 << width)) return false;
    auto place = [&](const ProofXor& x, std::vector<int>& in_out, std::vector<int>& in_sh) {
        in_out.assign(x.vars.size(), -1);
        in_sh.assign(x.vars.size(), -1);
        for (size_t k = 0; k < x.vars.size(); k++) {
            auto o = std::lower_bound(outv_.begin(), outv_.end(), x.vars[k]);
            if (o != outv_.end() && *o == x.vars[k])
                in_out[k] = (int)(o - outv_.begin());
            else
                in_sh[k] = (int)(std::lower_bound(shared_.begin(), shared_.end(), x.vars[k]) - shared_.begin());
        }
    };
    place(a, a_out_, a_sh_);
    place(b, b_out_, b_sh_);
    a_ = &a, b_ = &b;
    ProofXor r;
    r.vars = outv_;
    r.rhs = a.rhs != b.rhs;
    r.owned = true;
    r.ids.assign((size_t)1 << r.vars.size(), 0);
    for (unsigned m = 0; m < (1u << r.vars.size()); m++)
        if (parity(m) != r.rhs) r.ids[m] = node(0, m, 0);
    out = std::move(r);
    return true;
}

uint64_t XorDerivation::node(int t, unsigned alpha, unsigned beta)
{
    const int s = (int)shared_.size();
    const int nout = (int)outv_.size();
    auto project = [&](const ProofXor& x, const std::vector<int>& in_out, const std::vector<int>& in_sh, unsigned sh) {
        unsigned m = 0;
        for (size_t k = 0; k < x.vars.size(); k++)
            if (in_out[k] >= 0 ? (alpha >> in_out[k]) & 1 : (sh >> in_sh[k]) & 1) m |= 1u << k;
        return m;
    };
    uint64_t h[2];
    if (s == 0) {
        // No variable in common: the clause weakens the one of a or of b that alpha falsifies.
        unsigned ma = project(*a_, a_out_, a_sh_, 0);
        h[0] = parity(ma) != a_->rhs ? (lrat_ ? a_->ids[ma] : 0) : (lrat_ ? b_->ids[project(*b_, b_out_, b_sh_, 0)] : 0);
    } else if (t == s - 1) {
        // s_{s-1} takes in a the value that makes a's clause unit, and b's clause the other.
        const unsigned last = 1u << (s - 1);
        const bool one = parity(project(*a_, a_out_, a_sh_, beta)) == a_->rhs;
        const unsigned ma = project(*a_, a_out_, a_sh_, one ? beta | last : beta);
        const unsigned mb = project(*b_, b_out_, b_sh_, one ? beta : beta | last);
        assert(parity(ma) != a_->rhs && parity(mb) != b_->rhs);
        if (lrat_) h[0] = a_->ids[ma], h[1] = b_->ids[mb];
    } else {
        h[0] = node(t + 1, alpha, beta);
        h[1] = node(t + 1, alpha, beta | (1u << t));
    }
    // The clause over the result's variables and s_0 .. s_{t-1}.
    scratch_.assign(outv_.begin(), outv_.end());
    scratch_.insert(scratch_.end(), shared_.begin(), shared_.begin() + t);
    const unsigned mask = alpha | (beta << nout);
    const uint64_t id = write(scratch_, mask, h, s == 0 ? 1 : 2);
    if (s > 0 && t < s - 1) {
        scratch_.push_back(shared_[t]);
        erase(scratch_, mask, h[0]);
        erase(scratch_, mask | (1u << (nout + t)), h[1]);
    }
    return id;
}

// d = the XOR of f, d new: the clauses with d positive have no resolution partner yet, those
// with ~d only tautological ones.
void XorDerivation::define(const std::vector<Var>& f, Var d, ProofXor& out)
{
    out.vars = f;
    out.vars.push_back(d);
    out.rhs = false;
    out.owned = true;
    const int k = (int)out.vars.size();
    out.ids.assign((size_t)1 << k, 0);
    std::vector<uint64_t> partners;
    for (int half = 0; half < 2; half++)
        for (unsigned m = 0; m < (1u << (k - 1)); m++) {
            const unsigned mask = m | ((unsigned)half << (k - 1));
            if (parity(mask) == 0) continue;
            out.ids[mask] = write(out.vars, mask, half ? &partners[0] : nullptr, half ? (int)partners.size() : 0, k - 1);
            if (!half) partners.push_back(Proof::ratHint(out.ids[mask]));
        }
}

// The constraint with its variables assigned at level 0 dropped (each clause from the original
// one and the units of the dropped literals).
void XorDerivation::reduce(const ProofXor& in, ProofXor& out)
{
    Solver& S = R.S;
    out.vars.clear();
    out.rhs = in.rhs;
    bool any = false;
    for (Var v : in.vars)
        if (S.value(v) == l_Undef)
            out.vars.push_back(v);
        else
            any = true, out.rhs ^= S.value(v) == l_True;
    if (!any) {
        out = in;
        out.owned = false;
        return;
    }
    out.owned = true;
    out.ids.assign((size_t)1 << out.vars.size(), 0);
    std::vector<uint64_t> h;
    for (unsigned m = 0; m < (1u << out.vars.size()); m++) {
        if (parity(m) == out.rhs) continue;
        unsigned full = 0;
        h.clear();
        for (size_t k = 0, j = 0; k < in.vars.size(); k++) {
            const Var v = in.vars[k];
            if (S.value(v) == l_Undef) {
                if ((m >> j++) & 1) full |= 1u << k;
            } else {
                if (S.value(v) == l_True) full |= 1u << k;
                if (lrat_) h.push_back(S.proof_units[v]);
            }
        }
        if (lrat_) h.push_back(in.ids[full]);
        out.ids[m] = write(out.vars, m, h.data(), (int)h.size());
    }
}

//-------------------------------------------------------------------------------------------------
// The chain.

void XorDerivation::reindex()
{
    for (Var v : placed_) pos_[v] = -1;
    placed_.clear();
    for (size_t k = 0; k < chain_.size(); k++)
        for (Var v : chain_[k].x.vars)
            if (v < (Var)pos_.size()) pos_[v] = (int)k, placed_.push_back(v);
}

// Adds c to the sum: the links from the first to the last that hold a variable of c are summed
// with c one after the other, and the variables that can no more cancel leave the running sum
// a few at a time as new links.
bool XorDerivation::absorb(ProofXor& c)
{
    if (chain_.empty()) {
        chain_.push_back({c, var_Undef, var_Undef});
        c.owned = false;
        reindex();
        return true;
    }
    int first = INT_MAX, last = -1;
    for (Var v : c.vars)
        if (pos_[v] >= 0) first = std::min(first, pos_[v]), last = std::max(last, pos_[v]);
    if (last < 0) first = last = (int)chain_.size() - 1;
    Var left = chain_[first].left;
    std::vector<Piece> links;
    ProofXor run = c;
    c.owned = false;
    bool ok = true;
    std::vector<Var> settled, f;
    for (int k = first; k <= last && ok; k++) {
        ProofXor t;
        if (!(ok = sum(run, chain_[k].x, t))) break;
        drop(run);
        drop(chain_[k].x);
        run = std::move(t);
        const Var right = chain_[k].right;
        for (;;) {
            settled.clear();
            for (Var v : run.vars)
                if (v != left && v != right && !(v < (Var)pos_.size() && pos_[v] > k)) settled.push_back(v);
            if ((int)settled.size() < kChunk) break;
            f.assign(settled.begin(), settled.begin() + kChunk);
            if (left != var_Undef) f.push_back(left);
            std::sort(f.begin(), f.end());
            const Var d = R.S.proof->freshVar(R.S.nVars());
            Piece p;
            define(f, d, p.x);
            p.left = left, p.right = d;
            ProofXor u;
            links.push_back(std::move(p));
            if (!(ok = sum(run, links.back().x, u))) break;
            drop(run);
            run = std::move(u);
            left = d;
        }
    }
    if (!ok) {
        drop(run);
        for (Piece& p : links) drop(p.x);
        return false;
    }
    links.push_back({std::move(run), left, chain_[last].right});
    chain_.erase(chain_.begin() + first, chain_.begin() + last + 1);
    chain_.insert(chain_.begin() + first, links.begin(), links.end());
    reindex();
    return true;
}

// Breadth first over shared variables, so that the running sum stays a frontier.
void XorDerivation::order(const std::vector<int>& rows, std::vector<int>& out)
{
    std::unordered_map<Var, std::vector<int>> by_var;
    for (size_t k = 0; k < rows.size(); k++)
        for (Var v : inputs_[rows[k]].vars) by_var[v].push_back((int)k);
    std::vector<char> seen(rows.size(), 0);
    out.clear();
    for (size_t s = 0; s < rows.size(); s++) {
        if (seen[s]) continue;
        seen[s] = 1;
        size_t head = out.size();
        out.push_back((int)s);
        while (head < out.size()) {
            const int k = out[head++];
            for (Var v : inputs_[rows[k]].vars)
                for (int n : by_var[v])
                    if (!seen[n]) seen[n] = 1, out.push_back(n);
        }
    }
    for (int& k : out) k = rows[k];
}

void XorDerivation::clear()
{
    for (Piece& p : chain_) drop(p.x);
    chain_.clear();
    reindex();
}

bool XorDerivation::derive(const std::vector<int>& rows, ProofXor& out)
{
    pos_.assign(R.S.nVars(), -1);
    placed_.clear();
    std::vector<int> seq;
    order(rows, seq);
    for (int r : seq) {
        ProofXor c;
        reduce(inputs_[r], c);
        if (refuted_) {
            clear();
            out = std::move(c);
            return true;
        }
        if (c.vars.empty()) continue;  // 0 = 0
        if (!absorb(c)) {
            drop(c);
            clear();
            return false;
        }
    }
    ProofXor run;
    if (!chain_.empty()) {
        run = chain_[0].x;
        chain_[0].x.owned = false;
        for (size_t k = 1; k < chain_.size(); k++) {
            ProofXor t;
            if (!sum(run, chain_[k].x, t)) {
                drop(run);
                clear();
                return false;
            }
            drop(run);
            drop(chain_[k].x);
            run = std::move(t);
        }
        chain_.clear();
        reindex();
    }
    out = std::move(run);
    return true;
}

}  // namespace Ostrel
