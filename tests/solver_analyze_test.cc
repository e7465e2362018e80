// Conflict analysis over implication graphs built by hand: the first-UIP clause, its
// minimisation in each mode, backtrack level, LBD and highest level, the activity updates,
// and the re-rating and promotion of the learnt clauses met on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/Solver.h"
#include "support/solver_builder.h"

using namespace Ostrel;
using namespace solver_builder;

namespace {


// Assigns c[0] with c as its reason, at the highest level of the other literals.
CRef imply(Solver& S, const std::vector<int>& c, bool learnt = false)
{
    CRef cr = place(S, c, learnt);
    int lv = 0;
    for (size_t i = 1; i < c.size(); i++) lv = std::max(lv, S.level(var(L(c[i]))));
    S.uncheckedEnqueue(L(c[0]), lv, cr);
    return cr;
}

struct Result {
    std::vector<int> learnt;
    int btlevel, lbd, max;
};

Result runAnalyze(Solver& S, CRef confl)
{
    vec<Lit> out;
    Result r;
    r.max = -7;
    S.analyze(confl, out, r.btlevel, r.lbd, r.max);
    r.learnt = dimacs(out);
    return r;
}

void expectCleanMarks(const Solver& S, const char* name)
{
    for (int v = 0; v < S.nVars(); v++) EXPECT_EQ(S.seen[v], 0) << name << " var " << v + 1;
    EXPECT_EQ(S.add_tmp.size(), 0) << name;
}

//=================================================================================================
// Graph 1: a@1, b@1 by (b -a); c@2, d@2 by (d -c -a), e@2 by (e -c); conflict (-e -d -b).
// The first UIP is c; -b is redundant because its reason holds only a, which is in the clause.

void buildGraph1(Solver& S, bool extra_binary, bool late_b)
{
    decide(S, 1);
    if (!late_b) imply(S, {2, -1});
    decide(S, 3);
    imply(S, {4, -3, -1});
    imply(S, {5, -3});
    // b kept on level 1 above the level-2 literals, as after a chronological backtrack: the
    // walk must pass over it although it is marked.
    if (late_b) imply(S, {2, -1});
    // (-c b): satisfied; it lets the binary-clause minimisation remove -b.
    if (extra_binary) place(S, {-3, 2});
}

struct MinCase {
    const char* name;
    int mode;
    bool vsids;
    bool extra_binary;
    bool late_b;
    std::vector<int> learnt;
    uint64_t max_literals, tot_literals;
};

TEST(SolverAnalyze, FirstUipUnderEachMinimisationMode)
{
    const MinCase cases[] = {
        {"no minimisation", 0, true, false, false, {-3, -2, -1}, 3, 3},
        {"basic", 1, true, false, false, {-3, -1}, 3, 2},
        {"deep", 2, true, false, false, {-3, -1}, 3, 2},
        {"deep, CHB mode", 2, false, false, false, {-3, -1}, 3, 2},
        {"binary minimisation after the counts", 0, true, true, false, {-3, -1}, 3, 3},
        {"lower-level literal above the conflict level", 0, true, false, true, {-3, -2, -1}, 3, 3},
        {"lower-level literal above the conflict level, deep", 2, false, false, true, {-3, -1}, 3, 2},
    };
    for (const MinCase& k : cases) {
        Solver S;
        S.ccmin_mode = k.mode;
        S.VSIDS = k.vsids;
        buildGraph1(S, k.extra_binary, k.late_b);
        CRef confl = place(S, {-5, -4, -2});
        S.max_literals = 10, S.tot_literals = 20;

        Result r = runAnalyze(S, confl);
        EXPECT_EQ(r.learnt, k.learnt) << k.name;
        EXPECT_EQ(r.btlevel, 1) << k.name;
        EXPECT_EQ(r.lbd, 2) << k.name;
        EXPECT_EQ(r.max, 2) << k.name;
        EXPECT_EQ(S.max_literals, 10 + k.max_literals) << k.name;
        EXPECT_EQ(S.tot_literals, 20 + k.tot_literals) << k.name;
        expectCleanMarks(S, k.name);
        for (int v = 0; v < 5; v++) {
            if (k.vsids) {
                // Half a bump in the walk, a full one at the end (every level >= btlevel - 1).
                EXPECT_DOUBLE_EQ(S.activity_VSIDS[v], 1.5) << k.name << " var " << v + 1;
            } else {
                EXPECT_EQ(S.activity_VSIDS[v], 0.0) << k.name;
                EXPECT_EQ(S.conflicted[v], 1u) << k.name << " var " << v + 1;
            }
        }
        // The trail is left alone.
        EXPECT_EQ(S.decisionLevel(), 2) << k.name;
        EXPECT_EQ(S.nAssigns(), 5) << k.name;
    }
}

//=================================================================================================
// Graphs 2 and 3: the order of the learnt clause and the backtrack level.

struct LevelCase {
    const char* name;
    int graph;
    int mode;
    bool higher_level;  // a level 5 stands above the conflict, which lies on level 4 (or 3)
    std::vector<int> learnt;
    int btlevel, lbd, max;
};

TEST(SolverAnalyze, HighestRemainingLevelGoesToPositionOne)
{
    const LevelCase cases[] = {
        // a@1 f@2 g@3 c@4; d by (d -c -a), e by (e -c -g); conflict (-e -d -f).
        {"distinct levels", 2, 0, false, {-4, -3, -2, -1}, 3, 4, 4},
        {"distinct levels, deep", 2, 2, false, {-4, -3, -2, -1}, 3, 4, 4},
        {"conflict below the current level", 2, 2, true, {-4, -3, -2, -1}, 3, 4, 4},
        // a@1 g@2 f@2 by (f -g) c@3; d by (d -c -a), e by (e -c -g); conflict (-e -d -f).
        {"tie: the first of the highest stays", 3, 0, false, {-4, -2, -3, -1}, 2, 3, 3},
        {"tie removed by deep minimisation", 3, 2, false, {-4, -3, -1}, 2, 3, 3},
        {"tie removed by basic minimisation", 3, 1, true, {-4, -3, -1}, 2, 3, 3},
    };
    for (const LevelCase& k : cases) {
        Solver S;
        S.ccmin_mode = k.mode;
        S.VSIDS = true;
        decide(S, 1);
        if (k.graph == 2) {
            decide(S, 2);
            decide(S, 3);
        } else {
            decide(S, 3);
            imply(S, {2, -3});
        }
        decide(S, 4);
        imply(S, {5, -4, -1});
        imply(S, {6, -4, -3});
        if (k.higher_level) {
            // Literals of a higher level above the conflict on the trail are passed over.
            decide(S, 7);
            imply(S, {8, -7});
        }
        CRef confl = place(S, {-6, -5, -2});

        Result r = runAnalyze(S, confl);
        EXPECT_EQ(r.learnt, k.learnt) << k.name;
        EXPECT_EQ(r.btlevel, k.btlevel) << k.name;
        EXPECT_EQ(r.lbd, k.lbd) << k.name;
        EXPECT_EQ(r.max, k.max) << k.name;
        expectCleanMarks(S, k.name);
        if (k.higher_level) {
            EXPECT_EQ(S.activity_VSIDS[6], 0.0) << k.name;
            EXPECT_EQ(S.activity_VSIDS[7], 0.0) << k.name;
        }
        if (k.graph == 2) {
            // The second bump goes to levels from btlevel - 1 = 2 on: f (level 2) gets it,
            // a (level 1) does not.
            EXPECT_DOUBLE_EQ(S.activity_VSIDS[0], 0.5) << k.name;
            for (int v = 1; v < 6; v++) EXPECT_DOUBLE_EQ(S.activity_VSIDS[v], 1.5) << k.name << " var " << v + 1;
        }
    }
}

// b on level 1 is implied by the binary clause (-z b), stored with its implied literal second;
// z is a decision outside the learnt clause, so -b is not redundant. Basic minimisation reads
// both literals of a binary reason; deep minimisation swaps the stored clause first.
TEST(SolverAnalyze, BinaryReasonWithItsImpliedLiteralSecond)
{
    for (int mode : {0, 1, 2}) {
        Solver S;
        S.ccmin_mode = mode;
        S.VSIDS = true;
        decide(S, 6);
        CRef rb = place(S, {-6, 2});
        S.uncheckedEnqueue(L(2), 1, rb);
        decide(S, 3);
        imply(S, {4, -3});
        imply(S, {5, -3});
        CRef confl = place(S, {-5, -4, -2});
        Result r = runAnalyze(S, confl);
        EXPECT_EQ(r.learnt, (std::vector<int>{-3, -2})) << "mode " << mode;
        EXPECT_EQ(r.btlevel, 1) << "mode " << mode;
        const Clause& c = S.ca[rb];
        EXPECT_EQ(D(c[0]), mode == 2 ? 2 : -6) << "mode " << mode;
        EXPECT_EQ(D(c[1]), mode == 2 ? -6 : 2) << "mode " << mode;
        expectCleanMarks(S, "binary reason");
    }
}

TEST(SolverAnalyze, UnitLearntClauseBacktracksToLevelZero)
{
    Solver S;
    S.VSIDS = true;
    decide(S, 1);
    imply(S, {2, -1});
    imply(S, {3, -1});
    CRef confl = place(S, {-3, -2});
    Result r = runAnalyze(S, confl);
    EXPECT_EQ(r.learnt, std::vector<int>{-1});
    EXPECT_EQ(r.btlevel, 0);
    EXPECT_EQ(r.lbd, 1);
    EXPECT_EQ(r.max, 1);
    // Every variable met gets the second bump: the bound is level >= -1.
    for (int v = 0; v < 3; v++) EXPECT_DOUBLE_EQ(S.activity_VSIDS[v], 1.5) << v + 1;
    expectCleanMarks(S, "unit");
}

//=================================================================================================
// Re-rating of a learnt clause used in the analysis.
//
// Decisions 1..n on levels 1..n, d = n+1 on level n+1 implies u and w through binary clauses;
// the conflicting learnt clause (-u -w -1 ... -n) then has n + 1 distinct levels.

struct RateCase {
    const char* name;
    unsigned mark;
    int stored_lbd;
    bool removable;
    int n;
    // afterwards
    unsigned mark_after;
    int lbd_after;
    bool removable_after;
    bool touched;  // touched = conflicts
    bool bumped;   // activity += cla_inc
    int in_core, in_tier2, in_local;  // entries of the clause in each list
};

TEST(SolverAnalyze, LearntClausesMetAreReratedAndPromoted)
{
    const RateCase cases[] = {
        {"local 31 -> 5: tier 2, flag kept", LOCAL, 31, true, 4, TIER2, 5, true, true, false, 0, 1, 1},
        {"local 30 -> 5: tier 2, flag cleared", LOCAL, 30, true, 4, TIER2, 5, false, true, false, 0, 1, 1},
        {"local, equal LBD: bumped only", LOCAL, 5, true, 4, LOCAL, 5, true, false, true, 0, 0, 1},
        {"local 10 -> 7: stays local", LOCAL, 10, true, 6, LOCAL, 7, false, false, true, 0, 0, 1},
        {"local 31 -> 7: stays local, flag kept", LOCAL, 31, true, 6, LOCAL, 7, true, false, true, 0, 0, 1},
        {"local 8 -> 3: core", LOCAL, 8, true, 2, CORE, 3, false, false, false, 1, 0, 1},
        {"tier 2, 6 -> 5: touched, not pushed again", TIER2, 6, true, 4, TIER2, 5, false, true, false, 0, 1, 0},
        {"tier 2, equal LBD: touched", TIER2, 5, true, 4, TIER2, 5, true, true, false, 0, 1, 0},
        {"tier 2, 6 -> 3: core", TIER2, 6, true, 2, CORE, 3, false, false, false, 1, 1, 0},
        {"core: untouched", CORE, 10, true, 4, CORE, 10, true, false, false, 1, 0, 0},
    };
    for (const RateCase& k : cases) {
        Solver S;
        S.conflicts = 12345;
        S.cla_inc = 2.0;
        for (int i = 1; i <= k.n; i++) decide(S, i);
        int d = k.n + 1, u = k.n + 2, w = k.n + 3;
        decide(S, d);
        imply(S, {u, -d});
        imply(S, {w, -d});
        std::vector<int> lits = {-u, -w};
        for (int i = 1; i <= k.n; i++) lits.push_back(-i);
        CRef cr = place(S, lits, true);
        Clause& c = S.ca[cr];
        c.mark(k.mark);
        c.set_lbd(k.stored_lbd);
        c.removable(k.removable);
        c.activity() = 0.5f;
        c.touched() = 7;
        (k.mark == CORE ? S.learnts_core : k.mark == TIER2 ? S.learnts_tier2 : S.learnts_local).push(cr);

        Result r = runAnalyze(S, cr);
        EXPECT_EQ(r.lbd, k.n + 1) << k.name;
        EXPECT_EQ(c.mark(), k.mark_after) << k.name;
        EXPECT_EQ(c.lbd(), k.lbd_after) << k.name;
        EXPECT_EQ(c.removable(), k.removable_after) << k.name;
        EXPECT_EQ(c.touched(), k.touched ? 12345u : 7u) << k.name;
        EXPECT_EQ(c.activity(), k.bumped ? 2.5f : 0.5f) << k.name;
        auto count = [cr](const vec<CRef>& list) {
            int n = 0;
            for (int i = 0; i < list.size(); i++) n += list[i] == cr;
            return n;
        };
        EXPECT_EQ(count(S.learnts_core), k.in_core) << k.name;
        EXPECT_EQ(count(S.learnts_tier2), k.in_tier2) << k.name;
        EXPECT_EQ(count(S.learnts_local), k.in_local) << k.name;
    }
}

TEST(SolverAnalyze, LearntReasonIsReratedToo)
{
    Solver S;
    decide(S, 1);
    decide(S, 2);
    CRef reason = imply(S, {3, -2}, true);  // both literals on level 2: LBD 1
    imply(S, {4, -2});
    Clause& c = S.ca[reason];
    c.set_lbd(4);
    S.learnts_local.push(reason);
    CRef confl = place(S, {-3, -4, -1});

    Result r = runAnalyze(S, confl);
    EXPECT_EQ(r.learnt, (std::vector<int>{-2, -1}));
    EXPECT_EQ(c.mark(), (unsigned)CORE);
    EXPECT_EQ(c.lbd(), 1);
    EXPECT_FALSE(c.removable());
    ASSERT_EQ(S.learnts_core.size(), 1);
    EXPECT_EQ(S.learnts_core[0], reason);
}

TEST(SolverAnalyze, ClauseActivityRescaleTouchesOnlyTheLocalTier)
{
    Solver S;
    ensureVars(S, 6);
    CRef a = place(S, {1, 2, 3}, true), b = place(S, {4, 5, 6}, true), t = place(S, {1, 4, 6}, true);
    S.learnts_local.push(a);
    S.learnts_local.push(b);
    S.learnts_tier2.push(t);
    S.ca[a].activity() = 1e20f;
    S.ca[b].activity() = 4e10f;
    S.ca[t].activity() = 8e10f;
    S.cla_inc = 1e19;
    S.claBumpActivity(S.ca[a]);
    EXPECT_FLOAT_EQ(S.ca[a].activity(), 1.1f);
    EXPECT_FLOAT_EQ(S.ca[b].activity(), 4e-10f);
    EXPECT_FLOAT_EQ(S.ca[t].activity(), 8e10f);
    EXPECT_DOUBLE_EQ(S.cla_inc, 0.1);
}

}  // namespace

