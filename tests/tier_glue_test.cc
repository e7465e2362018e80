// Tier glue limits from the glue of the clauses analysis uses (-tier-glue): the limits computed
// from a histogram of uses, the clauses an update moves between the tiers, whole searches that
// update the limits at every chance against brute force and known answers (models checked), and
// DRAT and LRAT proofs of such runs accepted by the repository's checkers.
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

TEST(TierGlue, LimitsFromHistogram)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, uint64_t>> uses;  // glue, uses
        double core_share, tier2_share;
        int core, tier2;  // expected; -1: no uses, the limits stay 3 and 6
        int core_max = 6;
    };
    const Case cases[] = {
        {"no uses", {}, 0.5, 0.9, -1, -1},
        {"spread over 1-4", {{1, 50}, {2, 30}, {3, 10}, {4, 10}}, 0.5, 0.9, 1, 3},
        {"a share just reached counts", {{1, 1}, {2, 1}}, 0.5, 1.0, 1, 2},
        {"a share just missed goes on", {{1, 49}, {2, 51}}, 0.5, 0.9, 2, 3},
        {"all of glue 2: tier 2 one above the core", {{2, 100}}, 0.5, 0.9, 2, 3},
        {"glue 0 only: core at least 1", {{0, 7}}, 0.5, 0.9, 1, 2},
        {"high glues: both at their upper bounds", {{20, 5}, {40, 5}}, 0.5, 0.9, 6, 12},
        {"tier 2 within its bound", {{3, 10}, {9, 80}, {30, 10}}, 0.05, 0.9, 3, 9},
        {"a glue far above the tier-2 bound", {{2, 10}, {63, 90}}, 0.05, 0.5, 2, 12},
        {"share 0: the lowest limits", {{4, 10}, {8, 10}}, 0.0, 0.0, 1, 2},
        {"share 1: the highest glue used", {{1, 10}, {5, 1}}, 1.0, 1.0, 5, 6},
        {"core share above the tier-2 share", {{1, 10}, {2, 10}, {4, 10}}, 0.9, 0.2, 4, 5},
        {"capped at 3: the fixed limits at most", {{4, 10}, {8, 10}}, 0.5, 0.9, 3, 6, 3},
        {"capped at 3, below the cap", {{1, 60}, {2, 30}, {9, 10}}, 0.5, 0.9, 1, 2, 3},
        {"capped at 1: tier 2 at 2", {{5, 10}}, 0.5, 0.9, 1, 2, 1},
    };
    for (const Case& k : cases) {
        uint64_t uses[Solver::kGlueUseBins] = {};
        for (const auto& u : k.uses) uses[u.first] += u.second;
        int core = 3, tier2 = 6;
        const bool counted = Solver::tierLimitsFromUses(uses, Solver::kGlueUseBins, k.core_share, k.tier2_share, k.core_max, core,
                                                         tier2);
        EXPECT_EQ(counted, k.core >= 0) << k.name;
        EXPECT_EQ(core, k.core >= 0 ? k.core : 3) << k.name;
        EXPECT_EQ(tier2, k.tier2 >= 0 ? k.tier2 : 6) << k.name;
    }
}

