// XOR constraints and Gaussian elimination in a simplification round. Parity constraints
// (Tseitin formulas, parity learning, hidden XOR chains) written as clauses are hopeless for
// resolution-based search once they are wide or many, but a linear system over GF(2) decides
// them at once. A round recovers the constraints from their clauses, reduces the system, and
// gives back what the clauses can use: a contradiction, units, equivalences (rows of one or
// two variables), and, before the first search, decision phases from one solution of the
// system. Everything added is implied by the clauses, so nothing needs reconstruction.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/GaussProof.h"
#include "core/SimpRound.h"

namespace Ostrel {

namespace {

const int max_xor_len = 10;             // a constraint of k variables needs 2^(k-1) clauses
const int64_t max_matrix_words = 1 << 22;  // 32 MB of rows
const int64_t max_row_words = 400000000;   // row operations (64-bit words) of one elimination
const int64_t max_proof_ids = 1 << 22;      // with a proof: clause ids of the constraints (32 MB)
const int64_t max_proof_lines = 1 << 22;    // with a proof: clauses the derivations may write

// A short clause by the hash of its set of variables (size included): 8 bytes each, so that
// the scan costs little memory on formulas of millions of clauses that hold no constraint.
struct Candidate {
    uint32_t hash;
    int entry;
};

struct Xor {
    int vars;  // offset in the flat array
    int size;
    bool rhs;  // the sum of the variables
};

}  // namespace

// With a proof, what the reduced rows say is derived from the constraints each one sums: a
// contradiction first (one derivation settles the round), then units and equivalences.
static bool gaussProved(SimpRound& R, const std::vector<Xor>& xors, const std::vector<Var>& flat, const std::vector<uint64_t>& flat_ids,
                        const std::vector<uint64_t>& m, int words, const std::vector<char>& rhs, const std::vector<char>& changed,
                        const std::vector<uint64_t>& comb)
{
    Solver& S = R.S;
    const int nrows = (int)xors.size();
    const int cwords = (nrows + 63) / 64;
    XorDerivation der(R, max_proof_lines);
    for (size_t r = 0, at = 0; r < xors.size(); r++) {
        der.addInput(&flat[xors[r].vars], xors[r].size, xors[r].rhs, R.lrat() ? &flat_ids[at] : nullptr);
        at += (size_t)1 << xors[r].size;
    }
    std::vector<int> sums;
    vec<Lit> bin;
    for (int pass = 0; pass < 2; pass++)
        for (int r = 0; r < nrows; r++) {
            const uint64_t* row = &m[(size_t)r * words];
            int ones = 0;
            for (int k = 0; k < words && ones < 3; k++)
                for (uint64_t b = row[k]; b && ones < 3; b &= b - 1) ones++;
            const bool wanted = pass == 0 ? ones == 0 && rhs[r] : (ones == 1 || (ones == 2 && changed[r]));
            if (!wanted) continue;
            sums.clear();
            for (int k = 0; k < cwords; k++)
                for (uint64_t b = comb[(size_t)r * cwords + k]; b; b &= b - 1) sums.push_back(k * 64 + __builtin_ctzll(b));
            ProofXor res;
            if (!der.derive(sums, res)) continue;
            if (der.refuted()) {
                S.simp_stats.xor_facts++;
                return S.ok = false;
            }
            if (!res.owned) continue;  // a constraint of the formula as it stands: nothing new
            if (res.vars.size() == 1) {
                const Lit u = mkLit(res.vars[0], !res.rhs);
                S.simp_stats.xor_facts++;
                if (!R.assignUnit(u, XorDerivation::idOf(res, &u, 1))) return false;
            } else if (res.vars.size() == 2) {
                // a + b = s: (a | b) and (~a | ~b) for s = 1, (a | ~b) and (~a | b) for s = 0.
                const Lit a = mkLit(res.vars[0]), b = mkLit(res.vars[1], !res.rhs);
                S.simp_stats.xor_facts++;
                bin.clear();
                bin.push(a), bin.push(b);
                R.store(bin, XorDerivation::idOf(res, &bin[0], 2));
                bin[0] = ~a, bin[1] = ~b;
                R.store(bin, XorDerivation::idOf(res, &bin[0], 2));
            } else
                der.discard(res);
        }
    return true;
}

/*
 * A constraint x1 + ... + xk = b (mod 2) is the 2^(k-1) clauses that each forbid one
 * assignment of the wrong parity; all of them have the same parity of negative literals. The
 * short clauses are grouped by their set of variables; a group holding every clause of one
 * parity class is a constraint. The system is reduced by Gauss-Jordan elimination over bit
 * rows within a work limit; row operations keep it equivalent, so whatever is read off is
 * implied even when the limit ends the elimination early.
 *
 * With a proof, every row also records which constraints of the formula it is the sum of, and
 * what is read off is derived from them (GaussProof.cc); what cannot be derived within its
 * budget is not used.
 */
bool SimpRound::gauss()
{
    Var buf[max_xor_len], other[max_xor_len];
    auto sortedVars = [&](int entry, Var* out) {
        const Clause& c = clause(entry);
        // Insertion sort: at most max_xor_len variables.
        for (int k = 0; k < c.size(); k++) {
            const Var v = var(c[k]);
            int j = k;
            for (; j > 0 && out[j - 1] > v; j--) out[j] = out[j - 1];
            out[j] = v;
        }
        return c.size();
    };
    std::vector<Candidate> cand;
    for (int i = 0; i < cls.size(); i++) {
        if (!live(i)) continue;
        const int n = clause(i).size();
        if (n < 2 || n > max_xor_len) continue;
        sortedVars(i, buf);
        uint64_t h = (uint64_t)n * 0x9E3779B97F4A7C15ull;
        for (int k = 0; k < n; k++) h = (h ^ (uint64_t)buf[k]) * 0xC2B2AE3D27D4EB4Full;
        cand.push_back({(uint32_t)(h >> 32), i});
        steps += n;
    }
    std::sort(cand.begin(), cand.end(),
              [](const Candidate& a, const Candidate& b) { return a.hash != b.hash ? a.hash < b.hash : a.entry < b.entry; });

    // The constraints' variables, sorted, one after the other.
    std::vector<Var> flat;
    std::vector<uint64_t> flat_ids;  // with an LRAT proof: the ids of each constraint's clauses by mask
    std::vector<Xor> xors;
    std::vector<int> group;
    for (size_t g = 0; g < cand.size();) {
        size_t e = g + 1;
        while (e < cand.size() && cand[e].hash == cand[g].hash) e++;
        // Within a run of equal hashes, the clauses of each set of variables in turn (a
        // collision can mix sets); a run shorter than two holds no constraint.
        group.clear();
        if (e - g >= 2)
            for (size_t m = g; m < e; m++) group.push_back(cand[m].entry);
        while (!group.empty()) {
            const int k = sortedVars(group[0], buf);
            const int need = 1 << (k - 1);
            uint64_t seen[2][(1 << max_xor_len) / 64] = {};
            uint64_t first_id[2][1 << max_xor_len];
            int count[2] = {0, 0};
            size_t rest = 0;
            for (size_t m = 0; m < group.size(); m++) {
                const Clause& c = clause(group[m]);
                if (sortedVars(group[m], other) != k || !std::equal(buf, buf + k, other)) {
                    group[rest++] = group[m];
                    continue;
                }
                // The assignment it forbids, as a bit mask over the sorted variables (bit
                // set: the clause has the variable negatively, so it forbids it true).
                unsigned mask = 0;
                for (int j = 0; j < k; j++)
                    if (sign(c[j])) mask |= 1u << (int)(std::lower_bound(buf, buf + k, var(c[j])) - buf);
                const int par = __builtin_popcount(mask) & 1;
                const uint64_t bit = (uint64_t)1 << (mask & 63);
                if (!(seen[par][mask >> 6] & bit)) {
                    seen[par][mask >> 6] |= bit, count[par]++;
                    first_id[par][mask] = ids[group[m]];
                }
            }
            steps += (int64_t)group.size() * k;
            group.resize(rest);
            for (int par = 0; par < 2; par++)
                if (count[par] == need) {
                    // The forbidden assignments have `par` true variables: the sum is the other parity.
                    Xor x;
                    x.vars = (int)flat.size();
                    x.size = k;
                    x.rhs = par == 0;
                    flat.insert(flat.end(), buf, buf + k);
                    xors.push_back(x);
                    if (lrat()) {
                        if ((int64_t)flat_ids.size() + need * 2 > max_proof_ids) return true;
                        for (unsigned a = 0; a < (1u << k); a++)
                            flat_ids.push_back(__builtin_popcount(a) % 2 == par ? first_id[par][a] : 0);
                    }
                }
        }
        g = e;
    }
    steps += (int64_t)cand.size();
    if (xors.empty()) return true;
    S.simp_stats.xors += xors.size();

    // Columns: the variables of the constraints.
    std::vector<int> col(S.nVars(), -1);
    std::vector<Var> colVar;
    for (const Xor& x : xors)
        for (int j = 0; j < x.size; j++) {
            Var v = flat[x.vars + j];
            if (col[v] < 0) col[v] = (int)colVar.size(), colVar.push_back(v);
        }
    const int ncols = (int)colVar.size();
    const int words = (ncols + 63) / 64;
    const int nrows = (int)xors.size();
    if ((int64_t)words * nrows > max_matrix_words) return true;
    std::vector<uint64_t> m((size_t)words * nrows, 0);
    std::vector<char> rhs(nrows, 0), changed(nrows, 0);
    // With a proof: by row, the set of constraints it sums (a bit row over the constraints).
    const int cwords = proofOn() ? (nrows + 63) / 64 : 0;
    if ((int64_t)cwords * nrows > max_matrix_words) return true;
    std::vector<uint64_t> comb((size_t)cwords * nrows, 0);
    for (int r = 0; r < nrows && cwords > 0; r++) comb[(size_t)r * cwords + (r >> 6)] |= (uint64_t)1 << (r & 63);
    for (int r = 0; r < nrows; r++) {
        const Xor& x = xors[r];
        uint64_t* row = &m[(size_t)r * words];
        bool b = x.rhs;
        for (int j = 0; j < x.size; j++) {
            Var v = flat[x.vars + j];
            // Assigned variables move to the right-hand side.
            if (S.value(v) != l_Undef)
                b ^= S.value(v) == l_True;
            else
                row[col[v] >> 6] |= (uint64_t)1 << (col[v] & 63);
        }
        rhs[r] = b;
    }

    // Gauss-Jordan elimination: one pivot row per column.
    int rank = 0;
    int64_t work = 0;
    for (int c = 0; c < ncols && rank < nrows && work < max_row_words; c++) {
        const int w = c >> 6;
        const uint64_t bit = (uint64_t)1 << (c & 63);
        int p = -1;
        for (int r = rank; r < nrows; r++)
            if (m[(size_t)r * words + w] & bit) {
                p = r;
                break;
            }
        work += nrows - rank;
        if (p < 0) continue;
        if (p != rank) {
            std::swap_ranges(m.begin() + (size_t)p * words, m.begin() + (size_t)(p + 1) * words, m.begin() + (size_t)rank * words);
            std::swap(rhs[p], rhs[rank]);
            std::swap(changed[p], changed[rank]);
            std::swap_ranges(comb.begin() + (size_t)p * cwords, comb.begin() + (size_t)(p + 1) * cwords, comb.begin() + (size_t)rank * cwords);
        }
        const uint64_t* prow = &m[(size_t)rank * words];
        for (int r = 0; r < nrows; r++) {
            if (r == rank) continue;
            uint64_t* row = &m[(size_t)r * words];
            if (!(row[w] & bit)) continue;
            for (int k = 0; k < words; k++) row[k] ^= prow[k];
            for (int k = 0; k < cwords; k++) comb[(size_t)r * cwords + k] ^= comb[(size_t)rank * cwords + k];
            rhs[r] ^= rhs[rank];
            changed[r] = 1;
            work += words;
        }
        rank++;
    }
    // The elimination has its own work limit and leaves the round's budget to the others.

    // Read off: an empty row with sum 1 is a contradiction, a row of one variable a unit, a
    // row of two an equivalence.
    std::vector<int> ones;
    if (proofOn() && !gaussProved(*this, xors, flat, flat_ids, m, words, rhs, changed, comb)) return false;
    for (int r = 0; r < nrows && !proofOn(); r++) {
        const uint64_t* row = &m[(size_t)r * words];
        ones.clear();
        for (int k = 0; k < words && ones.size() < 3; k++)
            for (uint64_t b = row[k]; b && ones.size() < 3; b &= b - 1) ones.push_back(k * 64 + __builtin_ctzll(b));
        if (ones.empty()) {
            if (rhs[r]) {
                S.simp_stats.xor_facts++;
                return S.ok = false;
            }
        } else if (ones.size() == 1) {
            Var v = colVar[ones[0]];
            if (S.value(v) != l_Undef) continue;
            S.simp_stats.xor_facts++;
            if (!assignUnit(mkLit(v, !rhs[r]), 0)) return false;
        } else if (ones.size() == 2 && changed[r]) {
            // a + b = s: (a | b) and (~a | ~b) for s = 1, (a | ~b) and (~a | b) for s = 0.
            Lit a = mkLit(colVar[ones[0]]), b = mkLit(colVar[ones[1]], !rhs[r]);
            S.simp_stats.xor_facts++;
            vec<Lit> bin;
            bin.push(a), bin.push(b);
            store(bin, 0);
            bin[0] = ~a, bin[1] = ~b;
            store(bin, 0);
        }
    }

    // Before the first search, the solution with every free variable false sets the phases
    // (a search deciding by them meets no conflict in the constraints).
    if (S.conflicts == 0 && work < max_row_words) {
        for (int c = 0; c < ncols; c++)
            if (S.value(colVar[c]) == l_Undef) S.polarity[colVar[c]] = 1;
        for (int r = 0; r < rank; r++) {
            const uint64_t* row = &m[(size_t)r * words];
            int k = 0;
            while (row[k] == 0) k++;
            Var v = colVar[k * 64 + __builtin_ctzll(row[k])];
            if (S.value(v) == l_Undef) S.polarity[v] = rhs[r] ? 0 : 1;
        }
    }
    return true;
}

}  // namespace Ostrel
