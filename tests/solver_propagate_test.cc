// Assignment, propagation and backtracking of the solver under chronological backtracking:
// levels of implied literals, binary conflicts, surviving literals, phase saving, the CHB
// bookkeeping, and the localisation of a conflict's highest level.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "core/Solver.h"
#include "support/solver_builder.h"

using namespace Ostrel;
using namespace solver_builder;

namespace {


//=================================================================================================
// propagate.

struct LevelCase {
    const char* name;
    int level_b;                  // level of the propagated literal -2
    std::vector<int> tail_levels;  // levels of -3, -4, -5
    int expected_level;
    int watched_second;  // literal at position 1 afterwards, which is watched with 1
};

// Clause (1 2 3 4 5) at decision level 5: 3, 4, 5 are false already, and the propagation of -2
// finds it unit. The implied 1 takes the highest level of the clause's other literals, and the
// clause is re-watched by the first literal of that level.
TEST(SolverPropagate, UnitLongClauseTakesTheHighestLevelOfItsReason)
{
    const LevelCase cases[] = {
        {"lower level, watch moves to the highest", 2, {2, 4, 3}, 4, 4},
        {"first of equal maxima wins", 2, {4, 4, 3}, 4, 3},
        {"propagated literal is the highest", 2, {2, 1, 2}, 2, 2},
        {"current level needs no search", 5, {4, 1, 3}, 5, 2},
    };
    for (const LevelCase& k : cases) {
        Solver S;
        ensureVars(S, 10);
        CRef cr = place(S, {1, 2, 3, 4, 5});
        for (int d = 6; d <= 10; d++) decide(S, d);
        for (int i = 0; i < 3; i++) S.uncheckedEnqueue(L(-(3 + i)), k.tail_levels[i]);
        S.uncheckedEnqueue(L(-2), k.level_b);
        S.qhead = 0;

        EXPECT_EQ(S.propagate(), CRef_Undef) << k.name;
        EXPECT_EQ(S.value(L(1)), l_True) << k.name;
        EXPECT_EQ(S.level(0), k.expected_level) << k.name;
        EXPECT_EQ(S.reason(0), cr) << k.name;
        const Clause& c = S.ca[cr];
        EXPECT_EQ(D(c[0]), 1) << k.name;
        EXPECT_EQ(D(c[1]), k.watched_second) << k.name;
        EXPECT_EQ(watchLists(S, cr), (std::set<int>{-1, -k.watched_second})) << k.name;
        EXPECT_EQ(S.qhead, S.trail.size()) << k.name;
        EXPECT_EQ(S.propagations, (uint64_t)S.trail.size()) << k.name;
        EXPECT_EQ(S.simpDB_props, -(int64_t)S.trail.size()) << k.name;
    }
}

TEST(SolverPropagate, BinaryConflictStopsAtOnceAndIsNotCounted)
{
    Solver S;
    place(S, {-1, 4});  // 1 implies 4, propagated before the conflict
    place(S, {-2, 3});
    CRef conflicting = place(S, {-2, -3});
    decide(S, 1);
    S.uncheckedEnqueue(L(2), 1);

    EXPECT_EQ(S.propagate(), conflicting);
    EXPECT_EQ(trailOf(S), (std::vector<int>{1, 2, 4, 3}));
    EXPECT_EQ(S.qhead, 2);  // just past 2; 4 and 3 are left unpropagated
    EXPECT_EQ(S.propagations, 0u);
    EXPECT_EQ(S.simpDB_props, 0);
    EXPECT_EQ(S.level(2), 1);
    EXPECT_EQ(S.reason(2), S.clauses[1]);
}

TEST(SolverPropagate, LongConflictCompactsTheListAndIsCounted)
{
    Solver S;
    CRef before = place(S, {-1, 5, 6});
    CRef conflicting = place(S, {-1, -2, -3});
    CRef after = place(S, {-1, 7, 8});
    decide(S, 2);
    S.uncheckedEnqueue(L(3), 1);
    S.qhead = S.trail.size();
    S.uncheckedEnqueue(L(1), 1);

    EXPECT_EQ(S.propagate(), conflicting);
    EXPECT_EQ(S.qhead, S.trail.size());
    EXPECT_EQ(S.propagations, 1u);
    // The clause before the conflict found a new watch; no watcher is lost from the list of 1:
    // the one after the conflict is copied down.
    EXPECT_EQ(lits(S.ca[before]), (std::vector<int>{5, 6, -1}));
    EXPECT_EQ(watchLists(S, before), (std::set<int>{-5, -6}));
    EXPECT_EQ(watchLists(S, conflicting), (std::set<int>{1, 2}));
    EXPECT_EQ(watchLists(S, after), (std::set<int>{1, -7}));
    EXPECT_EQ(S.watches[L(1)].size(), 2);
}

//=================================================================================================
// cancelUntil.

// Trail: d1 | d2 | d3 x@1 y@2 | d4 z@2 | d5 w@3, with literals 1..5 the decisions and 6..9 the
// literals x, y, z, w kept on higher levels by chronological backtracking.
void buildChronoTrail(Solver& S)
{
    ensureVars(S, 9);
    decide(S, 1);
    decide(S, 2);
    decide(S, 3);
    S.uncheckedEnqueue(L(6), 1);
    S.uncheckedEnqueue(L(7), 2);
    decide(S, 4);
    S.uncheckedEnqueue(L(8), 2);
    decide(S, 5);
    S.uncheckedEnqueue(L(9), 3);
    S.qhead = S.trail.size();
}

TEST(SolverCancel, KeepsLowerLevelLiteralsInOrderAndRepropagatesThem)
{
    Solver S;
    buildChronoTrail(S);
    S.cancelUntil(2);
    EXPECT_EQ(trailOf(S), (std::vector<int>{1, 2, 6, 7, 8}));
    EXPECT_EQ(S.decisionLevel(), 2);
    EXPECT_EQ(S.qhead, 2);
    EXPECT_EQ(S.level(5), 1);
    EXPECT_EQ(S.level(6), 2);
    EXPECT_EQ(S.level(7), 2);
    for (int d : {3, 4, 5, 9}) EXPECT_EQ(S.value(L(d)), l_Undef) << d;
    for (int d : {1, 2, 6, 7, 8}) EXPECT_EQ(S.value(L(d)), l_True) << d;
    EXPECT_TRUE(S.add_tmp.size() == 0);

    // Nothing happens at or above the current level.
    S.cancelUntil(2);
    S.cancelUntil(3);
    EXPECT_EQ(trailOf(S), (std::vector<int>{1, 2, 6, 7, 8}));
    EXPECT_EQ(S.qhead, 2);
}

TEST(SolverCancel, PhaseSavingModes)
{
    // All trail literals are positive and every saved phase starts at 1 (negative).
    const std::pair<int, std::set<int>> cases[] = {
        {0, {}},
        {1, {9}},  // only what stands after the decision of the highest level
        {2, {3, 4, 5, 9}},
    };
    for (const auto& k : cases) {
        Solver S;
        buildChronoTrail(S);
        S.phase_saving = k.first;
        S.cancelUntil(2);
        for (int v = 0; v < 9; v++)
            EXPECT_EQ(S.polarity[v], k.second.count(v + 1) ? 0 : 1) << "mode " << k.first << " var " << v + 1;
    }
}

TEST(SolverCancel, ChbRewardsOnUnassignmentAndDecaysOnAssignment)
{
    for (bool vsids : {false, true}) {
        Solver S;
        ensureVars(S, 3);
        S.VSIDS = vsids;
        S.activity_CHB[0] = 2.0;
        S.activity_CHB[1] = 1.5;
        S.canceled[0] = 3;
        S.canceled[1] = 4;
        S.conflicted[0] = 9;
        S.almost_conflicted[0] = 9;

        S.newDecisionLevel();
        S.conflicts = 5;
        S.uncheckedEnqueue(L(1), 1);  // pending decay of 2 conflicts
        S.conflicts = 7;
        S.uncheckedEnqueue(L(2), 1);  // pending decay of 3 conflicts, then unassigned at once

        if (!vsids) {
            EXPECT_DOUBLE_EQ(S.activity_CHB[0], 2.0 * pow(0.95, 2));
            EXPECT_DOUBLE_EQ(S.activity_CHB[1], 1.5 * pow(0.95, 3));
            EXPECT_EQ(S.picked[0], 5u);
            EXPECT_EQ(S.picked[1], 7u);
            EXPECT_EQ(S.conflicted[0], 0u);
            EXPECT_EQ(S.almost_conflicted[0], 0u);
            EXPECT_EQ(S.canceled[0], 3u);  // not changed by an assignment
        }
        S.conflicted[0] = 1;
        S.almost_conflicted[0] = 1;
        double b_before = S.activity_CHB[1];
        S.cancelUntil(0);

        if (vsids) {
            EXPECT_EQ(S.activity_CHB[0], 2.0);
            EXPECT_EQ(S.activity_CHB[1], 1.5);
            EXPECT_EQ(S.picked[0], 0u);
            EXPECT_EQ(S.canceled[0], 3u);
            EXPECT_EQ(S.canceled[1], 4u);
        } else {
            // Variable 1: age 2, reward (1 + 1) / 2.
            EXPECT_DOUBLE_EQ(S.activity_CHB[0], 0.4 * 1.0 + 0.6 * (2.0 * pow(0.95, 2)));
            // Variable 2: assigned and unassigned at the same conflict count: age 0.
            EXPECT_EQ(S.activity_CHB[1], b_before);
            EXPECT_EQ(S.canceled[0], 7u);
            EXPECT_EQ(S.canceled[1], 7u);
        }
    }
}

//=================================================================================================
// FindConflictLevel.

struct FindCase {
    const char* name;
    std::vector<int> levels;  // levels of the literals -1, -2, ... of the conflicting clause
    int highest;
    bool only_one;
    std::vector<int> order;  // clause literals afterwards (DIMACS)
};

TEST(SolverFindConflictLevel, Cases)
{
    const FindCase cases[] = {
        {"first two at the current level", {4, 4, 2}, 4, false, {1, 2, 3}},
        {"single highest beyond position 1", {2, 1, 3}, 3, true, {3, 2, 1}},
        {"single highest at position 1", {2, 3, 1}, 3, true, {2, 1, 3}},
        {"two on the highest level", {3, 1, 3}, 3, false, {1, 2, 3}},
        {"highest reached late, then shared", {1, 3, 3}, 3, false, {2, 1, 3}},
        {"first at the current level, second not", {4, 2, 4}, 4, false, {1, 2, 3}},
        {"only one at the current level", {4, 2, 1}, 4, true, {1, 2, 3}},
        {"binary, highest second", {1, 2}, 2, true, {2, 1}},
    };
    for (const FindCase& k : cases) {
        Solver S;
        ensureVars(S, 12);
        std::vector<int> clause;
        for (size_t i = 0; i < k.levels.size(); i++) clause.push_back((int)i + 1);
        // Other clauses watched on the same first literal, before and after the conflicting one.
        CRef x = place(S, {1, 7, 8});
        CRef cr = place(S, clause);
        CRef y = place(S, {1, 9, 10});
        // Only the recorded levels and the current decision level matter here.
        for (int d = 1; d <= 4; d++) S.newDecisionLevel();
        for (size_t i = 0; i < k.levels.size(); i++) S.uncheckedEnqueue(L(-clause[i]), k.levels[i]);
        ASSERT_EQ(S.decisionLevel(), 4);

        Solver::ConflictData data = S.FindConflictLevel(cr);
        EXPECT_EQ(data.nHighestLevel, k.highest) << k.name;
        EXPECT_EQ(data.bOnlyOneLitFromHighest, k.only_one) << k.name;
        EXPECT_EQ(lits(S.ca[cr]), k.order) << k.name;
        const Clause& c = S.ca[cr];
        bool bin = c.size() == 2;
        EXPECT_EQ(watchersOf(S, cr).size(), 2u) << k.name;
        EXPECT_EQ(watchLists(S, cr), (std::set<int>{-D(c[0]), -D(c[1])})) << k.name;
        for (const WatchEntry& w : watchersOf(S, cr)) EXPECT_EQ(std::get<0>(w), bin) << k.name;

        // The list the clause left keeps the others in their order; the new list ends with it.
        const Solver::WatchList first = S.watches[L(-1)];
        if (k.order[0] != 1 && k.order[1] != 1) {
            ASSERT_EQ(first.size(), 2) << k.name;
            EXPECT_EQ(first[0].cref, x) << k.name;
            EXPECT_EQ(first[1].cref, y) << k.name;
            const Solver::WatchList now = S.watches[~c[0]];
            EXPECT_EQ(now.last().cref, cr) << k.name;
            EXPECT_EQ(now.last().blocker, c[1]) << k.name;
        } else if (!bin) {
            ASSERT_EQ(first.size(), 3) << k.name;
            EXPECT_EQ(first[0].cref, x) << k.name;
            EXPECT_EQ(first[1].cref, cr) << k.name;
            EXPECT_EQ(first[2].cref, y) << k.name;
        }
    }
}

//=================================================================================================
// locked on a clause that is no reason at all.

TEST(SolverLocked, SatisfiedClauseThatIsNoReasonIsNotLocked)
{
    Solver S;
    CRef cr = place(S, {1, 2, 3});
    decide(S, 1);
    EXPECT_FALSE(S.locked(S.ca[cr]));
    CRef bin = place(S, {-4, 2});
    decide(S, -4);
    EXPECT_FALSE(S.locked(S.ca[bin]));
}

}  // namespace
