// Sweeping (-sweep): miters of a circuit against a copy built from other gates (wide AND gates
// as chains of two-input ones, XOR gates as OR gates of two AND gates), where congruence
// closure has nothing to merge, are refuted by the round; such circuits and small random
// formulas agree with brute force, models checked against the formula as generated; the
// proofs check with the repository's DRAT and LRAT checkers in all four forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Proof.h"
#include "core/Solver.h"
#include "support/brute_force.h"
#include "support/cnf_check.h"
#include "support/process.h"
#include "support/proof_check.h"
#include "support/random_cnf.h"
#include "support/solver_builder.h"

using namespace Ostrel;
using solver_builder::loadCnf;
using solver_builder::modelValues;
using testcnf::bruteForceSatisfiable;
using testcnf::Cnf;
using testcnf::Rng;
using testcnf::satisfiesAll;
using testcnf::toDimacs;

namespace {

struct Gate {
    bool is_xor;          // else an AND gate
    std::vector<int> in;  // DIMACS literals of earlier signals (inputs 1..inputs, gate g is inputs + g + 1)
};

std::vector<Gate> randomCircuit(Rng& rng, int inputs, int gates, double xor_share = 0.5)
{
    std::vector<Gate> c;
    for (int g = 0; g < gates; g++) {
        Gate s;
        s.is_xor = rng.unit() < xor_share;
        const int signals = inputs + g;
        int n = s.is_xor ? 2 : 3 + (int)rng.below(2);
        if (n > signals) n = signals;
        while ((int)s.in.size() < n) {
            int l = (1 + (int)rng.below((uint32_t)signals)) * (rng.below(2) ? 1 : -1);
            bool fresh = true;
            for (int x : s.in) fresh &= std::abs(x) != std::abs(l);
            if (fresh) s.in.push_back(l);
        }
        c.push_back(s);
    }
    return c;
}

void andGate(Cnf& f, int x, const std::vector<int>& in)
{
    testcnf::Clause big = {x};
    for (int l : in) f.clauses.push_back({-x, l}), big.push_back(-l);
    f.clauses.push_back(big);
}

int fresh(Cnf& f) { return ++f.vars; }

// Gate s with output x. direct: one AND clause set of all inputs, an XOR as its four clauses.
// Otherwise an AND of n inputs is a chain of n - 1 two-input AND gates over fresh variables (in
// a random order) and x = a XOR b is x = (a & ~b) | (~a & b).
void encode(Cnf& f, const Gate& s, int x, const std::vector<int>& map, bool direct, Rng& rng)
{
    std::vector<int> in;
    for (int l : s.in) in.push_back(l > 0 ? map[l] : -map[-l]);
    if (s.is_xor && in.size() == 2) {
        const int a = in[0], b = in[1];
        if (direct) {
            f.clauses.push_back({-x, a, b});
            f.clauses.push_back({-x, -a, -b});
            f.clauses.push_back({x, -a, b});
            f.clauses.push_back({x, a, -b});
            return;
        }
        const int t1 = fresh(f), t2 = fresh(f);
        andGate(f, t1, {a, -b});
        andGate(f, t2, {-a, b});
        andGate(f, -x, {-t1, -t2});
        return;
    }
    if (direct || in.size() <= 2) {
        andGate(f, x, in);
        return;
    }
    for (int j = (int)in.size() - 1; j > 0; j--) std::swap(in[j], in[rng.below((uint32_t)j + 1)]);
    int acc = in[0];
    for (size_t j = 1; j < in.size(); j++) {
        const int t = j + 1 == in.size() ? x : fresh(f);
        andGate(f, t, {acc, in[j]});
        acc = t;
    }
}

// The circuit against its other encoding over the same inputs; the last `outs` gates are
// compared and some pair must differ. plant: one gate of the second copy gets its first input
// negated. Variables renamed, literals and clauses shuffled.
Cnf miter(const std::vector<Gate>& c, int inputs, Rng& rng, int outs, bool plant)
{
    Cnf f;
    const int G = (int)c.size();
    f.vars = inputs + 2 * G;
    std::vector<int> m1(inputs + G + 1), m2(inputs + G + 1);
    for (int v = 1; v <= inputs; v++) m1[v] = m2[v] = v;
    for (int g = 0; g < G; g++) m1[inputs + g + 1] = inputs + g + 1, m2[inputs + g + 1] = inputs + G + g + 1;
    const int planted = plant ? (int)rng.below((uint32_t)G) : -1;
    for (int g = 0; g < G; g++) {
        encode(f, c[g], m1[inputs + g + 1], m1, true, rng);
        Gate s = c[g];
        if (g == planted) s.in[0] = -s.in[0];
        encode(f, s, m2[inputs + g + 1], m2, false, rng);
    }
    testcnf::Clause any;
    for (int k = 0; k < outs && k < G; k++) {
        const int v = inputs + G - k, d = fresh(f);
        f.clauses.push_back({-d, m1[v], m2[v]});
        f.clauses.push_back({-d, -m1[v], -m2[v]});
        any.push_back(d);
    }
    f.clauses.push_back(any);
    testcnf::renameAndShuffle(f, rng);
    return f;
}

struct Setting {
    const char* name;
    std::vector<std::pair<const char*, double> > options;
};

const std::vector<Setting>& settings()
{
    static const std::vector<Setting> all = {
        {"preprocess", {{"preprocess", 1}, {"sweep", 1}}},
        {"with congruence", {{"preprocess", 1}, {"sweep", 1}, {"simp-congruence", 1}}},
        {"no elim, inprocess", {{"preprocess", 1}, {"sweep", 1}, {"simp-elim", 0}, {"inprocess", 1}, {"inprocess-int", 1}, {"rfirst", 1}}},
        {"tight budget", {{"preprocess", 1}, {"sweep", 1}, {"sweep-effort", 0.05}}},
        {"extended", {{"extended", 1}, {"sweep", 1}}},
    };
    return all;
}

lbool solve(Solver& S, const std::vector<std::pair<const char*, double> >& options, const Cnf& f)
{
    for (const auto& o : options) EXPECT_TRUE(S.setOption(o.first, o.second)) << o.first;
    loadCnf(S, f);
    return S.simplify() ? S.solveLimited(vec<Lit>()) : l_False;
}

}  // namespace

