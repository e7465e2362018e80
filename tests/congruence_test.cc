// Congruence closure in simplification rounds (-simp-congruence): miters of two copies of a
// circuit written differently (gate inputs commuted, AND gates written as OR gates of the
// negations, if-then-else gates with the selector negated, variables renamed) are refuted by
// the round alone; random gate-rich formulas agree with brute force, with models checked; the
// proofs check with the repository's DRAT and LRAT checkers.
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
#include "support/proof_runs.h"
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

enum Kind { And, Or, Xor, Ite };

struct CircuitGate {
    Kind kind;
    std::vector<int> in;  // signals (DIMACS literals of earlier signals)
};

// A circuit over `inputs` input variables: gate g defines variable inputs + g + 1.
struct Circuit {
    int inputs = 0;
    std::vector<CircuitGate> gates;
};

int pick(Rng& rng, int signals) { return (1 + (int)rng.below((uint32_t)signals)) * (rng.below(2) ? 1 : -1); }

Circuit randomCircuit(Rng& rng, int inputs, int gates)
{
    Circuit c;
    c.inputs = inputs;
    for (int g = 0; g < gates; g++) {
        CircuitGate s;
        s.kind = (Kind)rng.below(4);
        const int signals = inputs + g;
        int n = s.kind == Ite ? 3 : s.kind == Xor ? 2 + (int)rng.below(2) : 2 + (int)rng.below(3);
        if (n > signals) n = signals, s.kind = s.kind == Ite ? And : s.kind;
        while ((int)s.in.size() < n) {
            int l = pick(rng, signals);
            bool fresh = true;
            for (int x : s.in) fresh &= std::abs(x) != std::abs(l);
            if (fresh) s.in.push_back(l);
        }
        c.gates.push_back(s);
    }
    return c;
}

// The clauses of gate s with output variable out; map takes a circuit literal to a
// formula literal. rewrite: write it differently (commuted inputs, AND as OR of negations,
// if-then-else with the selector negated).
void encode(const CircuitGate& s, int out, const std::vector<int>& map, bool rewrite, Rng& rng, Cnf& f)
{
    std::vector<int> in;
    for (int l : s.in) in.push_back(l > 0 ? map[l] : -map[-l]);
    if (rewrite && s.kind != Ite)
        for (int j = (int)in.size() - 1; j > 0; j--) std::swap(in[j], in[rng.below((uint32_t)j + 1)]);
    int x = out;
    Kind kind = s.kind;
    if (rewrite && (kind == And || kind == Or) && rng.below(2)) {
        // x = AND(in) is ~x = OR(~in), and the other way round.
        kind = kind == And ? Or : And;
        x = -x;
        for (int& l : in) l = -l;
    }
    switch (kind) {
    case And: {
        testcnf::Clause big = {x};
        for (int l : in) f.clauses.push_back({-x, l}), big.push_back(-l);
        f.clauses.push_back(big);
        break;
    }
    case Or: {
        testcnf::Clause big = {-x};
        for (int l : in) f.clauses.push_back({x, -l}), big.push_back(l);
        f.clauses.push_back(big);
        break;
    }
    case Xor: {
        const int n = (int)in.size();
        for (unsigned bits = 0; bits < (1u << n); bits++) {
            // Forbids x != XOR of the inputs at the inputs' assignment `bits`.
            int parity = __builtin_popcount(bits) & 1;
            testcnf::Clause c = {parity ? -x : x};
            for (int j = 0; j < n; j++) c.push_back((bits >> j) & 1 ? -in[j] : in[j]);
            f.clauses.push_back(c);
        }
        break;
    }
    case Ite: {
        int c = in[0], t = in[1], e = in[2];
        if (rewrite && rng.below(2)) c = -c, std::swap(t, e);
        f.clauses.push_back({-x, -c, t});
        f.clauses.push_back({-x, c, e});
        f.clauses.push_back({x, -c, -t});
        f.clauses.push_back({x, c, -e});
        break;
    }
    }
}

