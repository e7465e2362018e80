// Formula simplification (-preprocess, -inprocess) against independent answers: random small
// formulas decided by brute force, medium formulas with answers known by construction, every
// model (extended over the removed variables) checked against the formula as generated;
// proofs of the unsatisfiable ones checked in all four forms; incremental sessions with the
// techniques on checked against a fresh solver without them.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Proof.h"
#include "core/Solver.h"
#include "core/brivane.h"
#include "support/brute_force.h"
#include "support/cnf_check.h"
#include "support/process.h"
#include "support/proof_runs.h"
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
        {"inprocess only", {{"inprocess", 1}, {"inprocess-int", 2}, {"rfirst", 1}, {"chrono", 0}, {"confl-to-chrono", -1}, {"elim-lits", 0}}},
        {"preprocess no-elim", {{"preprocess", 1}, {"simp-elim", 0}, {"inprocess", 1}, {"inprocess-int", 1}, {"rfirst", 1}}},
        {"preprocess small limits", {{"preprocess", 1}, {"elim-occ", 2}, {"elim-len", 3}, {"simp-effort", 0.5}}},
        {"elimination that may grow the formula",
         {{"preprocess", 1}, {"elim-bound", 8}, {"inprocess", 1}, {"inprocess-int", 1}, {"rfirst", 1}}},
        {"growth for circuits only",
         {{"preprocess", 1}, {"elim-bound", 8}, {"elim-bound-gates", 1}, {"inprocess", 1}, {"inprocess-int", 1}, {"rfirst", 1}}},
        {"sweeping", {{"preprocess", 1}, {"sweep", 1}, {"inprocess", 1}, {"inprocess-int", 1}, {"rfirst", 1}}},
    };
    return all;
}

void apply(Solver& S, const Setting& s)
{
    for (const auto& o : s.options) ASSERT_TRUE(S.setOption(o.first, o.second)) << o.first;
}

lbool solveAsProgram(Solver& S, const Cnf& f)
{
    loadCnf(S, f);
    return S.simplify() ? S.solveLimited(vec<Lit>()) : l_False;
}

const char* answerName(lbool b) { return b == l_True ? "SAT" : b == l_False ? "UNSAT" : "UNKNOWN"; }

// Solves f as the program does: the answer must be brute force's, a model must satisfy every
// clause of f. satisfiable: brute force's answer; what names the formula in a failure.
::testing::AssertionResult solvedRight(Solver& S, const Cnf& f, const std::string& what, bool& satisfiable)
{
    satisfiable = bruteForceSatisfiable(f);
    const lbool got = solveAsProgram(S, f);
    if (std::string(answerName(got)) != (satisfiable ? "SAT" : "UNSAT"))
        return ::testing::AssertionFailure() << "answered " << answerName(got) << "; " << what;
    int failed = -1;
    if (satisfiable && !satisfiesAll(f, modelValues(S), &failed))
        return ::testing::AssertionFailure() << "clause " << failed + 1 << " not satisfied; " << what;
    return ::testing::AssertionSuccess();
}

template <class Generator>
void crossCheck(uint64_t base, int count, Generator gen, int& sat, uint64_t& removed, int& rounds)
{
    for (int i = 0; i < count; i++) {
        Rng rng(base + (uint64_t)i);
        const Cnf f = gen(rng);
        const Setting& s = settings()[i % settings().size()];
        Solver S;
        apply(S, s);
        bool satisfiable = false;
        ASSERT_TRUE(solvedRight(S, f, "formula " + std::to_string(i) + " (" + s.name + "):\n" + toDimacs(f), satisfiable));
        sat += satisfiable;
        removed += S.simp_stats.eliminated + S.simp_stats.substituted;
        rounds += S.simp_rounds;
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
                ASSERT_TRUE(satisfiesAll(c.f, modelValues(S), &failed)) << c.name << " (" << s.name << "): clause " << failed + 1;
            }
        }
}