// The LBD stamps are 32 bits wide. Level 2 holds stamp 1, as if written 2^32 stamps ago: when
// the counter wraps to that value again, the stale stamp must not hide the level (levels 1,
// 2, 3 with one repeat: LBD 3, before, at and after the wrap).
TEST(SolverAnalyze, LbdCountSurvivesTheStampWrap)
{
    Solver S;
    ensureVars(S, 4);
    for (int d = 1; d <= 4; d++) decide(S, d);
    vec<Lit> c;
    for (int d : {-1, -2, -3, -3}) c.push(L(d));

    S.counter = UINT32_MAX - 1;
    EXPECT_EQ(S.computeLBD(c), 3);
    S.seen2[2] = 1;
    for (int round = 0; round < 3; round++) EXPECT_EQ(S.computeLBD(c), 3) << "round " << round;
    EXPECT_EQ(S.counter, 3u);
}

//=================================================================================================
// Shrinking (-shrink): the literals of one lower level replaced by the level's block UIP.
//
// The conflict level L has decision d = 4 with e by (5 -4 -2) and f by (6 -4 -3); the conflict
// (-5 -6 [extra]) gives the first-UIP clause (-4 -2 -3 [extra]), and -2, -3 are not redundant
// (their reasons lead to a literal outside the clause). The lower levels vary by case.

