// The phase extensions (target phases, rephasing, the walker and -extended) against independent
// deciders. Small random formulas are decided with each extension on and compared with brute
// force, every model checked against the clauses as generated; the first rephase comes after one
// conflict and the walker gets a large effort, so that even short searches rephase and walk. The
// walker must find models by itself, keep level-0 values and assumptions, and leave proofs valid.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/Solver.h"
#include "core/brivane.h"
#include "core/ipasir.h"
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
using testcnf::Value;

namespace {

struct Setting {
    const char* name;
    std::vector<std::pair<const char*, double>> options;
};

const std::vector<Setting> kSettings = {
    {"target", {{"target", 1}}},
    {"rephase", {{"rephase", 1}, {"rephase-int", 1}}},
    {"walk", {{"walk", 1}, {"rephase-int", 1}, {"walk-effort", 10}}},
    {"extended", {{"extended", 1}, {"rephase-int", 1}, {"walk-effort", 10}}},
    {"extended chrono=0 phase-saving=1",
     {{"extended", 1}, {"rephase-int", 2}, {"walk-effort", 3}, {"chrono", 0}, {"confl-to-chrono", -1}, {"phase-saving", 1}}},
    {"extended core-glue=1 vivify-effort=0.01 tier2-keep=20 local-reduce-int=30",
     {{"extended", 1}, {"rephase-int", 1}, {"core-glue", 1}, {"vivify-effort", 0.01}, {"tier2-keep", 20}, {"local-reduce-int", 30}}},
    {"modes modes-int=1", {{"modes", 1}, {"modes-int", 1}}},
    {"extended modes modes-int=2", {{"extended", 1}, {"modes", 1}, {"modes-int", 2}, {"rephase-int", 1}, {"walk-effort", 10}}},
};

void configure(Solver& S, const Setting& s)
{
    for (const auto& o : s.options) ASSERT_TRUE(S.setOption(o.first, o.second)) << o.first;
}

struct Tally {
    int formulas = 0, sat = 0, rephases = 0, walks = 0, walk_models = 0;
};

// Decides count formulas of the generator, each under the setting of its index, as the program
// does (clauses, simplify, solve); the answers against brute force, every model checked.
template <class Generator>
void crossCheck(uint64_t base_seed, int count, Generator generate, Tally& t)
{
    for (int i = 0; i < count; i++) {
        const uint64_t seed = base_seed + (uint64_t)i;
        Rng rng(seed);
        const Cnf f = generate(rng);
        const Setting& setting = kSettings[i % kSettings.size()];
        const bool expected = bruteForceSatisfiable(f);

        Solver S;
        configure(S, setting);
        loadCnf(S, f);
        const lbool got = S.simplify() ? S.solveLimited(vec<Lit>()) : l_False;
        const std::string what = "formula " + std::to_string(i) + " (seed " + std::to_string(seed) + ", " + setting.name +
                                 "):\n" + toDimacs(f);
        ASSERT_EQ(got == l_True ? "SAT" : got == l_False ? "UNSAT" : "UNKNOWN", expected ? "SAT" : "UNSAT") << what;
        if (expected) {
            const std::vector<Value> m = modelValues(S);
            ASSERT_EQ((int)m.size(), f.vars) << what;
            int failed = -1;
            ASSERT_TRUE(satisfiesAll(f, m, &failed)) << "clause " << failed + 1 << " is not satisfied; " << what;
        }
        t.formulas++;
        t.sat += expected;
        t.rephases += (int)S.rephases;
        t.walks += (int)S.walks;
        t.walk_models += (int)S.walk_models;
    }
}

}  // namespace

TEST(Extensions, RandomFormulasAgreeWithBruteForce)
{
    Tally t;
    crossCheck(0xe0700000, 5000, [](Rng& rng) { return testcnf::randomSmallCnf(rng); }, t);
    crossCheck(
        0xe0710000, 600,
        [](Rng& rng) {
            int vars = 15 + (int)rng.below(4);
            return testcnf::randomKSat(rng, vars, (int)(vars * (3.8 + 0.8 * rng.unit())), 3);
        },
        t);
    crossCheck(
        0xe0720000, 200,
        [](Rng& rng) {
            int vars = 14 + (int)rng.below(4);
            return testcnf::randomKSat(rng, vars, (int)(vars * (18 + 6 * rng.unit())), 5);
        },
        t);
    std::printf("%d formulas (%d satisfiable): %d rephases, %d walks, %d models found by walking\n", t.formulas, t.sat,
                t.rephases, t.walks, t.walk_models);
    EXPECT_GT(t.sat, t.formulas / 4);
    EXPECT_GT(t.formulas - t.sat, t.formulas / 4);
    // The schedule and the walker did run, and the walker's models went through the search.
    EXPECT_GT(t.rephases, 1000);
    EXPECT_GT(t.walks, 300);
    EXPECT_GT(t.walk_models, 20);
}