namespace {

// A random system of XOR constraints over at most 16 variables, each written as the 2^(k-1)
// clauses forbidding its wrong-parity assignments (literal order shuffled). Unless pure, some
// random clauses are added, a clause may be repeated, and one constraint may lose a clause
// (then it is no longer a constraint, only clauses).
Cnf randomXorSystem(Rng& rng, bool pure)
{
    Cnf f;
    f.vars = 6 + (int)rng.below(11);
    const int constraints = f.vars / 2 + (int)rng.below((uint32_t)f.vars);
    const int dropped = !pure && rng.below(3) == 0 ? (int)rng.below((uint32_t)constraints) : -1;
    for (int x = 0; x < constraints; x++) {
        const int k = 2 + (int)rng.below(5);
        std::vector<int> vars;
        while ((int)vars.size() < k) {
            int v = 1 + (int)rng.below((uint32_t)f.vars);
            if (std::find(vars.begin(), vars.end(), v) == vars.end()) vars.push_back(v);
        }
        const unsigned odd = rng.below(2);  // the sum demanded
        const int skip = x == dropped ? (int)rng.below(1u << (k - 1)) : -1;
        int written = 0;
        for (unsigned bits = 0; bits < (1u << k); bits++) {
            // The clause forbidding the assignment `bits` (bit set: variable true).
            if ((unsigned)(__builtin_popcount(bits) & 1) == odd) continue;
            if (written++ == skip) continue;
            testcnf::Clause c;
            for (int j = 0; j < k; j++) c.push_back((bits >> j) & 1 ? -vars[j] : vars[j]);
            for (int j = k - 1; j > 0; j--) std::swap(c[j], c[rng.below((uint32_t)j + 1)]);
            f.clauses.push_back(c);
        }
    }
    if (!pure) {
        const int extra = (int)rng.below(4);
        for (int i = 0; i < extra; i++) {
            testcnf::Clause c;
            for (int j = 0; j < 3; j++) c.push_back((1 + (int)rng.below((uint32_t)f.vars)) * (rng.below(2) ? 1 : -1));
            f.clauses.push_back(c);
        }
        if (rng.below(4) == 0) f.clauses.push_back(f.clauses[rng.below((uint32_t)f.clauses.size())]);
    }
    for (size_t i = f.clauses.size() - 1; i > 0; i--) std::swap(f.clauses[i], f.clauses[rng.below((uint32_t)i + 1)]);
    return f;
}

}  // namespace

// Parity constraints recovered from their clauses and reduced as a linear system: the answers
// and models agree with brute force, and a system of constraints alone is decided with no
// conflict (a contradiction, or phases that satisfy every constraint).
TEST(Simplify, XorSystemsAgreeWithBruteForce)
{
    const Setting with_rounds = {"xor inprocess", {{"preprocess", 1}, {"inprocess", 1}, {"inprocess-int", 1}}};
    uint64_t xors = 0, facts = 0;
    int sat = 0, pure_without_conflict = 0, pure_count = 0;
    for (int i = 0; i < 3000; i++) {
        Rng rng(0x6a055000 + (uint64_t)i);
        const bool pure = i % 3 == 0;
        const Cnf f = randomXorSystem(rng, pure);
        const Setting& s = i % 2 ? with_rounds : settings()[0];
        Solver S;
        apply(S, s);
        bool satisfiable = false;
        ASSERT_TRUE(solvedRight(S, f, "formula " + std::to_string(i) + " (" + s.name + "):\n" + toDimacs(f), satisfiable));
        sat += satisfiable;
        xors += S.simp_stats.xors;
        facts += S.simp_stats.xor_facts;
        if (pure) {
            pure_count++;
            if (S.conflicts == 0) pure_without_conflict++;
        }
    }
    std::printf("3000 XOR systems, %d satisfiable, %llu constraints found, %llu facts derived\n", sat,
                (unsigned long long)xors, (unsigned long long)facts);
    EXPECT_GT(sat, 300);
    EXPECT_LT(sat, 2700);
    EXPECT_GT(facts, 1000u);
    EXPECT_EQ(pure_without_conflict, pure_count);
}

