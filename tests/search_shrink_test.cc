// Learnt clause shrinking (-shrink, -shrink-props) in whole searches:
// answers against brute force and known answers, every model checked against the clauses as
// generated, and DRAT and LRAT proofs of runs with the options accepted by the repository's
// checkers. The analysis steps themselves are checked on hand-built graphs in
// solver_analyze_test.cc.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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
using testcnf::Cnf;
using testcnf::Rng;

namespace {

struct Setting {
    const char* name;
    std::vector<std::pair<const char*, double>> options;
};

const std::vector<Setting> kSettings = {
    {"shrink", {{"shrink", 1}}},
    // Every backjump chronological: lower-level literals stand above later levels' decisions.
    {"shrink chrono=1", {{"shrink", 1}, {"chrono", 1}, {"confl-to-chrono", 0}}},
    {"shrink ccmin-mode=0", {{"shrink", 1}, {"ccmin-mode", 0}}},
    {"extended shrink", {{"extended", 1}, {"shrink", 1}, {"rephase-int", 50}}},
    // A bound near the propagations per decision of these small formulas (5 to 7): some of their
    // conflicts shrink, others do not.
    {"shrink shrink-props=6", {{"shrink", 1}, {"shrink-props", 6}}},
    {"extended shrink shrink-props=6", {{"extended", 1}, {"shrink", 1}, {"shrink-props", 6}, {"rephase-int", 50}}},
};

struct Tally {
    int formulas = 0, sat = 0;
    uint64_t shrunk = 0;
};

// Decides f under the setting and compares with the expected answer; a model is checked
// against the clauses as generated.
void decide(const Cnf& f, bool expected, const Setting& s, const std::string& what, Tally& t)
{
    Solver S;
    for (const auto& o : s.options) ASSERT_TRUE(S.setOption(o.first, o.second)) << o.first;
    loadCnf(S, f);
    const lbool got = S.simplify() ? S.solveLimited(vec<Lit>()) : l_False;
    const std::string where = what + " (" + s.name + ")";
    ASSERT_EQ(got == l_True ? "SAT" : got == l_False ? "UNSAT" : "UNKNOWN", expected ? "SAT" : "UNSAT") << where;
    if (expected) {
        int failed = -1;
        ASSERT_TRUE(testcnf::satisfiesAll(f, modelValues(S), &failed)) << "clause " << failed + 1 << " not satisfied; " << where;
    }
    t.formulas++;
    t.sat += expected;
    t.shrunk += S.shrunk_literals;
}

}  // namespace

