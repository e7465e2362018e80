// Target phases only after the warm-up (-target-stable): during the VSIDS warm-up the search is
// the one without target decisions, step for step; after it the target steers the decisions.
// Searches that run past the warm-up keep their known answers (models checked), small ones
// agree with brute force, and DRAT and LRAT proofs of its runs are accepted by the
// repository's checkers.
#include <gtest/gtest.h>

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
using namespace solver_builder;
using testcnf::Cnf;
using testcnf::Rng;

namespace {

using Options = std::vector<std::pair<const char*, double>>;

// Rephasing early and often, so that the target is reset and refilled within short searches.
const Options kStable = {{"target", 1}, {"target-stable", 1}, {"rephase", 1}, {"rephase-int", 20}};
const Options kNoTarget = {{"rephase", 1}, {"rephase-int", 20}};
const Options kTarget = {{"target", 1}, {"rephase", 1}, {"rephase-int", 20}};

struct Counts {
    lbool result;
    uint64_t conflicts, decisions, propagations;
    bool operator==(const Counts& o) const
    {
        return result == o.result && conflicts == o.conflicts && decisions == o.decisions && propagations == o.propagations;
    }
};

Counts run(const Cnf& f, const Options& opts, int64_t conflict_budget = -1, std::vector<testcnf::Value>* model = nullptr)
{
    Solver S;
    for (const auto& o : opts) EXPECT_TRUE(S.setOption(o.first, o.second)) << o.first;
    loadCnf(S, f);
    S.setConflictBudget(conflict_budget);
    const lbool got = S.simplify() ? S.solveLimited(vec<Lit>()) : l_False;
    if (model != nullptr && got == l_True) *model = modelValues(S);
    return {got, S.conflicts, S.decisions, S.propagations};
}

// Random 3-SAT near the threshold that takes more conflicts than the warm-up's 10000.
Cnf pastWarmUp(uint64_t seed)
{
    Rng rng(seed);
    return testcnf::randomKSat(rng, 190, 190 * 426 / 100, 3);
}

}  // namespace

// In the warm-up the option takes the decisions of the search without target phases (the target
// is still tracked, which changes nothing else without the walker); the plain target search
// differs on some of the same formulas, so the comparison can tell the two apart.
TEST(TargetStable, WarmUpSearchIsTheOneWithoutTarget)
{
    int differ = 0, n = 0;
    for (int i = 0; i < 40; i++) {
        Rng rng(0x7a500000 + (uint64_t)i);
        const int vars = 60 + (int)rng.below(60);
        const Cnf f = testcnf::randomKSat(rng, vars, (int)(vars * (4.0 + 0.5 * rng.unit())), 3);
        const Counts stable = run(f, kStable);
        ASSERT_LT(stable.conflicts, 10000u) << "formula " << i << " left the warm-up";
        EXPECT_TRUE(stable == run(f, kNoTarget)) << "formula " << i;
        differ += !(stable == run(f, kTarget));
        n++;
    }
    EXPECT_GT(differ, n / 4);
}

// Past the warm-up the decisions take the target: at the warm-up's end the counts are those of
// the search without target phases, 10000 conflicts later they are not.
TEST(TargetStable, StableSearchDecidesByTarget)
{
    int checked = 0;
    for (uint64_t seed = 0x7a510000; checked < 3; seed++) {
        const Cnf f = pastWarmUp(seed);
        const Counts full = run(f, kNoTarget, 20000);
        if (full.result != l_Undef) continue;  // answered before the stable search had run long
        EXPECT_TRUE(run(f, kStable, 10000) == run(f, kNoTarget, 10000)) << "seed " << seed;
        EXPECT_FALSE(run(f, kStable, 20000) == full) << "seed " << seed;
        checked++;
    }
}