struct ShrinkCase {
    const char* name;
    int graph;
    bool chb;
    std::vector<int> learnt;  // learnt[0], then the rest in any order
    int btlevel;
    uint64_t shrunk_literals;
};

void buildShrinkGraph(Solver& S, int graph)
{
    switch (graph) {
    case 0:  // a@1 implies b and c: both paths meet at the decision a.
        decide(S, 1);
        imply(S, {2, -1});
        imply(S, {3, -1});
        decide(S, 4);
        break;
    case 1:  // a@1, g by (7 -1), b and c by g: the block UIP g is not the decision.
        decide(S, 1);
        imply(S, {7, -1});
        imply(S, {2, -7});
        imply(S, {3, -7});
        decide(S, 4);
        break;
    case 2:  // h@1, a@2, b by (2 -1), c by (3 -1 -8): -8 is not in the clause, the level stays.
    case 3:  // the same with -8 in the conflict, so in the clause: the level shrinks to -1.
        decide(S, 8);
        decide(S, 1);
        imply(S, {2, -1});
        imply(S, {3, -1, -8});
        decide(S, 4);
        break;
    case 4:  // h@1, i by (9 -8), a@2, c by (3 -1 -9): -9 is implied by -8 of the clause.
        decide(S, 8);
        imply(S, {9, -8});
        decide(S, 1);
        imply(S, {2, -1});
        imply(S, {3, -1, -9});
        decide(S, 4);
        break;
    case 5:  // c of level 1 lies above the level-2 decision (as after a chronological
             // backtrack), outside level 1's part of the trail: the level stays.
        decide(S, 1);
        imply(S, {2, -1});
        decide(S, 4);
        imply(S, {3, -1});
        break;
    }
    imply(S, {5, -4, -2});
    imply(S, {6, -4, -3});
}