// Tseitin formulas on graphs of degree 3 with an odd total charge: hopeless for resolution at
// this size, refuted by the elimination before any conflict; -no-simp-gauss leaves them to the
// search.
TEST(Simplify, TseitinFormulasRefutedWithoutSearch)
{
    for (int n : {60, 200, 1000}) {
        Rng rng(31 + (uint64_t)n);
        const Cnf f = testcnf::parityOnGraph(rng, n, true);
        Solver S;
        ASSERT_TRUE(S.setOption("preprocess", 1));
        ASSERT_EQ(solveAsProgram(S, f), l_False) << n;
        EXPECT_EQ(S.conflicts, 0u) << n;
        EXPECT_EQ(S.simp_stats.xors, (uint64_t)n) << n;
    }
    Rng rng(91);
    const Cnf f = testcnf::parityOnGraph(rng, 60, true);
    Solver S;
    ASSERT_TRUE(S.setOption("preprocess", 1));
    ASSERT_TRUE(S.setOption("simp-gauss", 0));
    ASSERT_EQ(solveAsProgram(S, f), l_False);
    EXPECT_GT(S.conflicts, 0u);
    EXPECT_EQ(S.simp_stats.xors, 0u);
}

//-------------------------------------------------------------------------------------------------
// Proofs: every unsatisfiable answer with the techniques on comes with a proof that the
// repository's DRAT and LRAT checkers accept, in the binary and the text form.

namespace {

// Solves f with a proof in the given form; returns the checker's verdict (refutes only for an
// unsatisfiable answer).
prooftest::Verdict solveWithProof(const Cnf& f, const Setting& s, const prooftest::Form& form, lbool& answer,
                                  int* rounds = nullptr, uint64_t* conflicts = nullptr)
{
    // Each test runs in its own process, maybe at the same time as the others: a directory each.
    TempDir dir;
    const std::string path = dir.file("proof");
    Proof proof;
    EXPECT_TRUE(proof.open(path.c_str(), form.lrat, form.binary));
    {
        Solver S;
        apply(S, s);
        S.setProof(&proof);
        answer = solveAsProgram(S, f);
        if (rounds != nullptr) *rounds = S.simp_rounds;
        if (conflicts != nullptr) *conflicts = S.conflicts;
        EXPECT_TRUE(proof.close());
    }
    return prooftest::check(toDimacs(f), readFile(path), form);
}

}  // namespace