// Answers: small formulas against brute force; formulas past the warm-up with answers known by
// construction (an odd parity, a planted model), every model checked. The larger ones get a
// conflict budget; enough of them must be answered past the warm-up.
TEST(TargetStable, AnswersAgreeAndModelsHold)
{
    const std::vector<Options> settings = {kStable,
                                           {{"extended", 1}, {"target-stable", 1}, {"rephase-int", 5}, {"walk-effort", 3}},
                                           {{"extended", 1}, {"target-stable", 1}, {"modes", 1}, {"modes-int", 5}}};
    // The answer of a run against the expected one (an unanswered run within the budget passes);
    // returns the conflicts of an answered run.
    auto check = [&](const Cnf& f, bool expected, const Options& opts, int64_t budget, const std::string& what) -> uint64_t {
        std::vector<testcnf::Value> model;
        const Counts c = run(f, opts, budget, &model);
        if (c.result == l_Undef && budget >= 0) return 0;
        EXPECT_EQ(c.result == l_True ? "SAT" : c.result == l_False ? "UNSAT" : "UNKNOWN", expected ? "SAT" : "UNSAT") << what;
        if (expected && c.result == l_True) {
            int failed = -1;
            EXPECT_TRUE(testcnf::satisfiesAll(f, model, &failed)) << "clause " << failed + 1 << " not satisfied; " << what;
        }
        return c.conflicts;
    };
    int sat = 0;
    for (int i = 0; i < 600; i++) {
        Rng rng(0x7a520000 + (uint64_t)i);
        const int vars = 14 + (int)rng.below(5);
        const Cnf f = i % 2 ? testcnf::randomSmallCnf(rng) : testcnf::randomKSat(rng, vars, (int)(vars * (3.8 + 0.8 * rng.unit())), 3);
        const bool expected = testcnf::bruteForceSatisfiable(f);
        check(f, expected, settings[i % settings.size()], -1, "formula " + std::to_string(i) + ":\n" + testcnf::toDimacs(f));
        if (HasFailure()) return;
        sat += expected;
    }
    EXPECT_GT(sat, 150);
    EXPECT_LT(sat, 450);

    int past = 0;
    for (int k = 0; k < 6; k++) {
        Rng rng(0x7a530000 + (uint64_t)k);
        const bool parity = k % 2 == 0;
        const Cnf f = parity ? testcnf::parityOnGraph(rng, 38 + 2 * k, true) : testcnf::hiddenSolution3Sat(rng, 240 + 20 * k, (240 + 20 * k) * 425 / 100, 0.5);
        for (size_t s = 0; s < settings.size(); s++) {
            const std::string what = (parity ? "parity " : "hidden 3-SAT ") + std::to_string(k) + " (setting " + std::to_string(s) + ")";
            const uint64_t conflicts = check(f, !parity, settings[s], 60000, what);
            past += conflicts > 10000;
        }
    }
    EXPECT_GE(past, 3);
}

// DRAT and LRAT proofs, text and binary: the bundled unsatisfiable formulas and random 3-SAT
// formulas past the threshold, the last four of 170 variables mostly past the warm-up.
TEST(TargetStable, ProofsAreAccepted)
{
    TempDir dir;
    const std::vector<std::vector<std::string>> options = {{"-target", "-target-stable", "-rephase", "-rephase-int=20"},
                                                           {"-extended", "-target-stable"}};
    prooftest::OptionRuns runs;
    prooftest::addBundledUnsat(runs, options);
    for (int i = 0; i < 16; i++) {
        Rng rng(0x7a540000 + (uint64_t)i);
        const int vars = i < 12 ? 50 + (int)rng.below(30) : 170;
        const std::string path = dir.file("r" + std::to_string(i) + ".cnf");
        writeFile(path, testcnf::toDimacs(testcnf::randomKSat(rng, vars, (int)(vars * (i < 12 ? 5.0 : 4.5)), 3)));
        runs.push_back({path, options[i % options.size()]});
    }
    int refuted = 0;
    prooftest::checkProofRuns(runs, dir, 2, refuted);
    if (HasFatalFailure()) return;
    EXPECT_GT(refuted, 15);
}
