// Single steps of the search loop driven from hand-made states: a conflict with one literal
// on its highest level, a unit learnt clause after a chronological backtrack, and the filing
// of learnt clauses into tiers by their decremented LBD.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "core/Solver.h"
#include "support/solver_builder.h"

using namespace Ostrel;
using namespace solver_builder;

namespace {


// Level 1: 1 and 3; level 2: 2. The clause (-2 -1 -3) is attached afterwards and 2 is
// propagated again: the conflict has a single literal, -2, on its highest level.
CRef buildSingleLiteralConflict(Solver& S)
{
    ensureVars(S, 3);
    decide(S, 1);
    S.uncheckedEnqueue(L(3), 1);
    decide(S, 2);
    EXPECT_EQ(S.propagate(), CRef_Undef);
    vec<Lit> ps;
    for (int d : {-2, -1, -3}) ps.push(L(d));
    CRef cr = S.ca.alloc(ps, false);
    S.attachClause(cr);
    S.clauses.push(cr);
    S.qhead = 2;
    return cr;
}

TEST(SearchStep, ConflictWithOneLiteralOnItsHighestLevelIsCountedButLearnsNothing)
{
    for (bool vsids : {false, true}) {
        SCOPED_TRACE(vsids ? "VSIDS mode" : "CHB mode");
        Solver S;
        buildSingleLiteralConflict(S);
        S.VSIDS = vsids;
        S.conflicts = 60000;   // an analysed conflict would turn DISTANCE off
        S.curSimplify = 1000;  // no vivification on entry
        if (vsids) {
            // A full queue of high LBDs: the restart test fires at the first point without
            // conflict, which ends the call.
            for (int i = 0; i < 50; i++) S.lbd_queue.push(10);
            S.global_lbd_sum = 1;
            S.conflicts_VSIDS = 1;
        }
        uint32_t arena = S.ca.size();
        int budget = vsids ? INT_MAX : 1;

        EXPECT_EQ(S.search(budget), l_Undef);
        EXPECT_EQ(S.conflicts, 60001u);
        EXPECT_EQ(budget, vsids ? INT_MAX - 1 : 0);
        EXPECT_EQ(S.decisionLevel(), 0);
        EXPECT_EQ(S.nAssigns(), 0);
        EXPECT_EQ(S.nLearnts(), 0);
        EXPECT_EQ(S.ca.size(), arena);
        EXPECT_EQ(S.learnts_literals, 0u);
        EXPECT_TRUE(S.DISTANCE);
        EXPECT_EQ(S.cla_inc, 1.0);
        EXPECT_EQ(S.var_inc, 1.0);
        EXPECT_EQ(S.max_literals, 0u);
        if (vsids) {
            EXPECT_EQ(S.timer, 4999);
            EXPECT_EQ(S.conflicts_VSIDS, 1u);
            EXPECT_EQ(S.global_lbd_sum, 1.0f);
        } else {
            EXPECT_DOUBLE_EQ(S.step_size, 0.4 - 1e-6);
        }
    }
}

struct ChronoCase {
    int chrono, confl_to_chrono;
    bool chronological;
};

// x decided on level 1, a on level 2; a implies d and e, which clash. The learnt clause is the
// unit (-a). A chronological backtrack goes to level 1 only, and the unit is asserted at level
// 0 above x on the trail; otherwise the search returns to level 0 first.
TEST(SearchStep, UnitLearntClauseIsAssertedAtLevelZero)
{
    const ChronoCase cases[] = {
        {0, -1, true},     // chronological from the first conflict
        {1, -1, true},     // a backjump of 2 levels is at least 1
        {3, -1, false},    // ... but not at least 3
        {-1, -1, false},   // never chronological
        {0, 4000, false},  // not before conflict 4000
        {0, 1, true},      // from conflict 1 on
    };
    for (const ChronoCase& k : cases) {
        SCOPED_TRACE("chrono " + std::to_string(k.chrono) + ", confl-to-chrono " + std::to_string(k.confl_to_chrono));
        Solver S;
        S.chrono = k.chrono;
        S.confl_to_chrono = k.confl_to_chrono;
        ASSERT_TRUE(add(S, {-2, 3}));
        ASSERT_TRUE(add(S, {-2, 4}));
        ASSERT_TRUE(add(S, {-3, -4}));
        decide(S, 1);
        ASSERT_EQ(S.propagate(), CRef_Undef);
        decide(S, 2);

        int budget = 100;
        ASSERT_EQ(S.search(budget), l_True);
        EXPECT_EQ(S.conflicts, 1u);
        EXPECT_EQ(S.nLearnts(), 0);
        EXPECT_EQ(S.value(L(-2)), l_True);
        EXPECT_EQ(S.level(1), 0);
        EXPECT_EQ(S.reason(1), CRef_Undef);
        ASSERT_GE(S.trail.size(), 2);
        if (k.chronological) {
            EXPECT_EQ(D(S.trail[0]), 1);
            EXPECT_EQ(S.level(0), 1);
            EXPECT_EQ(D(S.trail[1]), -2);
        } else {
            EXPECT_EQ(D(S.trail[0]), -2);
        }
        // The trail is a model of the three clauses.
        EXPECT_EQ(S.value(L(-3)) == l_True || S.value(L(-4)) == l_True, true);
        EXPECT_EQ(S.nAssigns(), 4);
    }
}

// Decisions 1..n on levels 1..n and d = n+1, which implies u and w; (-u -w -1 ... -n) then
// conflicts and the learnt clause (-d -1 ... -n) has an analysed LBD of n + 1.
TEST(SearchStep, LearntClausesAreFiledByTheirDecrementedLbd)
{
    struct Case {
        int n;
        unsigned mark;  // stored LBD is n
    };
    const Case cases[] = {{2, CORE}, {3, CORE}, {4, TIER2}, {6, TIER2}, {7, LOCAL}};
    for (const Case& k : cases) {
        SCOPED_TRACE("analysed LBD " + std::to_string(k.n + 1));
        Solver S;
        int d = k.n + 1, u = k.n + 2, w = k.n + 3;
        ASSERT_TRUE(add(S, {u, -d}));
        ASSERT_TRUE(add(S, {w, -d}));
        std::vector<int> big = {-u, -w};
        for (int i = 1; i <= k.n; i++) big.push_back(-i);
        ASSERT_TRUE(add(S, big));
        for (int i = 1; i <= k.n; i++) {
            decide(S, i);
            ASSERT_EQ(S.propagate(), CRef_Undef);
        }
        decide(S, d);
        S.conflicts = 41;

        int budget = 1;
        ASSERT_EQ(S.search(budget), l_Undef);
        ASSERT_EQ(S.nLearnts(), 1);
        const vec<CRef>& list = k.mark == CORE ? S.learnts_core : k.mark == TIER2 ? S.learnts_tier2 : S.learnts_local;
        ASSERT_EQ(list.size(), 1);
        Clause& c = S.ca[list[0]];
        EXPECT_TRUE(c.learnt());
        EXPECT_EQ(c.mark(), k.mark);
        EXPECT_EQ(c.lbd(), k.n);
        EXPECT_EQ(c.max(), k.n + 1);
        EXPECT_EQ(c.size(), k.n + 1);
        EXPECT_EQ(D(c[0]), -d);
        EXPECT_TRUE(c.removable());
        EXPECT_EQ(c.touched(), k.mark == TIER2 ? 42u : 0u);
        EXPECT_EQ(c.activity(), k.mark == LOCAL ? 1.0f : 0.0f);  // bumped before the decay
        EXPECT_EQ(S.learnts_literals, (uint64_t)(k.n + 1));
        EXPECT_DOUBLE_EQ(S.cla_inc, 1 / 0.999);
    }
}

}  // namespace