namespace {

// At most k of the literals xs true, by a sequential counter: register j of position i holds
// when at least j+1 of xs[0..i] are true. Only the clauses that force the registers up are
// written, so no register is defined by its clauses.
void atMostSequential(Cnf& f, const std::vector<int>& xs, int k)
{
    std::vector<int> prev;
    for (size_t i = 0; i < xs.size(); i++) {
        std::vector<int> cur;
        for (int j = 0; j < k; j++) cur.push_back(++f.vars);
        f.clauses.push_back({-xs[i], cur[0]});
        if (!prev.empty()) {
            for (int j = 0; j < k; j++) f.clauses.push_back({-prev[j], cur[j]});
            for (int j = 1; j < k; j++) f.clauses.push_back({-xs[i], -prev[j - 1], cur[j]});
            f.clauses.push_back({-xs[i], -prev[k - 1]});
        }
        prev = cur;
    }
}

// jobs jobs into slots slots of capacity cap: each job somewhere, each slot at most cap jobs.
// Unsatisfiable exactly when jobs > slots * cap.
Cnf schedule(int jobs, int slots, int cap)
{
    Cnf f;
    f.vars = jobs * slots;
    for (int j = 0; j < jobs; j++) {
        testcnf::Clause row;
        for (int s = 0; s < slots; s++) row.push_back(1 + j * slots + s);
        f.clauses.push_back(row);
    }
    for (int s = 0; s < slots; s++) {
        std::vector<int> column;
        for (int j = 0; j < jobs; j++) column.push_back(1 + j * slots + s);
        atMostSequential(f, column, cap);
    }
    return f;
}

// Small cardinality formulas for brute force (at most 20 variables): one or two counters over
// random literals of 5..9 inputs, random clauses of 2 or 3 of them, sometimes a unit.
Cnf randomCardinalityCnf(Rng& rng)
{
    Cnf f;
    if (rng.below(3) == 0) {
        // A small schedule with a few jobs kept apart.
        const int cap = 1 + (int)rng.below(2);
        const int slots = 2;
        const int jobs = cap == 1 ? 2 + (int)rng.below(4) : 2 + (int)rng.below(2);
        f = schedule(jobs, slots, cap);
        const int apart = (int)rng.below(3);
        for (int a = 0; a < apart; a++) {
            int i = (int)rng.below((uint32_t)jobs), j = (int)rng.below((uint32_t)jobs);
            if (i == j) continue;
            for (int s = 0; s < slots; s++) f.clauses.push_back({-(1 + i * slots + s), -(1 + j * slots + s)});
        }
        return f;
    }
    const int n = 5 + (int)rng.below(5);
    f.vars = n;
    const int counters = rng.below(3) == 0 ? 2 : 1;
    for (int c = 0; c < counters; c++) {
        std::vector<int> xs;
        for (int v = 1; v <= n; v++)
            if (rng.below(4) != 0) xs.push_back(rng.below(4) == 0 ? -v : v);
        if (xs.size() < 2) continue;
        const int room = (20 - f.vars) / (int)xs.size();
        if (room < 1) break;
        const int k = 1 + (int)rng.below((uint32_t)std::min(room, 3));
        atMostSequential(f, xs, k);
    }
    const int extra = n / 2 + (int)rng.below((uint32_t)(2 * n));
    for (int i = 0; i < extra; i++) {
        testcnf::Clause c;
        const int len = 2 + (int)rng.below(2);
        for (int j = 0; j < len; j++) c.push_back((1 + (int)rng.below((uint32_t)n)) * (rng.below(3) == 0 ? -1 : 1));
        f.clauses.push_back(c);
    }
    if (rng.below(4) == 0) f.clauses.push_back({(1 + (int)rng.below((uint32_t)n))});
    return f;
}

int eliminatedBy(const Cnf& f, const std::vector<std::pair<const char*, double> >& options, lbool& answer,
                 uint64_t* conflicts = nullptr)
{
    Solver S;
    for (const auto& o : options) EXPECT_TRUE(S.setOption(o.first, o.second)) << o.first;
    answer = solveAsProgram(S, f);
    if (conflicts != nullptr) *conflicts = S.conflicts;
    return (int)S.simp_stats.eliminated;
}

}  // namespace

TEST(Simplify, CardinalityFormulasAgreeWithBruteForce)
{
    int sat = 0;
    uint64_t removed = 0;
    int rounds = 0;
    const int count = 3000;
    crossCheck(0xca4d0000, count, randomCardinalityCnf, sat, removed, rounds);
    std::printf("%d cardinality formulas, %d satisfiable, %llu variables removed\n", count, sat, (unsigned long long)removed);
    EXPECT_GT(sat, count / 6);
    EXPECT_GT(count - sat, count / 6);
    EXPECT_GT(removed, (uint64_t)count);
}

