// Formula simplification (-preprocess, -inprocess) against independent answers: random small
// formulas decided by brute force, medium formulas with answers known by construction, every
// model (extended over the removed variables) checked against the formula as generated;
// proofs of the unsatisfiable ones checked in all four forms; incremental sessions with the
// techniques on checked against a fresh solver without them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Proof.h"
#include "core/Solver.h"
#include "support/brute_force.h"
#include "support/proof_check.h"
#include "support/random_cnf.h"

using namespace Ostrel;
using testcnf::bruteForceSatisfiable;
using testcnf::Cnf;
using testcnf::Rng;
using testcnf::satisfiesAll;
using testcnf::toDimacs;
using testcnf::Value;

namespace {

Lit litOf(int d) { return d > 0 ? mkLit(d - 1) : ~mkLit(-d - 1); }

// The settings the formulas are spread over (option name, value pairs).
struct Setting {
    const char* name;
    std::vector<std::pair<const char*, double> > options;
};

const std::vector<Setting>& settings()
{
    static const std::vector<Setting> all = {
        {"preprocess", {{"preprocess", 1}}},
        {"preprocess inprocess", {{"preprocess", 1}, {"inprocess", 1}, {"inprocess-int", 1}, {"rfirst", 1}}},
        {"inprocess only", {{"inprocess", 1}, {"inprocess-int", 2}, {"rfirst", 1}, {"chrono", 0}, {"confl-to-chrono", -1}}},
        {"preprocess no-elim", {{"preprocess", 1}, {"simp-elim", 0}, {"inprocess", 1}, {"inprocess-int", 1}, {"rfirst", 1}}},
        {"preprocess small limits", {{"preprocess", 1}, {"elim-occ", 2}, {"elim-len", 3}, {"simp-effort", 0.5}}},
    };
    return all;
}

void apply(Solver& S, const Setting& s)
{
    for (const auto& o : s.options) ASSERT_TRUE(S.setOption(o.first, o.second)) << o.first;
}

void addFormula(Solver& S, const Cnf& f)
{
    while (S.nVars() < f.vars) S.newVar();
    vec<Lit> lits;
    for (const testcnf::Clause& c : f.clauses) {
        lits.clear();
        for (int d : c) lits.push(litOf(d));
        S.addClause_(lits);
    }
}

std::vector<Value> modelOf(const Solver& S)
{
    std::vector<Value> m;
    for (int v = 0; v < S.model.size(); v++)
        m.push_back(S.model[v] == l_True ? Value::True : S.model[v] == l_False ? Value::False : Value::Undef);
    return m;
}

lbool solveAsProgram(Solver& S, const Cnf& f)
{
    addFormula(S, f);
    return S.simplify() ? S.solveLimited(vec<Lit>()) : l_False;
}

const char* answerName(lbool b) { return b == l_True ? "SAT" : b == l_False ? "UNSAT" : "UNKNOWN"; }

template <class Generator>
void crossCheck(uint64_t base, int count, Generator gen, int& sat, uint64_t& removed, int& rounds)
{
    for (int i = 0; i < count; i++) {
        Rng rng(base + (uint64_t)i);
        const Cnf f = gen(rng);
        const Setting& s = settings()[i % settings().size()];
        Solver S;
        apply(S, s);
        const bool expected = bruteForceSatisfiable(f);
        const lbool got = solveAsProgram(S, f);
        removed += S.simp_stats[0] + S.simp_stats[1];
        rounds += S.simp_rounds;
        const std::string what = "formula " + std::to_string(i) + " (" + s.name + "):\n" + toDimacs(f);
        ASSERT_STREQ(answerName(got), expected ? "SAT" : "UNSAT") << what;
        if (expected) {
            sat++;
            int failed = -1;
            ASSERT_TRUE(satisfiesAll(f, modelOf(S), &failed)) << "clause " << failed + 1 << " not satisfied; " << what;
        }
    }
}

}  // namespace

