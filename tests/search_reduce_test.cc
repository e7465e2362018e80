// The learnt clause tiers: the deletion order of the local tier, its halving with protection,
// locking and stale entries, and the review that demotes idle tier-2 clauses.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/Solver.h"
#include "support/solver_builder.h"

using namespace Ostrel;
using namespace solver_builder;

namespace {

// Builds learnt clauses with chosen properties, runs the solver's reductions on them and checks
// which clauses go, which stay and what state the survivors carry. For the local tier, buildLocal
// turns shapes into attached clauses, which are then compared pairwise or passed through reduceDB;
// the references it returns keep the order of the shapes, so expectations can be written as
// indices. The tier-2 test sets up its own clauses because its outcome hangs on touch and conflict
// counts, which must be in place before the review is called.
struct Shape {
    int size, lbd, max;
    // False protects the clause from one reduction, which sets the flag back to true.
    bool removable = true;
    bool locked = false;
    unsigned mark = LOCAL;
};

// Allocates each learnt clause over variables of its own, attaches it and lists it in
// learnts_local (stale entries too). A locked clause is made the reason of its first literal.
std::vector<CRef> buildLocal(Solver& S, const std::vector<Shape>& shapes)
{
    std::vector<CRef> crs;
    int next = 0;
    for (const Shape& s : shapes) {
        ensureVars(S, next + s.size);
        vec<Lit> ps;
        for (int i = 0; i < s.size; i++) ps.push(mkLit(next + i));
        next += s.size;
        CRef cr = S.ca.alloc(ps, true);
        Clause& c = S.ca[cr];
        c.set_lbd(s.lbd);
        c.set_max(s.max);
        c.removable(s.removable);
        c.mark(s.mark);
        S.attachClause(cr);
        // The clause's variables are new, so c[0] is still unassigned, as an unchecked enqueue
        // requires.
        if (s.locked) S.uncheckedEnqueue(c[0], 0, cr);
        S.learnts_local.push(cr);
        crs.push_back(cr);
    }
    return crs;
}

// Both ends are included, so ladder(10, 19) gives ten clauses. With max equal to lbd every gap is
// 0 and the LBD alone decides the order.
std::vector<Shape> ladder(int from, int to)
{
    std::vector<Shape> v;
    for (int l = from; l <= to; l++) v.push_back({3, l, l});
    return v;
}

TEST(ReduceOrder, DeletionOrderOfTheLocalTier)
{
    struct Case {
        const char* name;
        Shape x, y;
        // True means x sorts before y and is deleted earlier.
        bool less;
    };
    // Swapped pairs check that the order is strict: equal clauses must give false both ways. In
    // the last row the gaps are 0 - 5 = -5 and 6 - 5 = 1, so x comes first; read as unsigned, -5
    // would be huge and x would come last.
    const Case cases[] = {
        {"long before binary", {3, 2, 2}, {2, 9, 9}, true},
        {"binary after long", {2, 9, 9}, {3, 2, 2}, false},
        {"binaries are equal", {2, 1, 1}, {2, 9, 9}, false},
        {"binaries are equal, reversed", {2, 9, 9}, {2, 1, 1}, false},
        {"higher LBD first", {3, 6, 6}, {4, 5, 9}, true},
        {"lower LBD later", {4, 5, 9}, {3, 6, 6}, false},
        {"equal LBD: smaller max - lbd first", {3, 5, 7}, {3, 5, 9}, true},
        {"equal LBD: larger max - lbd later", {3, 5, 9}, {3, 5, 7}, false},
        {"equal LBD and gap", {3, 5, 8}, {5, 5, 8}, false},
        {"gap compared as signed", {3, 5, 0}, {3, 5, 6}, true},
    };
    for (const Case& k : cases) {
        Solver S;
        std::vector<CRef> crs = buildLocal(S, {k.x, k.y});
        EXPECT_EQ(Solver::reduceDB_lt(S.ca)(crs[0], crs[1]), k.less) << k.name;
    }
}

struct ReduceCase {
    const char* name;
    std::vector<Shape> clauses;
    std::set<int> removed;  // indices into clauses
};

// The shapes are taken by value, so changing one leaves the caller's list intact for the other
// rows.
ReduceCase withChange(const char* name, std::vector<Shape> v, int index, void (*change)(Shape&), std::set<int> removed)
{
    change(v[index]);
    return {name, v, removed};
}

TEST(ReduceLocal, RemovesTheFirstHalfWithProtectionLockingAndStaleEntries)
{
    std::vector<Shape> ten = ladder(10, 19);  // index i has LBD 10 + i
    std::vector<Shape> stale = ten;
    stale.push_back({3, 25, 25, true, false, TIER2});
    stale.push_back({3, 24, 24, true, false, CORE});
    std::vector<Shape> binaries = {{2, 1, 1}, {3, 10, 10}, {2, 1, 1}, {3, 11, 11}, {2, 9, 9}, {3, 12, 12}};
    // Half of ten is 5, so LBD 19 down to 15 go, indices 9 to 5. Protecting index 9 moves the
    // limit one further and index 4 goes instead, while a locked index 7 uses up one of the five
    // places. With two stale entries the list has 12 and the limit is 6; their LBDs 25 and 24 sort
    // first and take two places, leaving four deletions. In the last row the gaps 4, 1 and 22 put
    // index 1 first, then 0.
    const ReduceCase cases[] = {
        {"half of ten", ten, {5, 6, 7, 8, 9}},
        withChange("protected first clause pushes the boundary", ten, 9, [](Shape& s) { s.removable = false; },
                   {4, 5, 6, 7, 8}),
        withChange("locked clause counts against the half", ten, 7, [](Shape& s) { s.locked = true; }, {5, 6, 8, 9}),
        {"stale entries count against the half", stale, {6, 7, 8, 9}},
        {"binary clauses sort last", binaries, {1, 3, 5}},
        {"equal LBD: smaller gap first", {{3, 8, 12}, {3, 8, 9}, {3, 8, 30}, {3, 2, 3}}, {0, 1}},
    };
    for (const ReduceCase& k : cases) {
        Solver S;
        S.garbage_frac = 1e9;  // keep the references valid for the checks
        std::vector<CRef> crs = buildLocal(S, k.clauses);
        // Taken after attaching; each deleted clause must lower it by its size, while stale and
        // kept clauses stay counted.
        uint64_t lits = S.learnts_literals;
        S.reduceDB();

        std::set<CRef> listed;
        for (int i = 0; i < S.learnts_local.size(); i++) listed.insert(S.learnts_local[i]);
        for (size_t i = 0; i < crs.size(); i++) {
            const Clause& c = S.ca[crs[i]];
            const Shape& s = k.clauses[i];
            std::string what = std::string(k.name) + ", clause " + std::to_string(i);
            if (k.removed.count(i)) {
                EXPECT_EQ(c.mark(), 1u) << what;
                EXPECT_FALSE(listed.count(crs[i])) << what;
                lits -= s.size;
            } else if (s.mark != LOCAL) {
                EXPECT_EQ(c.mark(), s.mark) << what;  // stale: left alone, only unlisted
                EXPECT_FALSE(listed.count(crs[i])) << what;
            } else {
                EXPECT_EQ(c.mark(), (unsigned)LOCAL) << what;
                EXPECT_TRUE(listed.count(crs[i])) << what;
                // Protection is used up: the clause spared at index 9 can be deleted by the next
                // reduction.
                EXPECT_TRUE(c.removable()) << what;
            }
        }
        EXPECT_EQ(S.learnts_literals, lits) << k.name;
        // The set merges duplicates, so equal sizes show that no clause is listed twice.
        EXPECT_EQ((int)listed.size(), S.learnts_local.size()) << k.name;
    }
}

TEST(ReduceLocal, CollectsGarbageAfterwards)
{
    Solver S;
    // The returned references are ignored because the collection moves clauses; the survivors are
    // reached through learnts_local instead.
    buildLocal(S, ladder(10, 29));
    S.reduceDB();
    EXPECT_EQ(S.ca.wasted(), 0u);
    ASSERT_EQ(S.learnts_local.size(), 10);
    for (int i = 0; i < S.learnts_local.size(); i++) {
        const Clause& c = S.ca[S.learnts_local[i]];
        EXPECT_EQ(c.size(), 3);
        EXPECT_LT(c.lbd(), 20);
        EXPECT_EQ(c.mark(), (unsigned)LOCAL);
    }
    // Of LBD 10 to 29 the upper ten are deleted, leaving 10 clauses of 3 literals.
    EXPECT_EQ(S.learnts_literals, 30u);
}

TEST(ReduceTier2, IdleClausesAreDemotedUnlessLocked)
{
    struct Case {
        const char* name;
        uint32_t touched;
        uint64_t conflicts;
        bool locked;
        unsigned mark;
        const char* outcome;  // "kept", "demoted" or "dropped"
    };
    // A clause is demoted when touched + 30000 is less than conflicts: 10000 + 30000 = 40000 stays
    // at 40000 and goes at 40001. In the last row the sum 4294997000 wraps to 29704, which is
    // below 4294967100.
    const Case cases[] = {
        {"touched 10000, review at 40000", 10000, 40000, false, TIER2, "kept"},
        {"touched 10000, review at 40001", 10000, 40001, false, TIER2, "demoted"},
        {"locked clause stays however old", 0, 100000, true, TIER2, "kept"},
        {"stale entry of a core clause", 0, 100000, false, CORE, "dropped"},
        {"sum taken in 32 bits", 4294967000u, 4294967100ull, false, TIER2, "demoted"},
    };
    for (const Case& k : cases) {
        Solver S;
        ensureVars(S, 4);
        vec<Lit> ps;
        for (int i = 0; i < 4; i++) ps.push(mkLit(i));
        CRef keep = S.ca.alloc(ps, true);  // a fresh clause listed before, always kept
        S.ca[keep].mark(TIER2);
        S.ca[keep].touched() = (uint32_t)(k.conflicts - 30000);  // exactly at the bound
        S.attachClause(keep);
        CRef cr = S.ca.alloc(ps, true);
        Clause& c = S.ca[cr];
        c.mark(k.mark);
        c.touched() = k.touched;
        c.set_lbd(5);
        c.removable(false);
        // Differs from cla_inc, so the checks can tell an untouched activity from a reset one.
        c.activity() = 7.0f;
        S.attachClause(cr);
        if (k.locked) S.uncheckedEnqueue(c[0], 0, cr);
        S.learnts_tier2.push(keep);
        S.learnts_tier2.push(cr);
        S.learnts_local.push(keep);  // a stale local entry, untouched by the review
        S.conflicts = k.conflicts;
        S.cla_inc = 2.5;

        S.reduceDB_Tier2();
        std::string outcome = k.outcome;
        ASSERT_GE(S.learnts_tier2.size(), 1) << k.name;
        EXPECT_EQ(S.learnts_tier2[0], keep) << k.name;
        // A dropped entry leaves tier 2 without joining the local list, so both sizes end at 1.
        EXPECT_EQ(S.learnts_tier2.size(), outcome == "kept" ? 2 : 1) << k.name;
        EXPECT_EQ(S.learnts_local.size(), outcome == "demoted" ? 2 : 1) << k.name;
        if (outcome == "demoted") {
            EXPECT_EQ(S.learnts_local[1], cr) << k.name;
            EXPECT_EQ(c.mark(), (unsigned)LOCAL) << k.name;
            // Activity restarts from zero and gets one increment: 2.5, not 7 + 2.5 = 9.5.
            EXPECT_FLOAT_EQ(c.activity(), 2.5f) << k.name;
        } else {
            EXPECT_EQ(c.mark(), k.mark) << k.name;
            EXPECT_EQ(c.activity(), 7.0f) << k.name;
        }
        EXPECT_EQ(c.lbd(), 5) << k.name;
        EXPECT_FALSE(c.removable()) << k.name;
        // Demotion does not count as a touch, so the old stamp remains.
        EXPECT_EQ(c.touched(), k.touched) << k.name;
        EXPECT_EQ(S.ca[keep].mark(), (unsigned)TIER2) << k.name;
    }
}

}  // namespace