// One function written two ways: congruence closure finds no gate of one shape on both sides,
// sweeping proves the outputs equivalent and the substitution merges them.
TEST(Sweep, FindsWhatCongruenceClosureDoesNot)
{
    // Variables: inputs a b c = 1 2 3; x = 4 and y = 5 the two outputs; 6 and up the second
    // side's inner gates.
    const std::vector<std::pair<const char*, std::vector<testcnf::Clause> > > cases = {
        // x = a XOR b; y = (a & ~b) | (~a & b) through 6 = a & ~b, 7 = ~a & b.
        {"xor against or of ands",
         {{-4, 1, 2}, {-4, -1, -2}, {4, -1, 2}, {4, 1, -2},
          {-6, 1}, {-6, -2}, {6, -1, 2}, {-7, -1}, {-7, 2}, {7, 1, -2}, {5, -6}, {5, -7}, {-5, 6, 7}}},
        // x = ite(a, b, c) against y = (a & b) | (~a & c), through 6 = a & b, 7 = ~a & c.
        {"if-then-else against or of ands",
         {{-4, -1, 2}, {-4, 1, 3}, {4, -1, -2}, {4, 1, -3},
          {-6, 1}, {-6, 2}, {6, -1, -2}, {-7, -1}, {-7, 3}, {7, 1, -3}, {5, -6}, {5, -7}, {-5, 6, 7}}},
        // x = a & b & c against y = (a & b) & c, through 6 = a & b.
        {"wide and against a chain", {{-4, 1}, {-4, 2}, {-4, 3}, {4, -1, -2, -3}, {-6, 1}, {-6, 2}, {6, -1, -2}, {-5, 6}, {-5, 3}, {5, -6, -3}}},
    };
    for (const auto& [name, clauses] : cases) {
        Cnf f;
        f.clauses = clauses;
        f.vars = 0;
        for (const auto& cl : clauses)
            for (int l : cl) f.vars = std::max(f.vars, std::abs(l));
        const std::vector<std::pair<const char*, double> > base = {{"preprocess", 1}, {"simp-gauss", 0}, {"simp-elim", 0}};
        std::vector<std::pair<const char*, double> > cc = base, sw = base;
        cc.push_back({"simp-congruence", 1});
        sw.push_back({"sweep", 1});
        Solver C;
        ASSERT_EQ(solve(C, cc, f), l_True) << name;
        EXPECT_EQ(C.simp_stats.substituted, 0u) << name;
        Solver S;
        ASSERT_EQ(solve(S, sw, f), l_True) << name;
        EXPECT_TRUE(satisfiesAll(f, modelValues(S))) << name;
        EXPECT_EQ(S.simp_stats.sweep_equivs, 1u) << name;
        EXPECT_EQ(S.simp_stats.substituted, 1u) << name;
    }
}