// An update moves the clauses above falling limits down to the tier their glue earns: a core
// clause above the new core limit to tier 2 (stamped as just used), one above the new tier-2
// limit on to the local tier (activity reset and bumped), unless it is a reason; rising limits
// move nothing.
TEST(TierGlue, UpdateMovesClausesAboveTheLimits)
{
    struct Case {
        const char* name;
        int glue;
        unsigned mark;
        bool locked;
        std::pair<int, uint64_t> uses;  // glue and count of the histogram
        unsigned after;
    };
    const Case cases[] = {
        {"core clause within the new core limit", 2, CORE, false, {2, 100}, CORE},
        {"core clause above the new core limit", 3, CORE, false, {2, 100}, TIER2},
        {"core clause above both new limits", 5, CORE, false, {1, 100}, LOCAL},
        {"tier-2 clause within the new tier-2 limit", 3, TIER2, false, {2, 100}, TIER2},
        {"tier-2 clause above the new tier-2 limit", 4, TIER2, false, {2, 100}, LOCAL},
        {"locked tier-2 clause stays", 4, TIER2, true, {2, 100}, TIER2},
        {"rising limits leave the core", 3, CORE, false, {8, 100}, CORE},
        {"rising limits leave tier 2", 5, TIER2, false, {8, 100}, TIER2},
        {"a local clause stays local", 2, LOCAL, false, {2, 100}, LOCAL},
    };
    for (const Case& k : cases) {
        Solver S;
        ensureVars(S, 4);
        vec<Lit> ps;
        for (int i = 0; i < 4; i++) ps.push(mkLit(i));
        CRef cr = S.ca.alloc(ps, true);
        Clause& c = S.ca[cr];
        c.mark(k.mark);
        c.set_lbd(k.glue);
        c.touched() = 5;
        c.activity() = 7.0f;
        S.attachClause(cr);
        if (k.locked) S.uncheckedEnqueue(c[0], 0, cr);
        vec<CRef>& list = k.mark == CORE ? S.learnts_core : k.mark == TIER2 ? S.learnts_tier2 : S.learnts_local;
        list.push(cr);
        S.tier_glue = true;
        S.conflicts = 12345;
        S.cla_inc = 2.5;
        S.glue_uses[k.uses.first] = k.uses.second;

        S.updateTierLimits();
        EXPECT_EQ(S.next_tier_limits, 12345u + 5000u) << k.name;
        EXPECT_EQ(S.glue_uses[k.uses.first], k.uses.second / 2) << k.name;
        EXPECT_EQ(c.mark(), k.after) << k.name;
        // Listed once, in the list of its tier.
        EXPECT_EQ(S.learnts_core.size() + S.learnts_tier2.size() + S.learnts_local.size(), 1) << k.name;
        const vec<CRef>& now = k.after == CORE ? S.learnts_core : k.after == TIER2 ? S.learnts_tier2 : S.learnts_local;
        ASSERT_EQ(now.size(), 1) << k.name;
        EXPECT_EQ(now[0], cr) << k.name;
        if (k.mark == CORE && k.after != CORE)
            EXPECT_EQ(c.touched(), 12345u) << k.name;
        else
            EXPECT_EQ(c.touched(), 5u) << k.name;
        if (k.mark != LOCAL && k.after == LOCAL)
            EXPECT_FLOAT_EQ(c.activity(), 2.5f) << k.name;
        else
            EXPECT_EQ(c.activity(), 7.0f) << k.name;
        EXPECT_EQ(c.lbd(), k.glue) << k.name;
        EXPECT_EQ(S.tier_limit_updates, 1u) << k.name;
    }
}

namespace {

// Updates at every chance (every conflict past the last), with the shares at their ends too,
// on a small database that turns over fast.
const std::vector<std::vector<std::pair<const char*, double>>> kSettings = {
    {{"tier-glue", 1}, {"tier-glue-int", 1}},
    {{"tier-glue", 1}, {"tier-glue-int", 3}, {"tier-glue-core", 0}, {"tier-glue-tier2", 0}},
    {{"tier-glue", 1}, {"tier-glue-int", 2}, {"tier-glue-core", 1}, {"tier-glue-tier2", 1}},
    {{"tier-glue", 1}, {"tier-glue-int", 1}, {"tier-glue-max", 2}},
    {{"extended", 1}, {"tier-glue", 1}, {"tier-glue-int", 1}, {"rephase-int", 50}, {"tier2-keep", 20}, {"local-reduce-int", 30}},
};

struct Tally {
    uint64_t updates = 0;
    bool core_moved = false, tier2_moved = false;
};

void decide(const Cnf& f, bool expected, size_t setting, const std::string& what, Tally& t)
{
    Solver S;
    for (const auto& o : kSettings[setting]) ASSERT_TRUE(S.setOption(o.first, o.second)) << o.first;
    ASSERT_TRUE(S.tier_glue);
    loadCnf(S, f);
    const lbool got = S.simplify() ? S.solveLimited(vec<Lit>()) : l_False;
    const std::string where = what + " (setting " + std::to_string(setting) + ")";
    ASSERT_EQ(got == l_True ? "SAT" : got == l_False ? "UNSAT" : "UNKNOWN", expected ? "SAT" : "UNSAT") << where;
    if (expected) {
        int failed = -1;
        ASSERT_TRUE(testcnf::satisfiesAll(f, modelValues(S), &failed)) << "clause " << failed + 1 << " not satisfied; " << where;
    }
    t.updates += S.tier_limit_updates;
    if (S.tier_limit_updates > 0) {
        t.core_moved |= S.core_cut_min != S.core_cut_max;
        t.tier2_moved |= S.tier2_cut_min != S.tier2_cut_max;
    }
}

}  // namespace