// A formula the default search needs about 360000 conflicts for: the walker, started after the
// first conflict, satisfies it, and the search takes that model without another conflict. The
// level-0 units (and what they imply) keep their values.
TEST(Extensions, WalkerFindsTheModelOfARandomFormula)
{
    Rng rng(0x3a1c);
    std::vector<bool> hidden;
    Cnf f = testcnf::hiddenSolution3Sat(rng, 400, 1640, 0.6, &hidden);
    for (int v = 1; v <= 8; v++) f.clauses.push_back({hidden[v - 1] ? v : -v});

    Solver S;
    ASSERT_TRUE(S.setOption("walk", 1));
    ASSERT_TRUE(S.setOption("rephase-int", 1));
    ASSERT_TRUE(S.setOption("walk-effort", 10));
    loadCnf(S, f);
    ASSERT_TRUE(S.simplify());
    ASSERT_EQ(S.solveLimited(vec<Lit>()), l_True);
    EXPECT_EQ(S.walk_models, 1u);
    EXPECT_LT(S.conflicts, 300u) << "the model came from the search, not from the walker";
    int failed = -1;
    EXPECT_TRUE(satisfiesAll(f, modelValues(S), &failed)) << "clause " << failed + 1;

}

// Solvers that share a walk slot walk a large formula one at a time: while another holds the
// slot, a walk is skipped (the search still answers), and a walk that ran gives the slot back.
// Here every formula counts as large.
TEST(Extensions, WalkSlotLetsOneSolverWalkAtATime)
{
    Rng rng(0x3a1c);
    std::vector<bool> hidden;
    const Cnf f = testcnf::hiddenSolution3Sat(rng, 400, 1640, 0.6, &hidden);
    for (int held : {1, 0}) {
        SCOPED_TRACE(held ? "slot held by another solver" : "slot free");
        std::atomic<int> slot(held);
        Solver S;
        ASSERT_TRUE(S.setOption("walk", 1));
        ASSERT_TRUE(S.setOption("rephase-int", 1));
        ASSERT_TRUE(S.setOption("walk-effort", 10));
        S.setWalkSlot(&slot, 0);
        loadCnf(S, f);
        ASSERT_TRUE(S.simplify());
        ASSERT_EQ(S.solveLimited(vec<Lit>()), l_True);
        EXPECT_EQ(S.walks > 0, held == 0);
        EXPECT_EQ(S.walk_models, held ? 0u : 1u);
        EXPECT_EQ(slot.load(), held);
        int failed = -1;
        EXPECT_TRUE(satisfiesAll(f, modelValues(S), &failed)) << "clause " << failed + 1;
    }
}