TEST(Simplify, SmallRandomFormulasAgreeWithBruteForce)
{
    int sat = 0;
    uint64_t removed = 0;
    int rounds = 0;
    const int count = 20000;
    crossCheck(0x5e1f0000, count, [](Rng& rng) { return testcnf::randomSmallCnf(rng); }, sat, removed, rounds);
    std::printf("%d small formulas, %d satisfiable, %llu variables removed, %d rounds during the search\n", count, sat,
                (unsigned long long)removed, rounds);
    EXPECT_GT(sat, count / 4);
    EXPECT_LT(sat, 3 * count / 4);
    // The techniques did act, before and during the search.
    EXPECT_GT(removed, (uint64_t)count / 2);
    EXPECT_GT(rounds, count / 50);
}

TEST(Simplify, ThresholdFormulasAgreeWithBruteForce)
{
    int sat = 0;
    uint64_t removed = 0;
    int rounds = 0;
    const int count = 1500;
    crossCheck(
        0x7e5e0000, count,
        [](Rng& rng) {
            int vars = 12 + (int)rng.below(7);
            int k = 2 + (int)rng.below(2);
            double ratio = k == 2 ? 1.0 + 0.6 * rng.unit() : 4.0 + 0.8 * rng.unit();
            return testcnf::randomKSat(rng, vars, (int)(vars * ratio), k);
        },
        sat, removed, rounds);
    std::printf("%d threshold formulas, %d satisfiable, %llu variables removed, %d rounds during the search\n", count,
                sat, (unsigned long long)removed, rounds);
    EXPECT_GT(sat, count / 6);
    EXPECT_GT(count - sat, count / 6);
}

// Structured formulas, where definitions (gates) and equivalences abound.
TEST(Simplify, StructuredFormulasWithKnownAnswers)
{
    struct Case {
        std::string name;
        Cnf f;
        bool sat;
    };
    std::vector<Case> cases;
    cases.push_back({"factoring 143", testcnf::factoring(143, 4, 4), true});
    cases.push_back({"factoring 1009 (prime)", testcnf::factoring(1009, 6, 6), false});
    cases.push_back({"factoring 3127", testcnf::factoring(3127, 6, 7), true});
    cases.push_back({"pigeonhole 7 into 6", testcnf::pigeonhole(7, 6), false});
    {
        Rng rng(17);
        cases.push_back({"parity odd 24", testcnf::parityOnGraph(rng, 24, true), false});
    }
    {
        Rng rng(18);
        cases.push_back({"parity even 40", testcnf::parityOnGraph(rng, 40, false), true});
    }
    {
        Rng rng(19);
        cases.push_back({"hidden xor 90", testcnf::hiddenSolutionXor3(rng, 90), true});
    }
    for (const Case& c : cases)
        for (const Setting& s : settings()) {
            Solver S;
            apply(S, s);
            const lbool got = solveAsProgram(S, c.f);
            ASSERT_STREQ(answerName(got), c.sat ? "SAT" : "UNSAT") << c.name << " (" << s.name << ")";
            if (c.sat) {
                int failed = -1;
                ASSERT_TRUE(satisfiesAll(c.f, modelOf(S), &failed)) << c.name << " (" << s.name << "): clause " << failed + 1;
            }
        }
}

//-------------------------------------------------------------------------------------------------
// Proofs: every unsatisfiable answer with the techniques on comes with a proof that the
// repository's DRAT and LRAT checkers accept, in the binary and the text form.

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Solves f with a proof in the given form; returns the checker's verdict (refutes only for an
// unsatisfiable answer).
prooftest::Verdict solveWithProof(const Cnf& f, const Setting& s, const prooftest::Form& form, lbool& answer,
                                  int* rounds = nullptr)
{
    const std::string path = ::testing::TempDir() + "simplify_proof.bin";
    Proof proof;
    EXPECT_TRUE(proof.open(path.c_str(), form.lrat, form.binary));
    {
        Solver S;
        apply(S, s);
        S.setProof(&proof);
        answer = solveAsProgram(S, f);
        if (rounds != nullptr) *rounds = S.simp_rounds;
        EXPECT_TRUE(proof.close());
    }
    prooftest::Verdict v = prooftest::check(toDimacs(f), readFile(path), form);
    std::remove(path.c_str());
    return v;
}

}  // namespace