// -elim-bound-gates withholds the extra resolvents from a formula of counters, whose
// variables no definition covers, and leaves them to a circuit, whose variables are gates.
TEST(Simplify, GrowthForCircuitsOnly)
{
    const std::vector<std::pair<const char*, double> > plain = {{"preprocess", 1}};
    const std::vector<std::pair<const char*, double> > grow = {{"preprocess", 1}, {"elim-bound", 8}};
    const std::vector<std::pair<const char*, double> > gates = {{"preprocess", 1}, {"elim-bound", 8}, {"elim-bound-gates", 1}};
    lbool a0, a1, a2;

    const Cnf sched = schedule(9, 4, 2);  // 9 jobs, room for 8
    const int sched_plain = eliminatedBy(sched, plain, a0);
    const int sched_grow = eliminatedBy(sched, grow, a1);
    const int sched_gates = eliminatedBy(sched, gates, a2);
    EXPECT_EQ(a0, l_False);
    EXPECT_EQ(a1, l_False);
    EXPECT_EQ(a2, l_False);
    EXPECT_LT(sched_plain, sched_grow);
    EXPECT_EQ(sched_gates, sched_plain);  // the old bound, all through

    // On a circuit the option changes nothing: the same eliminations, the same search.
    const Cnf product = testcnf::factoring(1009, 6, 6);  // a prime: no factors
    uint64_t c1 = 0, c2 = 0;
    const int product_plain = eliminatedBy(product, plain, a0);
    const int product_grow = eliminatedBy(product, grow, a1, &c1);
    const int product_gates = eliminatedBy(product, gates, a2, &c2);
    EXPECT_EQ(a0, l_False);
    EXPECT_EQ(a1, l_False);
    EXPECT_EQ(a2, l_False);
    EXPECT_GT(product_grow, product_plain);
    EXPECT_EQ(product_gates, product_grow);
    EXPECT_EQ(c2, c1);
}

TEST(Simplify, ProofsOfCardinalityFormulasCheck)
{
    const Setting* growing[2] = {nullptr, nullptr};
    for (const Setting& s : settings())
        if (std::string(s.name) == "elimination that may grow the formula")
            growing[0] = &s;
        else if (std::string(s.name) == "growth for circuits only")
            growing[1] = &s;
    ASSERT_TRUE(growing[0] != nullptr && growing[1] != nullptr);
    int unsat = 0;
    for (int i = 0; i < 1200; i++) {
        Rng rng(0xca4e0000 + (uint64_t)i);
        const Cnf f = randomCardinalityCnf(rng);
        if (bruteForceSatisfiable(f)) continue;
        const Setting& s = *growing[unsat % 2];
        const prooftest::Form& form = prooftest::kForms[(unsat / 2) % 4];
        unsat++;
        lbool answer;
        prooftest::Verdict v = solveWithProof(f, s, form, answer);
        ASSERT_EQ(answer, l_False);
        ASSERT_TRUE(v.valid && v.refutes) << form.name << ", " << s.name << ": " << v.error << "\n" << toDimacs(f);
    }
    EXPECT_GT(unsat, 200);
}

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

// With a proof the XOR step derives what it reads off (sums of constraints through extension
// variables): the answers agree with brute force, models satisfy the formula, and every proof
// checks in its form, refuting exactly the unsatisfiable systems.
TEST(Simplify, XorSystemsWithProofsAgreeWithBruteForce)
{
    const Setting with_rounds = {"xor inprocess", {{"preprocess", 1}, {"inprocess", 1}, {"inprocess-int", 1}}};
    uint64_t facts = 0;
    int unsat = 0, sat = 0;
    for (int i = 0; i < 800; i++) {
        Rng rng(0x6a0f0000 + (uint64_t)i);
        const Cnf f = randomXorSystem(rng, i % 3 == 0);
        const Setting& s = i % 2 ? with_rounds : settings()[0];
        const prooftest::Form& form = prooftest::kForms[(i / 2) % 4];
        const bool satisfiable = bruteForceSatisfiable(f);
        TempDir dir;
        const std::string path = dir.file("proof");
        Proof proof;
        ASSERT_TRUE(proof.open(path.c_str(), form.lrat, form.binary));
        lbool answer;
        {
            Solver S;
            apply(S, s);
            S.setProof(&proof);
            answer = solveAsProgram(S, f);
            facts += S.simp_stats.xor_facts;
            if (answer == l_True) {
                ASSERT_TRUE(satisfiesAll(f, modelValues(S))) << i;
            }
        }
        ASSERT_TRUE(proof.close());
        ASSERT_EQ(answer, satisfiable ? l_True : l_False) << i << "\n" << toDimacs(f);
        const prooftest::Verdict v = prooftest::check(toDimacs(f), readFile(path), form);
        ASSERT_TRUE(v.valid && v.refutes == !satisfiable) << i << ", " << form.name << ", " << s.name << ": " << v.error << "\n"
                                                         << toDimacs(f);
        (satisfiable ? sat : unsat)++;
    }
    EXPECT_GT(sat, 80);
    EXPECT_GT(unsat, 80);
    EXPECT_GT(facts, 300u);
}