TEST(SolverAnalyze, ShrinkingReplacesALevelByItsBlockUip)
{
    const ShrinkCase cases[] = {
        {"meet at the decision", 0, false, {-4, -1}, 1, 1},
        {"meet at the decision, CHB", 0, true, {-4, -1}, 1, 1},
        {"meet at an implied literal", 1, false, {-4, -7}, 1, 1},
        {"reason leaves the allowed set", 2, false, {-4, -2, -3}, 2, 0},
        {"lower literal of the clause allowed", 3, false, {-4, -1, -8}, 2, 1},
        {"lower literal implied by the clause allowed", 4, false, {-4, -1, -8}, 2, 1},
        {"level literal outside its part of the trail", 5, false, {-4, -2, -3}, 1, 0},
    };
    for (const ShrinkCase& k : cases) {
        for (bool shrink : {false, true}) {
            const std::string name = std::string(k.name) + (shrink ? ", shrink" : ", off");
            Solver S;
            S.VSIDS = !k.chb;
            S.shrink = shrink;
            buildShrinkGraph(S, k.graph);
            CRef confl = place(S, k.graph >= 3 && k.graph <= 4 ? std::vector<int>{-5, -6, -8} : std::vector<int>{-5, -6});
            Result r = runAnalyze(S, confl);
            std::vector<int> want = k.learnt;
            if (!shrink) {
                want = {-4, -2, -3};
                if (k.graph >= 3 && k.graph <= 4) want.push_back(-8);
            }
            ASSERT_FALSE(r.learnt.empty()) << name;
            EXPECT_EQ(r.learnt[0], want[0]) << name;
            std::vector<int> rest(r.learnt.begin() + 1, r.learnt.end()), want_rest(want.begin() + 1, want.end());
            std::sort(rest.begin(), rest.end());
            std::sort(want_rest.begin(), want_rest.end());
            EXPECT_EQ(rest, want_rest) << name;
            // The backjump level and the LBD do not change, and position 1 holds the highest.
            const int bt = k.graph == 2 || k.graph == 3 || k.graph == 4 ? 2 : 1;
            EXPECT_EQ(r.btlevel, bt) << name;
            EXPECT_EQ(S.level(var(L(r.learnt[1]))), bt) << name;
            EXPECT_EQ(r.lbd, bt == 2 && k.graph != 2 ? 3 : 2) << name;
            EXPECT_EQ(S.shrunk_literals, shrink ? k.shrunk_literals : 0u) << name;
            EXPECT_EQ(S.tot_literals, (uint64_t)want.size()) << name;
            if (shrink && k.shrunk_literals > 0) {
                // The block UIP counts as a literal of the clause for the heuristic.
                const Var u = var(L(want[1])) == var(L(-8)) ? var(L(want[2])) : var(L(want[1]));
                if (k.chb) {
                    EXPECT_EQ(S.conflicted[u], 1u) << name;
                } else {
                    EXPECT_GT(S.activity_VSIDS[u], 0.0) << name;
                }
            }
            expectCleanMarks(S, name.c_str());
        }
    }
}