TEST(TierGlue, RandomFormulasAgreeWithBruteForce)
{
    int sat = 0, n = 0;
    Tally t;
    for (int i = 0; i < 1600; i++) {
        Rng rng(0x71e90000 + (uint64_t)i);
        Cnf f;
        if (i % 3 == 0)
            f = testcnf::randomSmallCnf(rng);
        else {
            const int vars = 14 + (int)rng.below(5);
            f = i % 3 == 1 ? testcnf::randomKSat(rng, vars, (int)(vars * (3.9 + 0.7 * rng.unit())), 3)
                           : testcnf::randomKSat(rng, vars, (int)(vars * (18 + 6 * rng.unit())), 5);
        }
        const bool expected = testcnf::bruteForceSatisfiable(f);
        decide(f, expected, i % kSettings.size(), "formula " + std::to_string(i) + ":\n" + testcnf::toDimacs(f), t);
        if (HasFatalFailure()) return;
        sat += expected;
        n++;
    }
    EXPECT_GT(sat, n / 4);
    EXPECT_GT(n - sat, n / 4);
    // The searches did update the limits, and the limits moved.
    EXPECT_GT(t.updates, 1000u);
    EXPECT_TRUE(t.core_moved);
    EXPECT_TRUE(t.tier2_moved);
}

TEST(TierGlue, StructuredFormulasKeepTheirAnswers)
{
    struct Known {
        std::string name;
        Cnf f;
        bool sat;
    };
    std::vector<Known> known;
    known.push_back({"factoring 65521 (prime)", testcnf::factoring(65521, 8, 8), false});
    known.push_back({"factoring 1022117 (1009*1013)", testcnf::factoring(1022117, 10, 10), true});
    known.push_back({"pigeonhole 7 into 6", testcnf::pigeonhole(7, 6), false});
    for (int k = 0; k < 4; k++) {
        Rng rng(0x71ea0000 + (uint64_t)k);
        const bool odd = k % 2 == 0;
        known.push_back({"parity " + std::to_string(k), testcnf::parityOnGraph(rng, 16 + 2 * k, odd), !odd});
        known.push_back({"hidden 3-SAT " + std::to_string(k), testcnf::hiddenSolution3Sat(rng, 150, 640, 0.6), true});
    }
    Tally t;
    for (const Known& k : known)
        for (size_t s = 0; s < kSettings.size(); s++) {
            decide(k.f, k.sat, s, k.name, t);
            if (HasFatalFailure()) return;
        }
    EXPECT_GT(t.updates, 1000u);
}

// Proofs of runs with the option, in every form (DRAT and LRAT, text and binary), accepted by
// the repository's checkers: the bundled unsatisfiable formulas and random 3-SAT formulas past
// the threshold.
TEST(TierGlue, ProofsAreAccepted)
{
    TempDir dir;
    const std::vector<std::vector<std::string>> options = {
        {"-tier-glue", "-tier-glue-int=1"},
        {"-extended", "-tier-glue", "-tier-glue-int=1", "-tier2-keep=50", "-local-reduce-int=100"},
        {"-tier-glue", "-tier-glue-int=2", "-tier-glue-core=0", "-tier-glue-tier2=0"},
        {"-extended", "-tier-glue", "-tier-glue-int=3", "-tier-glue-core=1", "-tier-glue-tier2=1"},
        {"-extended", "-tier-glue", "-tier-glue-int=1", "-tier-glue-max=3"}};
    prooftest::OptionRuns runs;
    prooftest::addBundledUnsat(runs, options);
    for (int i = 0; i < 32; i++) {
        Rng rng(0x71eb0000 + (uint64_t)i);
        const int vars = 50 + (int)rng.below(30);
        const std::string path = dir.file("r" + std::to_string(i) + ".cnf");
        writeFile(path, testcnf::toDimacs(testcnf::randomKSat(rng, vars, (int)(vars * 5.0), 3)));
        runs.push_back({path, options[i % options.size()]});
    }
    int refuted = 0;
    prooftest::checkProofRuns(runs, dir, 4, refuted, [&](const RunResult& r, const std::string& path) {
        EXPECT_NE(r.out.find("c tier glue limits"), std::string::npos) << path;
    });
    if (HasFatalFailure()) return;
    EXPECT_GT(refuted, 30);
}