// Tseitin formulas refuted by the elimination with a proof, in every form, before any
// conflict; with an even charge (satisfiable) the proof of what was derived still checks.
TEST(Simplify, TseitinProofsWithoutSearch)
{
    for (int n : {30, 200})
        for (bool odd : {true, false})
            for (int k = 0; k < 4; k++) {
                Rng rng(77 + (uint64_t)n);
                const Cnf f = testcnf::parityOnGraph(rng, n, odd);
                const prooftest::Form& form = prooftest::kForms[k];
                lbool answer;
                uint64_t conflicts = 1;
                prooftest::Verdict v = solveWithProof(f, settings()[0], form, answer, nullptr, &conflicts);
                ASSERT_EQ(answer, odd ? l_False : l_True) << n;
                if (odd) {
                    EXPECT_EQ(conflicts, 0u) << n;
                }
                ASSERT_TRUE(v.valid && v.refutes == odd) << n << ", " << form.name << ": " << v.error;
                if (odd) {
                    EXPECT_LE(v.steps, 2000 * n) << n << ", " << form.name;
                }
            }
}

// Long searches with rounds every few thousand conflicts: learnt clauses of all three tiers,
// reasons and chronological backtracking meet the rounds; the proofs must still check.
TEST(Simplify, LongSearchesWithRoundsDuringTheSearch)
{
    // Without the XOR step, which would refute the parity formula before any search.
    const Setting s = {"inprocess every 300", {{"preprocess", 1}, {"inprocess", 1}, {"inprocess-int", 300}, {"simp-gauss", 0}}};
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
            EXPECT_TRUE(satisfiesAll(c.f, modelValues(S))) << c.name;
            continue;
        }
        prooftest::Verdict v = solveWithProof(c.f, s, form, answer, &rounds);
        ASSERT_EQ(answer, l_False) << c.name;
        ASSERT_TRUE(v.valid && v.refutes) << c.name << ", " << form.name << ": " << v.error;
        EXPECT_GE(rounds, 3) << c.name << " (rounds during the search)";
    }
}

//-------------------------------------------------------------------------------------------------
// Incremental sessions through the C interface with the techniques on: clauses added between
// solves mention removed variables, assumptions name them, variables are frozen and melted.
// Every answer is compared with a fresh solver without simplification, every model checked
// against all clauses and the assumptions, every failed set refuted by a fresh solver (the
// library's checking mode, on in this build, checks the same from inside).