// Under assumptions the walker keeps the assumed values: models hold the assumptions, and a
// refutation's failed set is a subset of them that brute force confirms.
TEST(Extensions, AssumptionsAgreeWithBruteForce)
{
    int sat = 0, unsat = 0, walk_models = 0;
    for (int i = 0; i < 300; i++) {
        Rng rng(0xa55e0000 + (uint64_t)i);
        const int vars = 14 + (int)rng.below(6);
        Cnf f = testcnf::randomKSat(rng, vars, (int)(vars * (3.0 + rng.unit())), 3);
        Solver S;
        configure(S, kSettings[3 + i % 2]);
        loadCnf(S, f);
        if (!S.simplify()) continue;
        for (int round = 0; round < 4; round++) {
            vec<Lit> assumps;
            std::vector<int> assumed;
            const int n = 1 + (int)rng.below(5);
            for (int k = 0; k < n; k++) {
                int d = (int)rng.below(vars) + 1;
                if (rng.chance(0.5)) d = -d;
                assumps.push(solver_builder::L(d));
                assumed.push_back(d);
            }
            Cnf g = f;
            for (int d : assumed) g.clauses.push_back({d});
            const bool expected = bruteForceSatisfiable(g);
            const lbool got = S.solveLimited(assumps);
            const std::string what = "formula " + std::to_string(i) + " round " + std::to_string(round) + ":\n" + toDimacs(g);
            ASSERT_EQ(got == l_True, expected) << what;
            ASSERT_NE(got, l_Undef) << what;
            if (got == l_True) {
                sat++;
                int failed = -1;
                ASSERT_TRUE(satisfiesAll(g, modelValues(S), &failed)) << "clause " << failed + 1 << "; " << what;
            } else {
                unsat++;
                Cnf h = f;
                for (int k = 0; k < S.conflict.size(); k++) {
                    Lit p = ~S.conflict[k];
                    int d = sign(p) ? -(var(p) + 1) : var(p) + 1;
                    ASSERT_NE(std::find(assumed.begin(), assumed.end(), d), assumed.end()) << d << "; " << what;
                    h.clauses.push_back({d});
                }
                ASSERT_FALSE(bruteForceSatisfiable(h)) << "the failed set does not refute; " << what;
            }
        }
        walk_models += (int)S.walk_models;
    }
    std::printf("%d satisfiable and %d unsatisfiable solves under assumptions, %d models found by walking\n", sat, unsat,
                walk_models);
    EXPECT_GT(sat, 100);
    EXPECT_GT(unsat, 100);
    EXPECT_GT(walk_models, 10);
}

// The same through the C interface with its checking mode on: -extended set by name, clauses
// added between solves.
TEST(Extensions, LibraryWithAssumptionsUnderExtended)
{
    int sat = 0, unsat = 0;
    for (int i = 0; i < 100; i++) {
        Rng rng(0xc0de0000 + (uint64_t)i);
        const int vars = 16 + (int)rng.below(5);
        Cnf f = testcnf::randomKSat(rng, vars, (int)(vars * 3.9), 3);
        void* s = ipasir_init();
        ASSERT_EQ(brivane_set_option(s, "check", 1), 1);
        ASSERT_EQ(brivane_set_option(s, "extended", 1), 1);
        ASSERT_EQ(brivane_set_option(s, "rephase-int", 1), 1);
        ASSERT_EQ(brivane_set_option(s, "walk-effort", 10), 1);
        double v = 0;
        ASSERT_EQ(brivane_get_option(s, "walk", &v), 1);
        ASSERT_EQ(v, 1);
        size_t added = 0;
        for (int round = 0; round < 5; round++) {
            // A few more clauses each round.
            const size_t upto = f.clauses.size() * (round + 1) / 5;
            for (; added < upto; added++) {
                for (int d : f.clauses[added]) ipasir_add(s, d);
                ipasir_add(s, 0);
            }
            Cnf g{vars, std::vector<testcnf::Clause>(f.clauses.begin(), f.clauses.begin() + (long)added)};
            std::vector<int> assumed;
            for (int k = 0; k < 1 + (int)rng.below(4); k++) {
                int d = (int)rng.below(vars) + 1;
                if (rng.chance(0.5)) d = -d;
                ipasir_assume(s, d);
                assumed.push_back(d);
                g.clauses.push_back({d});
            }
            const int r = ipasir_solve(s);
            ASSERT_EQ(r == 10, bruteForceSatisfiable(g)) << toDimacs(g);
            ASSERT_TRUE(r == 10 || r == 20);
            if (r == 10) {
                sat++;
                for (int d : assumed) ASSERT_EQ(ipasir_val(s, d), d);
            } else
                unsat++;
        }
        ipasir_release(s);
    }
    std::printf("%d satisfiable and %d unsatisfiable solves through the library\n", sat, unsat);
    EXPECT_GT(sat, 200);
    EXPECT_GT(unsat, 50);
}