// Two copies of circuit c over the same inputs: the second rewritten, maybe with one gate
// changed (a planted difference: its first input negated). Outputs are the last `outs` gates;
// a miter demands that some output pair differ. Variables renamed and clauses shuffled.
Cnf miter(const Circuit& c, Rng& rng, int outs, bool plant, bool extra_clauses)
{
    Cnf f;
    const int G = (int)c.gates.size();
    f.vars = c.inputs + 2 * G + outs;
    std::vector<int> m1(c.inputs + G + 1), m2(c.inputs + G + 1);
    for (int v = 1; v <= c.inputs; v++) m1[v] = m2[v] = v;
    for (int g = 0; g < G; g++) m1[c.inputs + g + 1] = c.inputs + g + 1, m2[c.inputs + g + 1] = c.inputs + G + g + 1;
    const int planted = plant ? (int)rng.below((uint32_t)G) : -1;
    for (int g = 0; g < G; g++) {
        encode(c.gates[g], m1[c.inputs + g + 1], m1, false, rng, f);
        CircuitGate s = c.gates[g];
        if (g == planted) s.in[0] = -s.in[0];
        encode(s, m2[c.inputs + g + 1], m2, true, rng, f);
    }
    testcnf::Clause any;
    for (int k = 0; k < outs; k++) {
        const int v = c.inputs + G - k, d = c.inputs + 2 * G + k + 1;
        // d = out1 XOR out2
        f.clauses.push_back({-d, m1[v], m2[v]});
        f.clauses.push_back({-d, -m1[v], -m2[v]});
        f.clauses.push_back({d, -m1[v], m2[v]});
        f.clauses.push_back({d, m1[v], -m2[v]});
        any.push_back(d);
    }
    f.clauses.push_back(any);
    if (extra_clauses)
        for (int k = 0; k < 2; k++) f.clauses.push_back({pick(rng, f.vars), pick(rng, f.vars), pick(rng, f.vars)});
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
        {"preprocess", {{"preprocess", 1}, {"simp-congruence", 1}}},
        // Without the XOR step, XOR gates are left to congruence.
        {"no gauss", {{"preprocess", 1}, {"simp-congruence", 1}, {"simp-gauss", 0}}},
        {"no elim, inprocess", {{"preprocess", 1}, {"simp-congruence", 1}, {"simp-elim", 0}, {"inprocess", 1}, {"inprocess-int", 1}, {"rfirst", 1}}},
        {"tight budget", {{"preprocess", 1}, {"simp-congruence", 1}, {"simp-effort", 0.5}}},
        {"extended", {{"extended", 1}, {"simp-congruence", 1}}},
    };
    return all;
}

lbool solve(Solver& S, const Setting& s, const Cnf& f)
{
    for (const auto& o : s.options) EXPECT_TRUE(S.setOption(o.first, o.second)) << o.first;
    loadCnf(S, f);
    return S.simplify() ? S.solveLimited(vec<Lit>()) : l_False;
}

}  // namespace

// Two copies of a circuit of 40-300 gates, the second written differently: congruence merges
// them gate by gate and the round refutes the miter before any conflict. Without the option
// the search is needed.
TEST(Congruence, MiterOfRewrittenCopiesRefutedByTheRound)
{
    uint64_t with_search = 0;
    for (int k = 0; k < 12; k++) {
        Rng rng(0xc0c0 + (uint64_t)k);
        const Circuit c = randomCircuit(rng, 6 + k, 40 + 25 * k);
        const Cnf f = miter(c, rng, 3 + k % 4, false, false);
        for (int s = 0; s < 2; s++) {
            Solver S;
            ASSERT_EQ(solve(S, settings()[s], f), l_False) << k;
            EXPECT_EQ(S.conflicts, 0u) << k << " " << settings()[s].name;
            EXPECT_GE(S.simp_stats.congruent, c.gates.size() / 2) << k;
        }
        Solver T;
        ASSERT_TRUE(T.setOption("preprocess", 1));
        ASSERT_TRUE(T.setOption("simp-gauss", 0));
        loadCnf(T, f);
        ASSERT_EQ(T.simplify() ? T.solveLimited(vec<Lit>()) : l_False, l_False);
        with_search += T.conflicts;
    }
    EXPECT_GT(with_search, 0u);
}

