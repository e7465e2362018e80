// The solver library against an independent decider: thousands of small random formulas are
// decided by the solver (as the driver does it: clauses added, simplify, then solveLimited)
// and by trying every assignment; the answers must agree and every model must satisfy the
// clauses as generated. Medium formulas with answers known by construction take the search
// past 20000 conflicts, through restarts, tier reviews, reductions, vivification, garbage
// collection and chronological backtracking.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/Solver.h"
#include "support/brute_force.h"
#include "support/random_cnf.h"

using namespace Ostrel;
using testcnf::bruteForceSatisfiable;
using testcnf::Cnf;
using testcnf::Rng;
using testcnf::satisfiesAll;
using testcnf::toDimacs;
using testcnf::Value;

namespace {

// Counts the collections, so that a test can tell that one happened.
struct CountingSolver : Solver {
    int collections = 0;
    void garbageCollect() override
    {
        collections++;
        Solver::garbageCollect();
    }
};

// Parameter sets the formulas are spread over; each is a setting of the command-line options.
enum Config {
    Defaults,
    AlwaysChrono,
    NoMinimisationNoPhase,
    BasicMinimisationRandomActivity,
    EagerCollection,
    kConfigs
};

const char* configName(int c)
{
    static const char* names[] = {"defaults", "chrono=0 confl-to-chrono=-1", "ccmin-mode=0 phase-saving=0",
                                  "ccmin-mode=1 phase-saving=1 rnd-init", "gc-frac=0.01 rfirst=1"};
    return names[c];
}

void configure(Solver& S, int config, uint64_t seed)
{
    switch (config) {
        case AlwaysChrono:
            S.chrono = 0, S.confl_to_chrono = -1;
            break;
        case NoMinimisationNoPhase:
            S.ccmin_mode = 0, S.phase_saving = 0;
            break;
        case BasicMinimisationRandomActivity:
            S.ccmin_mode = 1, S.phase_saving = 1, S.rnd_init_act = true, S.random_seed = 1 + (double)(seed % 1000003);
            break;
        case EagerCollection:
            S.garbage_frac = 0.01, S.restart_first = 1;
            break;
        default:
            break;
    }
}

struct Outcome {
    lbool answer;
    std::vector<Value> model;  // by variable, when the answer is l_True
};

// Decides f as the program does: variables, clauses, level-0 simplification, then the search.
Outcome solveWithLibrary(Solver& S, const Cnf& f)
{
    for (int v = 0; v < f.vars; v++) S.newVar(true, true);
    vec<Lit> lits;
    for (const testcnf::Clause& c : f.clauses) {
        lits.clear();
        for (int lit : c) lits.push(lit > 0 ? mkLit(lit - 1) : ~mkLit(-lit - 1));
        S.addClause_(lits);  // false means unsatisfiable; the driver also reads on
    }
    Outcome out;
    out.answer = S.simplify() ? S.solveLimited(vec<Lit>()) : l_False;
    if (out.answer == l_True)
        for (int v = 0; v < S.model.size(); v++)
            out.model.push_back(S.model[v] == l_True    ? Value::True
                                : S.model[v] == l_False ? Value::False
                                                        : Value::Undef);
    return out;
}

std::string answerName(lbool b)
{
    return b == l_True ? "SAT" : b == l_False ? "UNSAT" : "UNKNOWN";
}

struct Tally {
    int formulas = 0, sat = 0;
};

// Cross-checks count formulas drawn from the generator seeded per formula, so that a failing
// formula can be regenerated alone from its index.
template <class Generator>
void crossCheck(uint64_t base_seed, int count, Generator generate, Tally& t)
{
    for (int i = 0; i < count; i++) {
        const uint64_t seed = base_seed + (uint64_t)i;
        Rng rng(seed);
        const Cnf f = generate(rng);
        const int config = i % kConfigs;

        const bool expected = bruteForceSatisfiable(f);
        CountingSolver S;
        configure(S, config, seed);
        const Outcome got = solveWithLibrary(S, f);

        t.formulas++;
        t.sat += expected;
        const std::string what = "formula " + std::to_string(i) + " (seed " + std::to_string(seed) + ", " +
                                 configName(config) + "):\n" + toDimacs(f);
        ASSERT_EQ(answerName(got.answer), expected ? "SAT" : "UNSAT") << what;
        if (expected) {
            ASSERT_EQ((int)got.model.size(), f.vars) << what;
            int failed = -1;
            ASSERT_TRUE(satisfiesAll(f, got.model, &failed))
                << "clause " << failed + 1 << " is not satisfied; " << what;
        }
    }
}

}  // namespace

TEST(Differential, SmallRandomFormulasAgreeWithBruteForce)
{
    const int count = 20000;
    Tally t;
    crossCheck(
        0x51a11000, count, [](Rng& rng) { return testcnf::randomSmallCnf(rng); }, t);
    std::printf("cross-checked %d small formulas with the library: %d satisfiable, %d unsatisfiable\n", t.formulas,
                t.sat, t.formulas - t.sat);
    ASSERT_EQ(t.formulas, count);
    // The generator sits around the threshold: both answers must be well represented.
    EXPECT_GT(t.sat, count / 4);
    EXPECT_GT(t.formulas - t.sat, count / 4);
}

