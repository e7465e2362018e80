// Distance-guided bumping: the distance of each variable from the conflict, the growing
// increments per distance, the next base increment, the order heap and the rescale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Solver.h"
#include "support/solver_builder.h"

using namespace Ostrel;
using namespace solver_builder;

namespace {


// Assigns `implied` with reason c, at the highest level of the clause's other literals.
CRef imply(Solver& S, int implied, const std::vector<int>& c)
{
    CRef cr = place(S, c);
    int lv = 0;
    for (int d : c)
        if (d != implied) lv = std::max(lv, S.level(var(L(d))));
    S.uncheckedEnqueue(L(implied), lv, cr);
    return cr;
}

void expectCleanScratch(const Solver& S)
{
    for (int v = 0; v < S.nVars(); v++) {
        EXPECT_EQ(S.seen[v], 0) << "var " << v + 1;
        EXPECT_EQ(S.pathCs[v], 0) << "level " << v;
    }
}

// Level 1: an unrelated decision 4. Level 2: decision d = 1 implies -x (x = 2) by (-x -d) and
// -y (y = 3) by (-d -y), stored with its false literal first. Conflict: (x y).
CRef buildBinaryExample(Solver& S, CRef* swapped)
{
    decide(S, 4);
    decide(S, 1);
    imply(S, -2, {-2, -1});
    *swapped = imply(S, -3, {-1, -3});
    return place(S, {2, 3});
}

TEST(Distance, BinaryClauseExample)
{
    Solver S;
    CRef swapped;
    CRef confl = buildBinaryExample(S, &swapped);
    const double inc = 3.0;
    S.var_iLevel_inc = inc;

    S.collectFirstUIP(confl);
    EXPECT_DOUBLE_EQ(S.activity_distance[1], inc);            // x, distance 1
    EXPECT_DOUBLE_EQ(S.activity_distance[2], inc);            // y, distance 1
    EXPECT_DOUBLE_EQ(S.activity_distance[0], 2 * (inc / 0.6));  // d, distance 2, not expanded
    EXPECT_EQ(S.activity_distance[3], 0.0);                   // below the lowest level involved
    EXPECT_DOUBLE_EQ(S.var_iLevel_inc, inc / 0.6);
    // The binary reason now has its implied literal first.
    EXPECT_EQ(D(S.ca[swapped][0]), -3);
    EXPECT_EQ(D(S.ca[swapped][1]), -1);
    ASSERT_EQ(S.involved_lits.size(), 3);
    EXPECT_EQ(D(S.involved_lits[0]), -3);
    EXPECT_EQ(D(S.involved_lits[1]), -2);
    EXPECT_EQ(D(S.involved_lits[2]), 1);
    EXPECT_EQ(S.order_heap_distance[0], 0);
    expectCleanScratch(S);
    // The other scores are not touched.
    for (int v = 0; v < S.nVars(); v++) {
        EXPECT_EQ(S.activity_VSIDS[v], 0.0);
        EXPECT_EQ(S.activity_CHB[v], 0.0);
    }
}

// z = 4 true at level 0; level 1: unrelated decision 5; level 2: decision d = 1, a = 2 by
// (a -d), b = 3 by (b -a -d -z). Conflict: (-b -d). The chain b, a, d has distances 1, 2, 3.
TEST(Distance, ChainExample)
{
    Solver S;
    ensureVars(S, 5);
    S.uncheckedEnqueue(L(4), 0);
    decide(S, 5);
    decide(S, 1);
    imply(S, 2, {2, -1});
    imply(S, 3, {3, -2, -1, -4});
    CRef confl = place(S, {-3, -1});
    const double inc = 1.0;

    S.collectFirstUIP(confl);
    EXPECT_DOUBLE_EQ(S.activity_distance[2], inc);
    EXPECT_DOUBLE_EQ(S.activity_distance[1], 2 * (inc / 0.6));
    EXPECT_DOUBLE_EQ(S.activity_distance[0], 3 * (inc / 0.6 / 0.6));  // the largest distance offered
    EXPECT_EQ(S.activity_distance[3], 0.0);                          // level 0: never marked
    EXPECT_EQ(S.activity_distance[4], 0.0);
    EXPECT_DOUBLE_EQ(S.var_iLevel_inc, inc / 0.6 / 0.6);
    expectCleanScratch(S);

    // The next call starts from the grown increment.
    double before = S.activity_distance[2];
    S.collectFirstUIP(confl);
    EXPECT_DOUBLE_EQ(S.activity_distance[2], before + inc / 0.36);
    EXPECT_DOUBLE_EQ(S.var_iLevel_inc, inc / 0.6 / 0.6 / 0.6 / 0.6);
}

TEST(Distance, RescaleKeepsTheOrder)
{
    Solver S;
    CRef swapped;
    CRef confl = buildBinaryExample(S, &swapped);
    const double inc = 1e90;
    S.var_iLevel_inc = inc;
    S.setDistanceActivity(1, 1e100);  // x passes 1e100 with its bump
    S.setDistanceActivity(3, 5.0);

    S.collectFirstUIP(confl);
    // y was bumped before the rescale, x and everything else scaled with it, d after it with
    // the scaled increments.
    EXPECT_NEAR(S.activity_distance[2], inc * 1e-100, 1e-22);
    EXPECT_NEAR(S.activity_distance[1], (1e100 + inc) * 1e-100, 1e-12);
    EXPECT_NEAR(S.activity_distance[3], 5e-100, 1e-110);
    EXPECT_NEAR(S.activity_distance[0], 2 * (inc / 0.6) * 1e-100, 1e-22);
    EXPECT_NEAR(S.var_iLevel_inc, inc / 0.6 * 1e-100, 1e-22);
    EXPECT_GT(S.activity_distance[1], S.activity_distance[0]);
    EXPECT_GT(S.activity_distance[0], S.activity_distance[2]);
    EXPECT_EQ(S.order_heap_distance[0], 1);
}

// An interrupt ends the run, so a pending call skips its bumps (each of which could rescale
// every variable) but still leaves the marks clean for the analysis that follows.
TEST(Distance, InterruptSkipsTheBumps)
{
    Solver S;
    CRef swapped;
    CRef confl = buildBinaryExample(S, &swapped);
    S.var_iLevel_inc = 3.0;
    S.interrupt();

    S.collectFirstUIP(confl);
    for (int v = 0; v < S.nVars(); v++) EXPECT_EQ(S.activity_distance[v], 0.0) << "var " << v + 1;
    EXPECT_EQ(S.involved_lits.size(), 3);
    expectCleanScratch(S);
}

// A rescale multiplies only the finite non-zero activities and drops those it takes to exactly 0,
// or, while many are non-zero, passes over all of them; either way the values are the ones that
// multiplying every variable gives, also after bumps from 0 and direct settings in between.
TEST(Distance, RescaleOfTheNonZeroActivitiesEqualsRescaleOfAll)
{
    Solver S;
    const int n = 200;
    ensureVars(S, n);
    std::vector<double> all(n, 0.0);
    auto set = [&](Var v, double a) {
        S.setDistanceActivity(v, a);
        all[v] = a;
    };
    auto check = [&](int k) {
        for (int v = 0; v < n; v++) ASSERT_EQ(S.activity_distance[v], all[v]) << "var " << v << " after " << k;
        if (!S.dist_dense) {
            int nonzero = 0;
            for (double a : all) nonzero += a != 0 && std::isfinite(a);
            ASSERT_EQ(S.dist_live.size(), nonzero) << "after " << k;
        }
    };
    // Few non-zero activities: the list.
    set(0, 1.7e308);
    set(1, 3.5);
    set(2, 6.02e23);
    for (int k = 1; k <= 6; k++) {
        S.rescaleDistance();
        for (double& a : all) a *= 1e-100;
        if (k == 2) set(3, 2.5e250);  // a bump from 0
        if (k == 3) set(2, 0.0);
        if (k == 4) set(4, INFINITY);  // an overflowed bump: no rescale changes it
        check(k);
        EXPECT_FALSE(S.dist_dense);
    }
    // Many: passes over all, until they have fallen to 0 again.
    for (int v = 0; v < 100; v++) set(v, 1e90 * (v + 1));
    bool was_dense = false;
    for (int k = 7; k <= 40; k++) {
        S.rescaleDistance();
        for (double& a : all) a *= 1e-100;
        was_dense |= S.dist_dense;
        if (k == 9) set(150, 4.5e200);
        check(k);
    }
    EXPECT_TRUE(was_dense);
    EXPECT_FALSE(S.dist_dense);
    EXPECT_EQ(S.dist_live.size(), 0);
}

}  // namespace