// Small circuits (shared inputs, copies with and without a planted difference, a few random
// clauses) against brute force, every model checked against the formula as generated.
TEST(Congruence, GateFormulasAgreeWithBruteForce)
{
    int sat = 0, unsat = 0;
    uint64_t congruent = 0;
    for (int i = 0; i < 3000; i++) {
        Rng rng(0xc09e0000 + (uint64_t)i);
        const int inputs = 2 + (int)rng.below(4);
        const int gates = 2 + (int)rng.below(6);
        const Circuit c = randomCircuit(rng, inputs, gates);
        const Cnf f = miter(c, rng, 1 + (int)rng.below(2), rng.below(2) == 0, rng.below(3) == 0);
        const Setting& s = settings()[i % settings().size()];
        const bool satisfiable = bruteForceSatisfiable(f);
        Solver S;
        const lbool got = solve(S, s, f);
        ASSERT_EQ(got, satisfiable ? l_True : l_False) << i << " (" << s.name << ")\n" << toDimacs(f);
        if (satisfiable) {
            ASSERT_TRUE(satisfiesAll(f, modelValues(S))) << i << " (" << s.name << ")\n" << toDimacs(f);
        }
        (satisfiable ? sat : unsat)++;
        congruent += S.simp_stats.congruent;
    }
    EXPECT_GT(sat, 300);
    EXPECT_GT(unsat, 300);
    EXPECT_GT(congruent, 3000u);
}

// Proofs with the option on, in all four forms, of the small unsatisfiable miters and of large
// ones refuted by the round.
TEST(Congruence, ProofsCheck)
{
    int checked = 0;
    for (int i = 0; i < 600; i++) {
        Rng rng(0xc0f00000 + (uint64_t)i);
        const bool large = i % 20 == 0;
        const Circuit c = randomCircuit(rng, large ? 8 : 2 + (int)rng.below(4), large ? 120 : 2 + (int)rng.below(6));
        const Cnf f = miter(c, rng, 1 + (int)rng.below(2), !large && rng.below(3) == 0, !large && rng.below(3) == 0);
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
            ASSERT_EQ(solve(S, s, f), l_False) << i;
            if (large && i % settings().size() < 2) {
                EXPECT_EQ(S.conflicts, 0u) << i << " " << s.name;
            }
            ASSERT_TRUE(proof.close());
        }
        const prooftest::Verdict v = prooftest::check(toDimacs(f), readFile(path), form);
        ASSERT_TRUE(v.valid && v.refutes) << i << ", " << form.name << ", " << s.name << ": " << v.error << "\n"
                                          << toDimacs(f);
        checked++;
    }
    EXPECT_GT(checked, 200);
}

// The program with -extended -simp-congruence on every bundled formula: the recorded answer,
// the model of the result file against the formula as written; and the proofs of the
// unsatisfiable ones (those of a short search), in every form.
TEST(Congruence, BundledFormulas)
{
    TempDir dir;
    int n = 0;
    for (const auto& [name, answer] : prooftest::bundledAnswers()) {
        const std::string path = std::string(TEST_DATA_DIR) + "/cnf/" + name;
        const RunResult r = runBrivane({"-extended", "-simp-congruence", path, dir.file("res")});
        ASSERT_EQ(r.status, answer == "SAT" ? 10 : 20) << name << "\n" << r.out;
        const std::string res = readFile(dir.file("res"));
        n++;
        if (answer == "UNSAT") {
            EXPECT_EQ(res, "UNSAT\n") << name;
            continue;
        }
        ASSERT_EQ(res.substr(0, 4), "SAT\n") << name;
        EXPECT_TRUE(modelSatisfies(readCnfClauses(path), resultModel(res))) << name;
    }
    EXPECT_GT(n, 50);
    int refuted = 0, k = 0;
    for (const std::string& name : prooftest::bundledUnsat()) {
        if (prooftest::longSearch(name)) continue;
        const std::string path = std::string(TEST_DATA_DIR) + "/cnf/" + name;
        const prooftest::Form& form = prooftest::kForms[k++ % 4];
        std::vector<std::string> args = {"-extended", "-simp-congruence", "-proof=" + dir.file("p")};
        if (form.lrat) args.push_back("-lrat");
        if (!form.binary) args.push_back("-proof-text");
        args.push_back(path);
        const RunResult r = runBrivane(args);
        ASSERT_EQ(r.status, 20) << name << "\n" << r.out;
        const prooftest::Verdict v = prooftest::check(readFile(path), readFile(dir.file("p")), form);
        EXPECT_TRUE(v.valid && v.refutes) << name << ", " << form.name << ": " << v.error;
        refuted++;
    }
    EXPECT_GT(refuted, 10);
}
