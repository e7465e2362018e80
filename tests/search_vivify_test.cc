// Vivification of the core and tier-2 learnt clauses at level 0: shortening by propagation
// and by a true literal, units, satisfied and removed clauses, tier moves by the recomputed
// LBD, the local tier left alone, and the once-only rule.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/Solver.h"
#include "support/solver_builder.h"

using namespace Ostrel;
using namespace solver_builder;

namespace {


int count(const vec<CRef>& list, CRef cr)
{
    int n = 0;
    for (int i = 0; i < list.size(); i++) n += list[i] == cr;
    return n;
}

// A learnt clause of a tier, with the levels its variables had at their last assignment.
CRef placeLearnt(Solver& S, const std::vector<int>& c, unsigned mark, int lbd, const std::vector<int>& levels)
{
    vec<Lit> ps;
    for (size_t i = 0; i < c.size(); i++) {
        ensureVars(S, abs(c[i]));
        ps.push(L(c[i]));
        if (S.value(L(c[i])) == l_Undef) S.vardata[var(L(c[i]))].level = levels[i];
    }
    CRef cr = S.ca.alloc(ps, true);
    S.ca[cr].mark(mark);
    S.ca[cr].set_lbd(lbd);
    S.attachClause(cr);
    (mark == CORE ? S.learnts_core : mark == TIER2 ? S.learnts_tier2 : S.learnts_local).push(cr);
    return cr;
}

struct VivCase {
    const char* name;
    std::vector<std::vector<int>> problems;  // problem clauses and level-0 units, in order
    std::vector<int> learnt;
    unsigned tier;
    int stored_lbd;
    std::vector<int> levels;  // of the learnt clause's variables at their last assignment
    bool simplified;          // already vivified before
    int cut;                  // core_lbd_cut
    // afterwards
    bool result;
    const char* where;  // "core", "tier2", "local" or "gone"
    std::vector<int> learnt_after;
    int lbd_after;
    std::vector<int> trail_after;
};

TEST(Vivify, Cases)
{
    const std::vector<int> abc = {1, 2, 3}, abcd = {1, 2, 3, 4}, lv = {1, 2, 3};
    const VivCase cases[] = {
        {"-a propagates -b: b dropped", {{1, -2}}, abc, CORE, 5, lv, false, 3,  //
         true, "core", {1, 3}, 2, {}},
        {"-a makes b true: c cut off, (b a) is not shorter", {{1, 2}}, abc, CORE, 5, lv, false, 3,  //
         true, "core", {1, 2}, 2, {}},
        {"-a alone conflicts: unit a", {{1, 4}, {1, -4}}, abc, CORE, 5, lv, false, 3,  //
         true, "gone", {}, 0, {1}},
        {"unit a conflicts at level 0", {{1, 4}, {1, -4}, {-1, 5}, {-1, -5}}, abc, TIER2, 5, lv, false, 3,  //
         false, "", {}, 0, {}},
        // -a, -b, -c: -c implies 4 through (1 3 4), which falsifies (1 3 -4); the analysis
        // keeps the literals whose negations took part, most recent first.
        {"the analysis of a conflict shortens", {{1, 3, 4}, {1, 3, -4}}, abc, CORE, 5, lv, false, 3,  //
         true, "core", {3, 1}, 2, {}},
        {"satisfied core clause deleted", {{1}}, abc, CORE, 5, lv, false, 3,  //
         true, "gone", {}, 0, {1}},
        {"false literals at level 0 removed", {{-2}}, abc, CORE, 5, lv, false, 3,  //
         true, "core", {1, 3}, 2, {-2}},
        {"tier 2 falling to the core cut moves", {}, abcd, TIER2, 5, {1, 1, 2, 3}, false, 3,  //
         true, "core", abcd, 3, {}},
        {"tier 2 above the cut stays", {}, abcd, TIER2, 5, {1, 2, 3, 4}, false, 3,  //
         true, "tier2", abcd, 4, {}},
        {"a higher recomputed LBD is not stored", {}, abcd, TIER2, 3, {1, 2, 3, 4}, false, 2,  //
         true, "tier2", abcd, 3, {}},
        {"the stored LBD decides the move", {}, abcd, TIER2, 3, {1, 2, 3, 4}, false, 3,  //
         true, "core", abcd, 3, {}},
        {"local clause is not vivified", {{1, -2}}, abc, LOCAL, 5, lv, false, 3,  //
         true, "local", abc, 5, {}},
        {"simplified clause is left as it is", {{-2}, {1, -3}}, abc, CORE, 5, lv, true, 3,  //
         true, "core", abc, 5, {-2}},
        {"simplified satisfied clause is kept", {{1}}, abc, CORE, 5, lv, true, 3,  //
         true, "core", abc, 5, {1}},
    };
    for (const VivCase& k : cases) {
        SCOPED_TRACE(k.name);
        Solver S;
        S.garbage_frac = 1e9;  // keep the references valid for the checks
        S.core_lbd_cut = k.cut;
        ensureVars(S, 5);
        for (const auto& c : k.problems) ASSERT_TRUE(add(S, c));
        CRef cr = placeLearnt(S, k.learnt, k.tier, k.stored_lbd, k.levels);
        S.ca[cr].setSimplified(k.simplified);

        uint32_t wasted = S.ca.wasted();
        EXPECT_EQ(S.simplifyAll(), k.result);
        EXPECT_EQ(S.okay(), k.result);
        if (!k.result) continue;

        EXPECT_EQ(trailOf(S), k.trail_after);
        EXPECT_EQ(S.qhead, S.trail.size());
        for (int i = 0; i < S.trail.size(); i++) {
            EXPECT_EQ(S.level(var(S.trail[i])), 0);
            EXPECT_EQ(S.reason(var(S.trail[i])), CRef_Undef);
        }
        std::string where = k.where;
        EXPECT_EQ(count(S.learnts_core, cr), where == "core" ? 1 : 0);
        EXPECT_EQ(count(S.learnts_tier2, cr), where == "tier2" ? 1 : 0);
        EXPECT_EQ(count(S.learnts_local, cr), where == "local" ? 1 : 0);
        const Clause& c = S.ca[cr];
        if (where == "gone") {
            EXPECT_EQ(c.mark(), 1u);
            // Freed: its words, as many as it has when freed, count as wasted.
            EXPECT_EQ(S.ca.wasted(), wasted + ClauseAllocator::words(c.size(), true, false));
            EXPECT_EQ(S.learnts_literals, 0u);
            continue;
        }
        EXPECT_EQ(lits(c), k.learnt_after);
        EXPECT_EQ(c.lbd(), k.lbd_after);
        EXPECT_EQ(c.mark(), where == "core" ? (unsigned)CORE : where == "tier2" ? (unsigned)TIER2 : (unsigned)LOCAL);
        EXPECT_EQ(c.simplified(), where != "local");
        EXPECT_EQ(watchersOf(S, cr).size(), 2u);
        EXPECT_EQ(watchLists(S, cr), (std::set<int>{-D(c[0]), -D(c[1])}));
        EXPECT_EQ(S.learnts_literals, (uint64_t)c.size());
        EXPECT_EQ(S.ca.wasted(), wasted);  // shrinking in place wastes nothing
    }
}

TEST(Vivify, ClauseMovedToTheCoreIsNotVivifiedAgain)
{
    Solver S;
    S.garbage_frac = 1e9;
    ensureVars(S, 4);
    CRef cr = placeLearnt(S, {1, 2, 3, 4}, TIER2, 5, {1, 1, 2, 3});
    ASSERT_TRUE(S.simplifyAll());
    ASSERT_EQ(count(S.learnts_core, cr), 1);
    ASSERT_TRUE(S.ca[cr].simplified());

    // A later level-0 fact would shorten it, and a later one satisfy it: neither changes it.
    ASSERT_TRUE(add(S, {-4}));
    ASSERT_TRUE(S.simplifyAll());
    EXPECT_EQ(lits(S.ca[cr]), (std::vector<int>{1, 2, 3, 4}));
    ASSERT_TRUE(add(S, {3}));
    ASSERT_TRUE(S.simplifyAll());
    EXPECT_EQ(lits(S.ca[cr]), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(count(S.learnts_core, cr), 1);
    EXPECT_EQ(S.ca[cr].mark(), (unsigned)CORE);
}

TEST(Vivify, RemovedEntriesAreDroppedAndOkFalseIsFinal)
{
    Solver S;
    S.garbage_frac = 1e9;
    ensureVars(S, 6);
    CRef gone = placeLearnt(S, {1, 2, 3}, CORE, 3, {1, 2, 3});
    CRef kept = placeLearnt(S, {4, 5, 6}, CORE, 3, {1, 2, 3});
    S.removeClause(gone);
    ASSERT_TRUE(S.simplifyAll());
    ASSERT_EQ(S.learnts_core.size(), 1);
    EXPECT_EQ(S.learnts_core[0], kept);

    S.ok = false;
    EXPECT_FALSE(S.simplifyAll());
    EXPECT_FALSE(S.okay());
}

}  // namespace