namespace {

int freshAnswer(const std::vector<testcnf::Clause>& clauses, const std::vector<int>& units)
{
    Solver S;
    Cnf f;
    f.clauses = clauses;
    for (int u : units) f.clauses.push_back({u});
    for (const testcnf::Clause& c : f.clauses)
        for (int d : c) f.vars = std::max(f.vars, std::abs(d));
    lbool r = solveAsProgram(S, f);
    return r == l_True ? 10 : r == l_False ? 20 : 0;
}

// The two ways in: the C interface (with its checking mode) and the Solver itself (whose
// counters show that variables were removed and given back).
struct LibrarySide {
    void* s = ipasir_init();
    ~LibrarySide() { ipasir_release(s); }
    bool set(const char* name, double v) { return brivane_set_option(s, name, v) == 1; }
    void add(const testcnf::Clause& c)
    {
        for (int l : c) ipasir_add(s, l);
        ipasir_add(s, 0);
    }
    int solve(const std::vector<int>& assumed)
    {
        for (int a : assumed) ipasir_assume(s, a);
        return ipasir_solve(s);
    }
    bool val(int l) { return ipasir_val(s, l) == l; }
    bool failed(int a) { return ipasir_failed(s, a) != 0; }
    void freeze(int v) { brivane_freeze(s, v); }
    void melt(int v) { brivane_melt(s, v); }
    uint64_t removed() const { return 0; }
    uint64_t restored() const { return 0; }
};

struct SolverSide {
    Solver S;
    vec<Lit> conflict_;
    bool set(const char* name, double v) { return S.setOption(name, v); }
    void vars(int d)
    {
        while (S.nVars() < std::abs(d)) S.newVar();
    }
    void add(const testcnf::Clause& c)
    {
        vec<Lit> ps;
        for (int d : c) vars(d), ps.push(litOf(d));
        S.addClause_(ps);
    }
    int solve(const std::vector<int>& assumed)
    {
        vec<Lit> as;
        for (int a : assumed) vars(a), as.push(litOf(a));
        lbool r = S.okay() ? S.solveLimited(as) : l_False;
        return r == l_True ? 10 : r == l_False ? 20 : 0;
    }
    bool val(int l) { return S.modelValue(litOf(l)) == l_True; }
    bool failed(int a)
    {
        for (int i = 0; i < S.conflict.size(); i++)
            if (S.conflict[i] == ~litOf(a)) return true;
        return false;
    }
    void freeze(int v) { vars(v), S.freezeVar(v - 1); }
    void melt(int v) { S.meltVar(v - 1); }
    uint64_t removed() const { return S.simp_stats.eliminated + S.simp_stats.substituted; }
    uint64_t restored() const { return S.simp_stats.restored; }
};

struct SessionTally {
    int sat = 0, failed_under = 0;
    uint64_t removed = 0, restored = 0;
};

template <class Side>
void runSessions(uint64_t seed, int sessions, SessionTally& t)
{
    for (int session = 0; session < sessions; session++) {
        Rng rng(seed + (uint64_t)session);
        const int vars = 20 + (int)rng.below(30);
        Side side;
        ASSERT_TRUE(side.set("preprocess", 1));
        if (session % 2) {
            ASSERT_TRUE(side.set("inprocess", 1));
            ASSERT_TRUE(side.set("inprocess-int", 20));
        }
        std::vector<testcnf::Clause> clauses;
        std::vector<int> frozen;
        auto addClause = [&](const testcnf::Clause& c) {
            side.add(c);
            clauses.push_back(c);
        };
        // Chains of implications and some random clauses: much to eliminate and substitute.
        Cnf start = testcnf::randomKSat(rng, vars, vars, 3);
        for (const auto& c : start.clauses) addClause(c);
        for (int v = 1; v + 2 <= vars; v += 3) {
            addClause({-v, v + 1});
            addClause({-(v + 1), v + 2});
            if (rng.chance(0.5)) addClause({-(v + 2), v});
        }
        for (int step = 0; step < 12; step++) {
            if (rng.chance(0.3)) {
                int v = 1 + (int)rng.below(vars);
                side.freeze(v);
                frozen.push_back(v);
            }
            if (!frozen.empty() && rng.chance(0.2)) {
                side.melt(frozen.back());
                frozen.pop_back();
            }
            std::vector<int> assumed;
            int na = (int)rng.below(4);
            for (int k = 0; k < na; k++) {
                int v = 1 + (int)rng.below(vars);
                assumed.push_back(rng.chance(0.5) ? v : -v);
            }
            int r = side.solve(assumed);
            const std::string where = "session " + std::to_string(session) + ", solve " + std::to_string(step);
            ASSERT_EQ(r, freshAnswer(clauses, assumed)) << where;
            if (r == 10) {
                t.sat++;
                for (const auto& c : clauses)
                    ASSERT_TRUE(std::any_of(c.begin(), c.end(), [&](int l) { return side.val(l); })) << where;
                for (int a : assumed) ASSERT_TRUE(side.val(a)) << where;
            } else {
                std::vector<int> failed;
                for (int a : assumed)
                    if (side.failed(a)) failed.push_back(a);
                ASSERT_EQ(freshAnswer(clauses, failed), 20) << where << ": the failed set is not refuted";
                if (!assumed.empty()) t.failed_under++;
            }
            // Clauses added between solves, over variables that may have been removed.
            int nc = 1 + (int)rng.below(3);
            for (int k = 0; k < nc; k++) {
                testcnf::Clause c;
                int len = 2 + (int)rng.below(2);
                for (int m = 0; m < len; m++) {
                    int v = 1 + (int)rng.below(vars + 3);
                    c.push_back(rng.chance(0.5) ? v : -v);
                }
                addClause(c);
            }
        }
        t.removed += side.removed();
        t.restored += side.restored();
    }
}

}  // namespace