// -extended turns on its list; what is set explicitly stays as set, by name or on the command
// line, and turning -extended off again restores the defaults of what it set.
TEST(Extensions, ExtendedSetsItsListButExplicitOptionsWin)
{
    Solver S;
    double v = -1;
    ASSERT_TRUE(S.setOption("target", 0));
    ASSERT_TRUE(S.setOption("extended", 1));
    EXPECT_FALSE(S.target_phases);
    EXPECT_TRUE(S.rephasing);
    EXPECT_TRUE(S.walking);
    ASSERT_TRUE(S.getOption("extended", v));
    EXPECT_EQ(v, 1);
    ASSERT_TRUE(S.setOption("extended", 0));
    EXPECT_FALSE(S.rephasing);
    EXPECT_FALSE(S.walking);
    EXPECT_FALSE(S.setOption("walk-effort", -1));
    EXPECT_FALSE(S.setOption("rephase-int", 0));

    // On the command line: the statistics name the walks.
    TempDir dir;
    Rng rng(77);
    const std::string cnf = dir.file("f.cnf");
    writeFile(cnf, toDimacs(testcnf::randomKSat(rng, 120, 512, 3)));
    RunResult on = runBrivane({"-extended", "-rephase-int=1", cnf});
    RunResult no_walk = runBrivane({"-extended", "-rephase-int=1", "-no-walk", cnf});
    RunResult off = runBrivane({"-rephase-int=1", cnf});
    for (const RunResult* r : {&on, &no_walk, &off}) ASSERT_TRUE(r->status == 10 || r->status == 20) << r->out;
    EXPECT_NE(on.out.find("c rephases"), std::string::npos) << on.out;
    EXPECT_EQ(on.out.find("(walks 0,"), std::string::npos) << on.out;
    EXPECT_NE(no_walk.out.find("(walks 0,"), std::string::npos) << no_walk.out;
    EXPECT_EQ(off.out.find("c rephases"), std::string::npos) << off.out;
}

// The program with the extensions on every bundled formula: the recorded answer, and the model
// of the result file against the formula as written.
TEST(Extensions, BundledFormulasKeepTheirAnswers)
{
    TempDir dir;
    int n = 0;
    for (const auto& [name, answer] : prooftest::bundledAnswers()) {
        const std::string path = std::string(TEST_DATA_DIR) + "/cnf/" + name;
        const std::vector<std::string> opts =
            n % 2 == 0 ? std::vector<std::string>{"-extended"}
                       : std::vector<std::string>{"-extended", "-rephase-int=10", "-walk-effort=2", "-vivify-effort=0.01"};
        n++;
        std::vector<std::string> args = opts;
        args.push_back(path);
        args.push_back(dir.file("res"));
        const RunResult r = runBrivane(args);
        ASSERT_EQ(r.status, answer == "SAT" ? 10 : 20) << name << "\n" << r.out;
        const std::string res = readFile(dir.file("res"));
        if (answer == "UNSAT") {
            EXPECT_EQ(res, "UNSAT\n") << name;
            continue;
        }
        ASSERT_EQ(res.substr(0, 4), "SAT\n") << name;
        EXPECT_TRUE(modelSatisfies(readCnfClauses(path), resultModel(res))) << name;
        EXPECT_EQ(r.out.find("is not satisfied"), std::string::npos) << name;
    }
    EXPECT_GT(n, 50);
}

// Proofs of -extended runs, in every form, accepted by the repository's checkers: the bundled
// unsatisfiable formulas and small random ones with an early and frequent schedule.
TEST(Extensions, ProofsAreAccepted)
{
    TempDir dir;
    std::vector<std::pair<std::string, std::vector<std::string>>> runs;
    for (const std::string& name : prooftest::bundledUnsat())
        if (!prooftest::longSearch(name)) {
            runs.push_back({std::string(TEST_DATA_DIR) + "/cnf/" + name, {"-extended"}});
            runs.push_back({std::string(TEST_DATA_DIR) + "/cnf/" + name,
                            {"-extended", "-vivify-effort=0.01", "-core-glue=1", "-tier2-keep=50", "-local-reduce-int=100"}});
            runs.push_back({std::string(TEST_DATA_DIR) + "/cnf/" + name, {"-extended", "-modes", "-modes-int=50"}});
        }
    int written = 0;
    for (int i = 0; written < 40; i++) {
        Rng rng(0x9f00 + (uint64_t)i);
        const int vars = 40 + (int)rng.below(20);
        Cnf f = testcnf::randomKSat(rng, vars, (int)(vars * 5.2), 3);
        const std::string path = dir.file("r" + std::to_string(i) + ".cnf");
        writeFile(path, toDimacs(f));
        runs.push_back({path, {"-extended", "-rephase-int=1", "-walk-effort=10"}});
        written++;
    }
    int refuted = 0;
    prooftest::checkProofRuns(runs, dir, 1, refuted);
    if (HasFatalFailure()) return;
    EXPECT_GT(refuted, 30);
}