// Formulas of 15 to 18 variables at the 3-SAT threshold search deeper (more decision levels,
// more conflicts per formula) while still within reach of enumeration.
TEST(Differential, ThresholdFormulasOfUpTo18VariablesAgreeWithBruteForce)
{
    const int count = 1000;
    Tally t;
    crossCheck(
        0x7e5d0000, count,
        [](Rng& rng) {
            int vars = 15 + (int)rng.below(4);
            return testcnf::randomKSat(rng, vars, (int)(vars * (4.0 + 0.8 * rng.unit())), 3);
        },
        t);
    std::printf("cross-checked %d threshold formulas with the library: %d satisfiable, %d unsatisfiable\n", t.formulas,
                t.sat, t.formulas - t.sat);
    ASSERT_EQ(t.formulas, count);
    EXPECT_GT(t.sat, count / 5);
    EXPECT_GT(t.formulas - t.sat, count / 5);
}

// Degenerate formulas the generator produces only by chance, each checked the same way.
TEST(Differential, DegenerateFormulas)
{
    const std::vector<Cnf> cases = {
        {0, {}},                                          // nothing at all
        {3, {}},                                          // variables but no clause
        {2, {{}}},                                        // one empty clause
        {2, {{1, -2}, {}, {2}}},                          // an empty clause among others
        {1, {{1}, {-1}}},                                 // contradictory units
        {3, {{1, -1}, {2, 2, 2}, {-3, 3}}},               // tautologies and a repeated literal
        {2, {{1, 2}, {1, -2}, {-1, 2}, {-1, -2}}},        // all four binary clauses over two variables
        {4, {{1}, {-1, 2}, {-2, 3}, {-3, 4}, {-4, -1}}},  // a chain of implications back to a contradiction
    };
    for (size_t i = 0; i < cases.size(); i++) {
        const Cnf& f = cases[i];
        CountingSolver S;
        const Outcome got = solveWithLibrary(S, f);
        const bool expected = bruteForceSatisfiable(f);
        ASSERT_EQ(answerName(got.answer), expected ? "SAT" : "UNSAT") << "case " << i << ":\n" << toDimacs(f);
        if (expected) {
            EXPECT_TRUE(satisfiesAll(f, got.model)) << "case " << i;
        }
    }
}

//-------------------------------------------------------------------------------------------------
// Medium formulas: long searches with answers known by construction.

namespace {

struct Medium {
    std::string id;  // test name
    std::string name;
    Cnf formula;
    bool sat;
    int config;
};

std::vector<Medium> mediumFormulas()
{
    std::vector<Medium> all;
    {
        Rng rng(3044);
        all.push_back({"ParityOdd44", "parity on a 44-vertex graph, odd charge", testcnf::parityOnGraph(rng, 44, true),
                       false, Defaults});
    }
    {
        Rng rng(1044);
        all.push_back({"ParityOdd44Chrono", "parity on a 44-vertex graph, odd charge, always chronological",
                       testcnf::parityOnGraph(rng, 44, true), false, AlwaysChrono});
    }
    {
        // Long enough to leave the distance phase (50000 conflicts) and pass conflict 100000.
        Rng rng(421);
        all.push_back({"ParityOdd60", "parity on a 60-vertex graph, odd charge", testcnf::parityOnGraph(rng, 60, true),
                       false, Defaults});
    }
    all.push_back({"Pigeonhole11In10", "pigeonhole 11 into 10", testcnf::pigeonhole(11, 10), false, Defaults});
    {
        Rng rng(242);
        all.push_back({"HiddenXor180", "hidden solution of 180 parity equations", testcnf::hiddenSolutionXor3(rng, 180),
                       true, Defaults});
    }
    {
        Rng rng(200);
        all.push_back({"Hidden3Sat200", "hidden solution of 850 3-clauses over 200 variables",
                       testcnf::hiddenSolution3Sat(rng, 200, 850, 0.618), true, Defaults});
    }
    return all;
}

class MediumFormula : public ::testing::TestWithParam<Medium> {};

void PrintTo(const Medium& m, std::ostream* os)
{
    *os << m.name;
}

}  // namespace

TEST_P(MediumFormula, LongSearchGivesTheKnownAnswer)
{
    const Medium& m = GetParam();
    CountingSolver S;
    configure(S, m.config, 1);
    const Outcome got = solveWithLibrary(S, m.formula);

    std::printf("%s: %s after %llu conflicts, %llu restarts, %d collections\n", m.name.c_str(),
                answerName(got.answer).c_str(), (unsigned long long)S.conflicts, (unsigned long long)S.starts,
                S.collections);
    ASSERT_EQ(answerName(got.answer), m.sat ? "SAT" : "UNSAT");
    EXPECT_GT(S.conflicts, 20000u) << "the formula no longer drives a long search";
    EXPECT_GT(S.collections, 0) << "no garbage collection ran";
    if (m.sat) {
        ASSERT_EQ((int)got.model.size(), m.formula.vars);
        int failed = -1;
        EXPECT_TRUE(satisfiesAll(m.formula, got.model, &failed)) << "clause " << failed + 1 << " is not satisfied";
    } else {
        EXPECT_FALSE(S.okay());
    }
}

INSTANTIATE_TEST_SUITE_P(KnownAnswers, MediumFormula, ::testing::ValuesIn(mediumFormulas()),
                         [](const ::testing::TestParamInfo<Medium>& info) { return info.param.id; });