TEST(Simplify, ProofsOfSmallUnsatisfiableFormulasCheck)
{
    int unsat = 0;
    for (int i = 0; i < 3000; i++) {
        Rng rng(0x9f00000 + (uint64_t)i);
        const Cnf f = (i % 2) ? testcnf::randomSmallCnf(rng) : testcnf::randomKSat(rng, 14, 60 + (int)rng.below(20), 3);
        if (bruteForceSatisfiable(f)) continue;
        unsat++;
        const Setting& s = settings()[i % settings().size()];
        const prooftest::Form& form = prooftest::kForms[(i / settings().size()) % 4];
        lbool answer;
        prooftest::Verdict v = solveWithProof(f, s, form, answer);
        ASSERT_EQ(answer, l_False);
        ASSERT_TRUE(v.valid && v.refutes) << form.name << ", " << s.name << ": " << v.error << "\n" << toDimacs(f);
    }
    EXPECT_GT(unsat, 700);
}

TEST(Simplify, ProofsOfStructuredFormulasCheck)
{
    std::vector<std::pair<std::string, Cnf> > cases;
    cases.push_back({"pigeonhole 6 into 5", testcnf::pigeonhole(6, 5)});
    cases.push_back({"factoring 1009 (prime)", testcnf::factoring(1009, 6, 6)});
    {
        Rng rng(23);
        cases.push_back({"parity odd 20", testcnf::parityOnGraph(rng, 20, true)});
    }
    for (const auto& c : cases)
        for (int k = 0; k < 4; k++)
            for (int s = 0; s < 2; s++) {
                lbool answer;
                prooftest::Verdict v = solveWithProof(c.second, settings()[s == 0 ? 1 : 2], prooftest::kForms[k], answer);
                ASSERT_EQ(answer, l_False) << c.first;
                ASSERT_TRUE(v.valid && v.refutes) << c.first << ", " << prooftest::kForms[k].name << ": " << v.error;
            }
}

// Long searches with rounds every few thousand conflicts: learnt clauses of all three tiers,
// reasons and chronological backtracking meet the rounds; the proofs must still check.
TEST(Simplify, LongSearchesWithRoundsDuringTheSearch)
{
    const Setting s = {"inprocess every 300", {{"preprocess", 1}, {"inprocess", 1}, {"inprocess-int", 300}}};
    struct Case {
        std::string name;
        Cnf f;
        bool sat;
    };
    std::vector<Case> cases;
    {
        Rng rng(3044);
        cases.push_back({"parity odd 44", testcnf::parityOnGraph(rng, 44, true), false});
    }
    cases.push_back({"pigeonhole 9 into 8", testcnf::pigeonhole(9, 8), false});
    {
        Rng rng(200);
        cases.push_back({"hidden 3-sat 200", testcnf::hiddenSolution3Sat(rng, 200, 850, 0.618), true});
    }
    for (size_t i = 0; i < cases.size(); i++) {
        const Case& c = cases[i];
        const prooftest::Form& form = prooftest::kForms[i % 2 == 0 ? 2 : 0];
        lbool answer;
        int rounds = 0;
        if (c.sat) {
            Solver S;
            apply(S, s);
            ASSERT_EQ(solveAsProgram(S, c.f), l_True) << c.name;
            EXPECT_TRUE(satisfiesAll(c.f, modelOf(S))) << c.name;
            continue;
        }
        prooftest::Verdict v = solveWithProof(c.f, s, form, answer, &rounds);
        ASSERT_EQ(answer, l_False) << c.name;
        ASSERT_TRUE(v.valid && v.refutes) << c.name << ", " << form.name << ": " << v.error;
        EXPECT_GE(rounds, 3) << c.name << " (rounds during the search)";
    }
}
