// Per-literal watch lists with lazy deletion, over the solver's watcher and deletion test.
#include <gtest/gtest.h>

#include <vector>

#include "core/OccLists.h"
#include "core/Solver.h"
#include "mtl/Alg.h"

using namespace Ostrel;

namespace {

// Tests lists of clause watchers, one list per literal, from which the watchers of removed clauses
// are dropped late. Removing a clause only sets its mark to 1; smudge() records a list as dirty,
// and clean() or cleanAll() later drops the watchers that WatcherDeleted reports. The fixture uses
// one allocator for the clauses and for that deletion test, so a mark set through ca is seen by
// the next cleaning. The tests therefore mark, smudge and clean in that order, and look at the
// lists between steps through refsIn().
typedef Solver::Watcher Watcher;
typedef OccLists<Lit, Watcher, Solver::WatcherDeleted> WatchLists;

struct WatchListsTest : ::testing::Test {
    // Declared before lists because members are initialised in this order and the deletion test in
    // lists is built from ca.
    ClauseAllocator ca{0};
    WatchLists lists{Solver::WatcherDeleted(ca)};
    std::vector<CRef> crefs;

    void SetUp() override
    {
        lists.init(mkLit(3, true));  // codes 0..7: variables 0..3
        vec<Lit> lits;
        // Clause 0 gets variables 0, 1 and 2 with the middle one negated. Clauses 4 and 5 repeat
        // the literals of 0 and 1, so only their references tell them apart.
        for (int i = 0; i < 6; i++) {
            lits.clear();
            lits.push(mkLit(i % 4));
            lits.push(mkLit((i + 1) % 4, true));
            lits.push(mkLit((i + 2) % 4));
            crefs.push_back(ca.alloc(lits));
        }
    }

    // Touches no list and frees nothing: the clause stays readable, which the deletion test needs
    // when it looks at the mark later.
    void removeClause(int i) { ca[crefs[i]].mark(1); }

    // Reads in list order and without cleaning, so watchers of removed clauses still show up.
    std::vector<CRef> refsIn(Lit p)
    {
        std::vector<CRef> out;
        WatchLists::List ws = lists[p];
        for (int i = 0; i < ws.size(); i++) out.push_back(ws[i].cref);
        return out;
    }
};

}  // namespace

TEST_F(WatchListsTest, InitOfCodeSevenMakesEightEmptyCleanLists)
{
    WatchLists fresh{Solver::WatcherDeleted(ca)};
    EXPECT_EQ(fresh.size(), 0);
    fresh.init(toLit(7));
    EXPECT_EQ(fresh.size(), 8);
    for (int code = 0; code < 8; code++) {
        EXPECT_EQ(fresh[toLit(code)].size(), 0) << code;
        EXPECT_FALSE(fresh.isDirty(toLit(code))) << code;
    }
    EXPECT_EQ(fresh.nDirties(), 0);

    // Growing further keeps existing lists as they were.
    fresh[toLit(2)].push(Watcher(crefs[0], mkLit(0)));
    fresh.init(toLit(9));
    EXPECT_EQ(fresh.size(), 10);
    EXPECT_EQ(fresh[toLit(2)].size(), 1);
    fresh.init(toLit(4));  // smaller: nothing changes
    EXPECT_EQ(fresh.size(), 10);
}

TEST_F(WatchListsTest, SmudgeTwiceListsTheLiteralOnce)
{
    Lit p = mkLit(2, true);
    lists.smudge(p);
    lists.smudge(p);
    lists.smudge(mkLit(0));
    EXPECT_TRUE(lists.isDirty(p));
    EXPECT_TRUE(lists.isDirty(mkLit(0)));
    EXPECT_FALSE(lists.isDirty(mkLit(1)));
    EXPECT_EQ(lists.nDirties(), 2);
    lists.cleanAll();
    EXPECT_EQ(lists.nDirties(), 0);
    EXPECT_FALSE(lists.isDirty(p));
}

TEST_F(WatchListsTest, CleanOfAllLiveDirtyListKeepsWatchersAndOrder)
{
    Lit p = mkLit(1);
    // The clauses go in out of order so that a cleaning that sorted or reversed the list would be
    // noticed.
    for (int i : {4, 0, 3, 1}) lists[p].push(Watcher(crefs[i], mkLit(i % 4)));
    lists.smudge(p);
    lists.clean(p);
    EXPECT_EQ(refsIn(p), (std::vector<CRef>{crefs[4], crefs[0], crefs[3], crefs[1]}));
    EXPECT_FALSE(lists.isDirty(p));
    EXPECT_EQ(lists[p][2].blocker, mkLit(3));
}