TEST(Shrink, RandomFormulasAgreeWithBruteForce)
{
    Tally t;
    for (int i = 0; i < 3000; i++) {
        Rng rng(0x5a100000 + (uint64_t)i);
        Cnf f;
        if (i % 3 == 0)
            f = testcnf::randomSmallCnf(rng);
        else {
            const int vars = 14 + (int)rng.below(5);
            f = i % 3 == 1 ? testcnf::randomKSat(rng, vars, (int)(vars * (3.9 + 0.7 * rng.unit())), 3)
                           : testcnf::randomKSat(rng, vars, (int)(vars * (18 + 6 * rng.unit())), 5);
        }
        decide(f, testcnf::bruteForceSatisfiable(f), kSettings[i % kSettings.size()],
               "formula " + std::to_string(i) + ":\n" + testcnf::toDimacs(f), t);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(t.sat, t.formulas / 4);
    EXPECT_GT(t.formulas - t.sat, t.formulas / 4);
    // Shrinking did replace literals in these searches.
    EXPECT_GT(t.shrunk, 100u);
}

// Formulas with structure and a known answer, each under every setting: factoring a prime
// (unsatisfiable) and a semiprime (satisfiable), pigeonhole, parity on a graph (both answers),
// a hidden-solution 3-SAT formula.
TEST(Shrink, StructuredFormulasKeepTheirAnswers)
{
    struct Known {
        std::string name;
        Cnf f;
        bool sat;
    };
    std::vector<Known> known;
    known.push_back({"factoring 65521 (prime)", testcnf::factoring(65521, 8, 8), false});
    known.push_back({"factoring 1022117 (1009*1013)", testcnf::factoring(1022117, 10, 10), true});
    known.push_back({"factoring 251*241", testcnf::factoring(251 * 241, 8, 8), true});
    known.push_back({"pigeonhole 7 into 6", testcnf::pigeonhole(7, 6), false});
    for (int k = 0; k < 4; k++) {
        Rng rng(0x5a200000 + (uint64_t)k);
        const bool odd = k % 2 == 0;
        known.push_back({"parity " + std::to_string(k), testcnf::parityOnGraph(rng, 16 + 2 * k, odd), !odd});
        known.push_back({"hidden 3-SAT " + std::to_string(k), testcnf::hiddenSolution3Sat(rng, 150, 640, 0.6), true});
    }
    Tally t;
    for (const Known& k : known)
        for (const Setting& s : kSettings) {
            decide(k.f, k.sat, s, k.name, t);
            if (HasFatalFailure()) return;
        }
    EXPECT_GT(t.shrunk, 1000u);
}

// Proofs of runs with the options, in every form (DRAT and LRAT, text and binary), accepted by
// the repository's checkers: the bundled unsatisfiable formulas and random 3-SAT formulas
// past the threshold. The statistics show that shrinking did take place in these runs, so the
// LRAT hints of shrunk clauses were checked.
TEST(Shrink, ProofsAreAccepted)
{
    TempDir dir;
    const std::vector<std::vector<std::string>> options = {
        {"-shrink"}, {"-extended", "-shrink"}, {"-shrink", "-chrono=1", "-confl-to-chrono=0"}, {"-shrink", "-shrink-props=15"},
        {"-extended", "-shrink", "-shrink-props=15"}};
    prooftest::OptionRuns runs;
    prooftest::addBundledUnsat(runs, options);
    for (int i = 0; i < 32; i++) {
        Rng rng(0x5a300000 + (uint64_t)i);
        const int vars = 50 + (int)rng.below(30);
        const std::string path = dir.file("r" + std::to_string(i) + ".cnf");
        writeFile(path, testcnf::toDimacs(testcnf::randomKSat(rng, vars, (int)(vars * 5.0), 3)));
        runs.push_back({path, options[i % options.size()]});
    }
    int refuted = 0;
    uint64_t shrunk = 0;
    prooftest::checkProofRuns(runs, dir, 4, refuted, [&](const RunResult& r, const std::string& path) {
        const size_t at = r.out.find("c shrunk literals       : ");
        if (at != std::string::npos) shrunk += std::stoull(r.out.substr(at + 26));
    });
    if (HasFatalFailure()) return;
    EXPECT_GT(refuted, 30);
    EXPECT_GT(shrunk, 1000u);
}

// Off, the statistics have no shrinking line; on, the search learns shorter clauses on a
// formula whose conflicts share levels (the pigeonhole formula).
TEST(Shrink, StatisticsLineOnlyWhenShrinking)
{
    TempDir dir;
    const std::string path = dir.file("php.cnf");
    writeFile(path, testcnf::toDimacs(testcnf::pigeonhole(8, 7)));
    const RunResult off = runBrivane({path});
    const RunResult on = runBrivane({"-shrink", path});
    EXPECT_EQ(off.status, 20);
    EXPECT_EQ(on.status, 20);
    EXPECT_EQ(off.out.find("c shrunk literals"), std::string::npos) << off.out;
    EXPECT_NE(on.out.find("c shrunk literals"), std::string::npos) << on.out;
}

// -shrink-props: with a bound no search reaches, nothing is shrunk and the search is the one
// without -shrink, conflict for conflict.
TEST(Shrink, PropagationsPerDecisionBoundGatesShrinking)
{
    TempDir dir;
    const std::string path = dir.file("php.cnf");
    writeFile(path, testcnf::toDimacs(testcnf::pigeonhole(8, 7)));
    const auto conflicts = [](const RunResult& r) {
        const size_t at = r.out.find("c conflicts             : {");
        return at == std::string::npos ? std::string() : r.out.substr(at, r.out.find('}', at) - at);
    };
    const RunResult off = runBrivane({path});
    const RunResult on = runBrivane({"-shrink", path});
    const RunResult never = runBrivane({"-shrink", "-shrink-props=1000000", path});
    EXPECT_EQ(never.status, 20);
    EXPECT_EQ(never.out.find("c shrunk literals"), std::string::npos) << never.out;
    EXPECT_FALSE(conflicts(off).empty());
    EXPECT_EQ(conflicts(never), conflicts(off));
    EXPECT_NE(conflicts(on), conflicts(off));
}