TEST(Simplify, IncrementalSessionsAgreeWithAFreshSolver)
{
    SessionTally lib, direct;
    runSessions<LibrarySide>(0x1ec0000, 40, lib);
    runSessions<SolverSide>(0x1ed0000, 60, direct);
    std::printf("incremental sessions: %d + %d satisfiable solves, %d + %d failed under assumptions, %llu variables removed, %llu restored\n",
                lib.sat, direct.sat, lib.failed_under, direct.failed_under, (unsigned long long)direct.removed,
                (unsigned long long)direct.restored);
    EXPECT_GT(lib.sat + direct.sat, 200);
    EXPECT_GT(lib.failed_under + direct.failed_under, 40);
    EXPECT_GT(direct.removed, 300u);
    EXPECT_GT(direct.restored, 100u);
}

//-------------------------------------------------------------------------------------------------
// The program on the bundled formulas with both techniques on: the answer of the recorded
// table, the model of the result file checked against the file as written, the designed model
// check silent about unsatisfied clauses, and the proofs of the unsatisfiable ones checked.

TEST(Simplify, ProgramOnBundledFormulas)
{
    const std::string dir = std::string(TEST_DATA_DIR) + "/cnf/";
    TempDir tmp;
    std::istringstream answers(readFile(dir + "answers.txt"));
    std::string name, answer;
    int runs = 0;
    while (answers >> name >> answer) {
        // The long searches (random formulas among them) add time, not paths.
        if (prooftest::longSearch(name) || name.rfind("splr-", 0) == 0) continue;
        const std::string path = dir + name;
        const bool sat = answer == "SAT";
        std::vector<std::string> args = {"-preprocess", "-inprocess", "-inprocess-int=300"};
        const prooftest::Form& form = prooftest::kForms[(runs % 2) ? 2 : 0];
        if (!sat) args.push_back("-proof=" + tmp.file("p")), args.push_back(form.lrat ? "-lrat" : "-no-lrat");
        args.push_back(path);
        args.push_back(tmp.file("result"));
        const RunResult r = runBrivane(args);
        runs++;
        ASSERT_EQ(r.status, sat ? 10 : 20) << name << "\n" << r.out;
        if (r.out.find("Solved by unit propagation") == std::string::npos) {
            EXPECT_NE(r.out.find("c |  Simplified:"), std::string::npos) << name;
        }
        // The frame's rows end at its right border (the designed counts in braces aside).
        for (const std::string& line : splitLines(r.out)) {
            if (line.rfind("c |", 0) == 0 && line.find('{') == std::string::npos) {
                EXPECT_EQ(line.size(), 81u) << name << ": " << line;
            }
        }
        if (sat) {
            EXPECT_EQ(r.out.find("is not satisfied"), std::string::npos) << name;
            EXPECT_NE(r.out.find("c solution checked against the original DIMACS file"), std::string::npos) << name;
            std::vector<std::string> lines = splitLines(readFile(tmp.file("result")));
            ASSERT_GE(lines.size(), 2u) << name;
            std::vector<int> model;
            std::istringstream ms(lines[1]);
            for (int d; ms >> d && d != 0;) model.push_back(d);
            EXPECT_TRUE(modelSatisfies(readCnfClauses(path), model)) << name;
        } else {
            const prooftest::Verdict v = prooftest::check(readFile(path), readFile(tmp.file("p")), form);
            EXPECT_TRUE(v.valid && v.refutes) << name << ", " << form.name << ": " << v.error;
        }
    }
    EXPECT_GT(runs, 50);
}