// Larger miters of a circuit against its other encoding: sweeping merges more than congruence
// closure does and leaves less to the search.
TEST(Sweep, MitersOfDifferentEncodings)
{
    uint64_t cc_subst = 0, cc_conflicts = 0, sw_subst = 0, sw_conflicts = 0;
    for (int k = 0; k < 8; k++) {
        Rng rng(0x5e0e + (uint64_t)k);
        const int inputs = 6 + k;
        const std::vector<Gate> c = randomCircuit(rng, inputs, 20 + 15 * k, k % 2 ? 1 : 0.7);
        const Cnf f = miter(c, inputs, rng, 2 + k % 3, false);
        Solver C;
        ASSERT_EQ(solve(C, {{"preprocess", 1}, {"simp-congruence", 1}, {"simp-gauss", 0}}, f), l_False) << k;
        Solver S;
        ASSERT_EQ(solve(S, {{"preprocess", 1}, {"sweep", 1}, {"simp-gauss", 0}}, f), l_False) << k;
        cc_subst += C.simp_stats.substituted, cc_conflicts += C.conflicts;
        sw_subst += S.simp_stats.substituted, sw_conflicts += S.conflicts;
    }
    EXPECT_GT(sw_subst, 2 * cc_subst);
    EXPECT_LT(sw_conflicts, cc_conflicts);
}

// Small miters (with and without a planted difference) and small random formulas against brute
// force, over the settings; every model checked against the formula as generated.
TEST(Sweep, AgreesWithBruteForce)
{
    int sat = 0, unsat = 0;
    uint64_t equivs = 0, units = 0;
    for (int i = 0; i < 4000; i++) {
        Rng rng(0x5eeb0000 + (uint64_t)i);
        Cnf f;
        if (i % 2 == 0) {
            const int inputs = 2 + (int)rng.below(3);
            f = miter(randomCircuit(rng, inputs, 2 + (int)rng.below(3)), inputs, rng, 1 + (int)rng.below(2), rng.below(2) == 0);
        } else
            f = testcnf::randomSmallCnf(rng);
        const Setting& s = settings()[i % settings().size()];
        const bool satisfiable = bruteForceSatisfiable(f);
        Solver S;
        const lbool got = solve(S, s.options, f);
        ASSERT_EQ(got, satisfiable ? l_True : l_False) << i << " (" << s.name << ")\n" << toDimacs(f);
        if (satisfiable) {
            ASSERT_TRUE(satisfiesAll(f, modelValues(S))) << i << " (" << s.name << ")\n" << toDimacs(f);
        }
        (satisfiable ? sat : unsat)++;
        equivs += S.simp_stats.sweep_equivs;
        units += S.simp_stats.sweep_units;
    }
    EXPECT_GT(sat, 500);
    EXPECT_GT(unsat, 500);
    EXPECT_GT(equivs, 1000u);
    EXPECT_GT(units, 0u);
}

// Proofs with the option on, in all four forms: small unsatisfiable miters and random formulas,
// and larger miters refuted by the round.
TEST(Sweep, ProofsCheck)
{
    int checked = 0;
    for (int i = 0; i < 800; i++) {
        Rng rng(0x5ef00000 + (uint64_t)i);
        const bool large = i % 20 == 0;
        Cnf f;
        if (i % 2 == 1)
            f = testcnf::randomSmallCnf(rng);
        else {
            const int inputs = large ? 10 : 2 + (int)rng.below(3);
            f = miter(randomCircuit(rng, inputs, large ? 80 : 2 + (int)rng.below(3)), inputs, rng, 1 + (int)rng.below(2),
                      !large && rng.below(3) == 0);
        }
        if (!large && bruteForceSatisfiable(f)) continue;
        const Setting& s = settings()[i % settings().size()];
        const prooftest::Form& form = prooftest::kForms[(i / 3) % 4];
        TempDir dir;
        const std::string path = dir.file("proof");
        Proof proof;
        ASSERT_TRUE(proof.open(path.c_str(), form.lrat, form.binary));
        {
            Solver S;
            S.setProof(&proof);
            ASSERT_EQ(solve(S, s.options, f), l_False) << i;
            ASSERT_TRUE(proof.close());
        }
        const prooftest::Verdict v = prooftest::check(toDimacs(f), readFile(path), form);
        ASSERT_TRUE(v.valid && v.refutes) << i << ", " << form.name << ", " << s.name << ": " << v.error << "\n"
                                          << toDimacs(f);
        checked++;
    }
    EXPECT_GT(checked, 250);
}