TEST_F(WatchListsTest, RemovedClauseWatcherStaysVisibleUntilCleanAll)
{
    Lit p = mkLit(0, true), q = mkLit(3);
    for (int i = 0; i < 5; i++) lists[p].push(Watcher(crefs[i], mkLit(1)));
    lists[q].push(Watcher(crefs[2], mkLit(0)));
    lists[q].push(Watcher(crefs[5], mkLit(0)));

    // Clause 2 sits in the middle of p's list and clause 4 at its end, so cleaning has to close a
    // gap as well as cut the tail. In q's list the first watcher goes.
    removeClause(2);
    removeClause(4);
    lists.smudge(p);
    lists.smudge(q);

    // Lazy: operator[] shows the list unchanged.
    EXPECT_EQ(refsIn(p), (std::vector<CRef>{crefs[0], crefs[1], crefs[2], crefs[3], crefs[4]}));
    EXPECT_EQ(refsIn(q), (std::vector<CRef>{crefs[2], crefs[5]}));

    lists.cleanAll();
    EXPECT_EQ(refsIn(p), (std::vector<CRef>{crefs[0], crefs[1], crefs[3]}));
    EXPECT_EQ(refsIn(q), (std::vector<CRef>{crefs[5]}));
    EXPECT_FALSE(lists.isDirty(p));
    EXPECT_FALSE(lists.isDirty(q));
    EXPECT_EQ(lists.nDirties(), 0);

    // A list that was never smudged is not cleaned, even when it holds a removed clause.
    Lit r = mkLit(2);
    // Clause 4 is still marked as removed from above; only the missing smudge keeps its watcher
    // here.
    lists[r].push(Watcher(crefs[4], mkLit(0)));
    lists.cleanAll();
    EXPECT_EQ(refsIn(r), (std::vector<CRef>{crefs[4]}));
}

TEST_F(WatchListsTest, SmudgedThenCleanedLiteralIsSkippedByCleanAll)
{
    Lit p = mkLit(1, true), q = mkLit(2);
    lists[p].push(Watcher(crefs[0], mkLit(0)));
    lists[p].push(Watcher(crefs[1], mkLit(0)));
    lists[q].push(Watcher(crefs[1], mkLit(0)));
    removeClause(1);
    lists.smudge(p);
    lists.smudge(q);
    // Clears p's dirty flag but leaves p among the recorded literals, so the count below is still
    // 2, for p and q.
    lists.clean(p);
    EXPECT_EQ(refsIn(p), (std::vector<CRef>{crefs[0]}));
    EXPECT_FALSE(lists.isDirty(p));
    EXPECT_EQ(lists.nDirties(), 2);  // p stays listed until cleanAll

    // Watchers added to p after its clean, of a removed clause, show that p is not cleaned again.
    lists[p].push(Watcher(crefs[1], mkLit(0)));
    lists.cleanAll();
    EXPECT_EQ(refsIn(p), (std::vector<CRef>{crefs[0], crefs[1]}));
    EXPECT_EQ(refsIn(q), (std::vector<CRef>{}));
    EXPECT_EQ(lists.nDirties(), 0);
}

TEST_F(WatchListsTest, WatcherEqualityIgnoresBlockerAndRemoveTakesTheMatchingClause)
{
    EXPECT_TRUE(Watcher(crefs[0], mkLit(1)) == Watcher(crefs[0], mkLit(2)));
    EXPECT_TRUE(Watcher(crefs[0], mkLit(1)) != Watcher(crefs[1], mkLit(1)));

    Lit p = mkLit(3, true);
    lists[p].push(Watcher(crefs[0], mkLit(2)));
    lists[p].push(Watcher(crefs[1], mkLit(2)));  // same blocker, other clause
    // Equality compares the clause reference, so the second watcher goes although the first has
    // the same blocker.
    remove(lists[p], Watcher(crefs[1], mkLit(2)));
    ASSERT_EQ(lists[p].size(), 1);
    EXPECT_EQ(lists[p][0].cref, crefs[0]);
}

TEST_F(WatchListsTest, DeletionTestReadsMarkOne)
{
    Solver::WatcherDeleted deleted(ca);
    Watcher w(crefs[3], mkLit(0));
    // Mark 3 shares its lowest bit with 1, so a deletion test that looked at that bit alone would
    // fail here.
    for (unsigned m : {0u, 2u, 3u}) {
        ca[crefs[3]].mark(m);
        EXPECT_FALSE(deleted(w)) << m;
    }
    ca[crefs[3]].mark(1);
    EXPECT_TRUE(deleted(w));
    EXPECT_EQ(sizeof(Watcher), 8u);
}
