// The solver's clause database: the reader filling a real solver, normalisation of input
// clauses, watching, top-level simplification, locking and removal, garbage collection.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/Dimacs.h"
#include "core/Solver.h"
#include "support/solver_builder.h"
#include "support/capture.h"
#include "utils/ParseUtils.h"

using namespace Ostrel;
using namespace solver_builder;

namespace {


std::vector<std::vector<int>> clauseList(Solver& S, const vec<CRef>& cs)
{
    std::vector<std::vector<int>> r;
    for (int i = 0; i < cs.size(); i++) r.push_back(lits(S.ca[cs[i]]));
    return r;
}

void readText(Solver& S, const std::string& text)
{
    MemoryBuffer in((const uint8_t*)text.data(), text.size());
    parse_DIMACS_main(in, S);
}

// The watchers a correctly attached clause has: one on the negation of each of its first two
// literals, blocked by the other one, in the family of its size.
std::set<WatchEntry> expectedWatchers(Solver& S, CRef cr)
{
    const Clause& c = S.ca[cr];
    bool bin = c.size() == 2;
    return {WatchEntry(bin, -D(c[0]), D(c[1])), WatchEntry(bin, -D(c[1]), D(c[0]))};
}

//=================================================================================================
// The reader over a real solver.

TEST(SolverReading, MemoryBufferFillsTheSolver)
{
    Solver S;
    readText(S, "c small\np cnf 4 3\n1 -2 0\n4 2 3 0\n-4 0\n");
    EXPECT_EQ(S.nVars(), 4);
    EXPECT_TRUE(S.okay());
    EXPECT_EQ(clauseList(S, S.clauses), (std::vector<std::vector<int>>{{1, -2}, {2, 3, 4}}));
    EXPECT_EQ(trailOf(S), std::vector<int>{-4});
    EXPECT_EQ(S.level(3), 0);
    EXPECT_EQ(S.clauses_literals, 5u);
}

TEST(SolverReading, GzFileFillsTheSolver)
{
    Solver S;
    gzFile in = gzopen(TEST_DATA_DIR "/cnf/ph3.cnf", "rb");
    ASSERT_NE(in, nullptr);
    parse_DIMACS(in, S);
    gzclose(in);
    EXPECT_EQ(S.nVars(), 12);
    EXPECT_EQ(S.nClauses(), 22);
    EXPECT_TRUE(S.okay());
    EXPECT_EQ(S.nAssigns(), 0);
}

// Formulas that unit propagation alone refutes: the solver knows it once the input is read.
TEST(SolverReading, FormulasRefutedByUnitPropagationLeaveOkayFalse)
{
    const char* texts[] = {
        "p cnf 1 2\n1 0\n-1 0\n",                      // contradictory units
        "p cnf 0 1\n0\n",                              // an empty clause
        "p cnf 2 2\n0\n1 2 0\n",                       // an empty clause first, then more input
        "p cnf 2 3\n1 0\n-1 2 0\n-2 0\n",              // a unit contradicting a propagated literal
        "p cnf 3 4\n-1 2 0\n-1 -2 0\n3 2 0\n1 0\n",    // binary conflict while propagating a unit
        "p cnf 4 4\n-1 2 3 0\n-1 -2 0\n-1 -3 0\n1 0\n",  // conflict in a long clause
    };
    for (const char* t : texts) {
        Solver S;
        readText(S, t);
        EXPECT_FALSE(S.okay()) << t;
        EXPECT_FALSE(S.simplify()) << t;
        EXPECT_EQ(S.solveLimited(vec<Lit>()), l_False) << t;
    }
    for (const char* f : {"/cnf/unit5.cnf", "/cnf/unit9.cnf", "/cnf/splr-empty-clause.cnf"}) {
        Solver S;
        gzFile in = gzopen((std::string(TEST_DATA_DIR) + f).c_str(), "rb");
        ASSERT_NE(in, nullptr) << f;
        parse_DIMACS(in, S);
        gzclose(in);
        EXPECT_FALSE(S.okay()) << f;
    }
}

// Everything the reader leaves behind that later steps read: clauses, trail, watch lists.
std::string snapshot(Solver& S)
{
    std::string r = "vars " + std::to_string(S.nVars()) + " ok " + std::to_string(S.okay()) + " size " +
                    std::to_string(S.ca.size()) + " lits " + std::to_string(S.clauses_literals) + "\n";
    for (int i = 0; i < S.clauses.size(); i++) {
        r += std::to_string(S.clauses[i]) + ":";
        for (int d : lits(S.ca[S.clauses[i]])) r += " " + std::to_string(d);
        r += "\n";
    }
    r += "trail";
    for (int d : trailOf(S)) r += " " + std::to_string(d);
    r += "\nqhead " + std::to_string(S.qhead) + "\n";
    for (int v = 0; v < S.nVars(); v++)
        for (int s = 0; s < 2; s++)
            for (int bin = 0; bin < 2; bin++) {
                const Solver::WatchList ws = bin ? S.watches_bin[mkLit(v, s)] : S.watches[mkLit(v, s)];
                r += (bin ? "b" : "w") + std::to_string(D(mkLit(v, s))) + ":";
                for (int k = 0; k < ws.size(); k++)
                    r += " " + std::to_string(ws[k].cref) + "/" + std::to_string(D(ws[k].blocker));
                r += "\n";
            }
    return r;
}

// The program reads with bulk loading (clauses watched in one pass at the end); the state must
// be the one of attaching every clause as it is added.
TEST(SolverReading, BulkLoadingLeavesTheSameStateAsAttachingEachClause)
{
    std::vector<std::string> texts = {
        "p cnf 5 6\n1 2 3 0\n-1 2 0\n4 5 -2 0\n1 0\n3 -4 5 0\n-5 4 0\n",
        "p cnf 4 5\n1 2 0\n-2 3 4 0\n2 0\n-3 -4 0\n-4 0\n",
        "p cnf 3 4\n1 2 3 0\n-1 0\n-2 0\n-3 0\n",
    };
    std::ifstream answers(TEST_DATA_DIR "/cnf/answers.txt");
    std::string file, answer;
    while (answers >> file >> answer) {
        gzFile in = gzopen((std::string(TEST_DATA_DIR) + "/cnf/" + file).c_str(), "rb");
        ASSERT_NE(in, nullptr) << file;
        std::string text;
        char buf[65536];
        int n;
        while ((n = gzread(in, buf, sizeof buf)) > 0) text.append(buf, n);
        gzclose(in);
        texts.push_back(text);
    }
    ASSERT_GT(texts.size(), 70u);
    for (const std::string& t : texts) {
        Solver plain, bulk;
        readText(plain, t);
        bulk.setBulkLoad(true);
        readText(bulk, t);
        bulk.setBulkLoad(false);
        EXPECT_EQ(snapshot(bulk), snapshot(plain)) << t.substr(0, 200);
    }
}

//=================================================================================================
// addClause_.

struct NormCase {
    const char* name;
    std::vector<std::vector<int>> before;  // clauses added first
    std::vector<int> clause;
    bool result;
    std::vector<std::vector<int>> stored;  // `clauses` afterwards
    std::vector<int> trail;                // level-0 trail afterwards
};

TEST(SolverAddClause, NormalisationCases)
{
    const NormCase cases[] = {
        {"repeated literal becomes a unit", {}, {1, 1}, true, {}, {1}},
        {"tautology stores nothing", {}, {1, -1}, true, {}, {}},
        {"tautology among other literals", {}, {2, 1, -2, 3}, true, {}, {}},
        {"false literal dropped", {{-1}}, {1, 2, 3}, true, {{2, 3}}, {-1}},
        {"false literal leaves a unit", {{-1}}, {1, 2}, true, {}, {-1, 2}},
        {"satisfied clause not stored", {{2}}, {1, 2}, true, {}, {2}},
        {"literals sorted by code", {}, {3, 1, 2}, true, {{1, 2, 3}}, {}},
        {"mixed signs sorted by code", {}, {-3, 2, -1}, true, {{-1, 2, -3}}, {}},
        {"duplicates in a long clause", {}, {4, 2, 4, 2, 3}, true, {{2, 3, 4}}, {}},
        {"unit propagates at level 0", {{-1, 2}, {2, 3, 4}}, {1}, true, {{-1, 2}, {2, 3, 4}}, {1, 2}},
        {"empty clause", {}, {}, false, {}, {}},
        {"unit against an assigned literal", {{1}}, {-1}, false, {}, {1}},
        {"unit whose propagation conflicts", {{-1, 2}, {-1, -2}}, {1}, false, {{-1, 2}, {-1, -2}}, {1, 2}},
    };
    for (const NormCase& k : cases) {
        Solver S;
        ensureVars(S, 4);
        for (const auto& c : k.before) ASSERT_TRUE(add(S, c)) << k.name;
        EXPECT_EQ(add(S, k.clause), k.result) << k.name;
        EXPECT_EQ(S.okay(), k.result) << k.name;
        EXPECT_EQ(clauseList(S, S.clauses), k.stored) << k.name;
        EXPECT_EQ(trailOf(S), k.trail) << k.name;
        for (int i = 0; i < S.trail.size(); i++) EXPECT_EQ(S.level(var(S.trail[i])), 0) << k.name;
        // Once the clause set is unsatisfiable every later clause is refused.
        if (!k.result) {
            EXPECT_FALSE(add(S, {3, 4})) << k.name;
        }
    }
}

TEST(SolverAddClause, BinaryClausesAreWatchedOnlyInTheBinaryLists)
{
    Solver S;
    ASSERT_TRUE(add(S, {2, -1}));
    ASSERT_TRUE(add(S, {1, 3, -4}));
    ASSERT_EQ(S.clauses.size(), 2);
    CRef bin = S.clauses[0], lng = S.clauses[1];
    EXPECT_EQ(lits(S.ca[bin]), (std::vector<int>{-1, 2}));

    // (-1 v 2): the list of 1 ends with blocker 2, the list of -2 with blocker -1.
    EXPECT_EQ(watchersOf(S, bin), (std::set<WatchEntry>{WatchEntry(true, 1, 2), WatchEntry(true, -2, -1)}));
    EXPECT_EQ(D(S.watches_bin[L(1)].last().blocker), 2);
    EXPECT_EQ(D(S.watches_bin[L(-2)].last().blocker), -1);
    EXPECT_EQ(watchersOf(S, lng), (std::set<WatchEntry>{WatchEntry(false, -1, 3), WatchEntry(false, -3, 1)}));
    EXPECT_EQ(S.clauses_literals, 5u);
    EXPECT_EQ(S.learnts_literals, 0u);
}

//=================================================================================================
// simplify.

TEST(SolverSimplify, DeletesSatisfiedClausesAndRebuildsTheHeaps)
{
    Solver S;
    // The unit comes last, so the clause it satisfies is stored before it is known.
    readText(S, "p cnf 5 4\n1 2 3 0\n-1 2 4 0\n2 5 0\n1 0\n");
    ASSERT_TRUE(S.okay());
    ASSERT_EQ(S.nClauses(), 3);
    ASSERT_TRUE(S.order_heap_CHB.inHeap(0));

    ASSERT_TRUE(S.simplify());
    // (-1 2 4) lost its watch on -1 when the unit was propagated: the watch moved to 4.
    EXPECT_EQ(clauseList(S, S.clauses), (std::vector<std::vector<int>>{{2, 4, -1}, {2, 5}}));
    EXPECT_EQ(S.clauses_literals, 5u);
    EXPECT_EQ(S.simpDB_assigns, 1);
    EXPECT_EQ(S.simpDB_props, 5);
    for (Heap<Solver::VarOrderLt>* h : {&S.order_heap_CHB, &S.order_heap_VSIDS, &S.order_heap_distance}) {
        EXPECT_FALSE(h->inHeap(0));
        EXPECT_EQ(h->size(), 4);
        for (int v = 1; v < 5; v++) EXPECT_TRUE(h->inHeap(v));
    }

    // A second call right after finds nothing to do.
    std::vector<std::vector<int>> clauses = clauseList(S, S.clauses);
    uint32_t size = S.ca.size(), wasted = S.ca.wasted();
    int64_t props = S.simpDB_props;
    ASSERT_TRUE(S.simplify());
    EXPECT_EQ(clauseList(S, S.clauses), clauses);
    EXPECT_EQ(S.ca.size(), size);
    EXPECT_EQ(S.ca.wasted(), wasted);
    EXPECT_EQ(S.simpDB_props, props);
    EXPECT_EQ(S.order_heap_CHB.size(), 4);
}

// After a full run, simplify works again only once there is a new level-0 fact and as many
// literals have been propagated as the database holds.
TEST(SolverSimplify, WorksOnlyAfterNewFactsAndEnoughPropagation)
{
    struct Case {
        const char* name;
        bool new_fact;
        int64_t props;  // simpDB_props before the call
        bool works;
    };
    const Case cases[] = {
        {"no new fact", false, 0, false},
        {"new fact, propagation budget left", true, 1, false},
        {"new fact, budget used up", true, 0, true},
        {"new fact, budget overdrawn", true, -3, true},
    };
    for (const Case& k : cases) {
        Solver S;
        S.garbage_frac = 1e9;
        ASSERT_TRUE(add(S, {1}));
        ASSERT_TRUE(add(S, {2, 3, 4}));
        ASSERT_TRUE(S.simplify());
        if (k.new_fact) {
            ASSERT_TRUE(add(S, {5}));
        }
        // Clauses satisfied by the level-0 facts, placed without the normalisation of addClause_.
        CRef old_sat = attachNew(S, {3, 1, 4});
        S.clauses.push(old_sat);
        S.simpDB_props = k.props;
        ASSERT_TRUE(S.simplify()) << k.name;
        EXPECT_EQ(S.ca[old_sat].mark(), k.works ? 1u : 0u) << k.name;
        EXPECT_EQ(S.nClauses(), k.works ? 1 : 2) << k.name;
        if (k.works) {
            EXPECT_EQ(S.simpDB_assigns, S.nAssigns()) << k.name;
            EXPECT_EQ(S.simpDB_props, 3) << k.name;
        } else {
            EXPECT_EQ(S.simpDB_props, k.props) << k.name;
        }
    }
}

TEST(SolverSimplify, CleansTheLearntTiersAndDropsStaleEntries)
{
    Solver S;
    S.garbage_frac = 1e9;  // keep the references stable
    ensureVars(S, 5);
    CRef core_sat = attachNew(S, {3, 1, 4}, true);
    CRef t2 = attachNew(S, {2, 3, 4}, true);
    CRef moved = attachNew(S, {3, 4, 5}, true);  // promoted to the core: stale in tier 2
    CRef local_sat = attachNew(S, {5, 3, 1}, true);
    S.ca[core_sat].mark(CORE);
    S.ca[t2].mark(TIER2);
    S.ca[moved].mark(CORE);
    S.learnts_core.push(core_sat);
    S.learnts_core.push(moved);
    S.learnts_tier2.push(t2);
    S.learnts_tier2.push(moved);
    S.learnts_local.push(local_sat);
    ASSERT_TRUE(add(S, {1}));
    uint64_t lits_before = S.learnts_literals;

    ASSERT_TRUE(S.simplify());
    EXPECT_EQ(S.learnts_core.size(), 1);
    EXPECT_EQ(S.learnts_core[0], moved);
    EXPECT_EQ(S.learnts_tier2.size(), 1);
    EXPECT_EQ(S.learnts_tier2[0], t2);
    EXPECT_EQ(S.learnts_local.size(), 0);
    EXPECT_EQ(S.ca[core_sat].mark(), 1u);
    EXPECT_EQ(S.ca[local_sat].mark(), 1u);
    EXPECT_EQ(S.ca[moved].mark(), (unsigned)CORE);  // dropped from tier 2, not removed
    EXPECT_EQ(S.learnts_literals, lits_before - 6);
    EXPECT_EQ(watchersOf(S, moved), expectedWatchers(S, moved));
}

//=================================================================================================
// locked and removeClause.

struct LockCase {
    const char* name;
    std::vector<int> clause;  // stored in this order
    std::vector<int> falsified;  // assigned false by decisions first
    int implied;                 // assigned true next
    bool by_clause;              // its reason is the clause (else another clause)
    bool locked;
};

TEST(SolverLocked, LockedChecksTheTrueLiteralAndRemovalClearsTheReason)
{
    const LockCase cases[] = {
        {"binary, true literal second", {1, 2}, {1}, 2, true, true},
        {"binary, true literal first", {2, 1}, {1}, 2, true, true},
        {"binary, true literal implied elsewhere", {1, 2}, {1}, 2, false, false},
        {"long, implied first literal", {3, 1, 2}, {1, 2}, 3, true, true},
        {"long, first literal implied elsewhere", {3, 1, 2}, {1, 2}, 3, false, false},
    };
    for (const LockCase& k : cases) {
        Solver S;
        S.garbage_frac = 1e9;
        ensureVars(S, 5);
        CRef cr = attachNew(S, k.clause);
        CRef other = attachNew(S, {k.implied, 5});
        S.newDecisionLevel();
        for (int d : k.falsified) S.uncheckedEnqueue(L(-d), 1);
        S.uncheckedEnqueue(L(k.implied), 1, k.by_clause ? cr : other);
        EXPECT_EQ(S.locked(S.ca[cr]), k.locked) << k.name;

        uint32_t wasted = S.ca.wasted();
        int words = ClauseAllocator::words(k.clause.size(), false, false);
        S.removeClause(cr);
        EXPECT_EQ(S.ca[cr].mark(), 1u) << k.name;
        EXPECT_EQ(S.ca.wasted(), wasted + words) << k.name;
        EXPECT_EQ(S.reason(var(L(k.implied))), k.by_clause ? CRef_Undef : other) << k.name;
        EXPECT_EQ(S.value(L(k.implied)), l_True) << k.name;
        EXPECT_EQ(S.clauses_literals, 2u) << k.name;
        // Lazy detaching: both lists flagged, the watchers still there until cleaned.
        auto& family = k.clause.size() == 2 ? S.watches_bin : S.watches;
        EXPECT_TRUE(family.isDirty(~L(k.clause[0]))) << k.name;
        EXPECT_TRUE(family.isDirty(~L(k.clause[1]))) << k.name;
        family.cleanAll();
        EXPECT_TRUE(watchersOf(S, cr).empty()) << k.name;
    }
}

//=================================================================================================
// Garbage collection.

struct GcState {
    CRef A, B, C, D, E, F, G, H, I;
};

// Problem clauses, learnt clauses in every tier (one stale entry), reasons of assigned
// literals (long, binary and learnt) and two removed clauses.
void buildGcState(Solver& S, GcState& g)
{
    ensureVars(S, 12);
    g.A = attachNew(S, {5, 6, 7});
    g.C = attachNew(S, {2, 4});
    g.D = attachNew(S, {1, 8});
    g.B = attachNew(S, {1, 2, 3});
    g.E = attachNew(S, {6, 9, 10});
    for (CRef cr : {g.A, g.C, g.D, g.B, g.E}) S.clauses.push(cr);

    g.F = attachNew(S, {3, 9, 10}, true);
    g.G = attachNew(S, {4, 7, 9}, true);
    g.H = attachNew(S, {5, 8, 10}, true);
    g.I = attachNew(S, {11, 12, 4}, true);
    Clause& f = S.ca[g.F];
    f.mark(CORE), f.set_lbd(2), f.set_max(7), f.activity() = 0.25f, f.touched() = 11, f.setSimplified(true);
    Clause& gg = S.ca[g.G];
    gg.mark(TIER2), gg.set_lbd(5), gg.set_max(9), gg.touched() = 1234, gg.removable(false);
    Clause& h = S.ca[g.H];
    h.set_lbd(8), h.set_max(12), h.activity() = 3.5f, h.touched() = 99;
    S.learnts_core.push(g.F);
    S.learnts_tier2.push(g.G);
    S.learnts_local.push(g.H);
    S.learnts_local.push(g.F);  // stale: the clause now lives in the core tier
    S.learnts_local.push(g.I);

    S.newDecisionLevel();
    S.uncheckedEnqueue(L(-6), 1);
    S.uncheckedEnqueue(L(-7), 1);
    S.uncheckedEnqueue(L(5), 1, g.A);
    S.uncheckedEnqueue(L(-1), 1);
    S.uncheckedEnqueue(L(8), 1, g.D);  // binary reason, true literal second
    S.uncheckedEnqueue(L(-9), 1);
    S.uncheckedEnqueue(L(-10), 1);
    S.uncheckedEnqueue(L(3), 1, g.F);

    S.removeClause(g.E);
    S.removeClause(g.I);
    S.learnts_local.pop();
}

TEST(SolverGarbage, CollectionKeepsEveryLiveClauseReasonAndWatcher)
{
    Solver S;
    GcState g;
    buildGcState(S, g);

    const uint32_t live = S.ca.size() - S.ca.wasted();
    auto clauses = clauseList(S, S.clauses);
    auto core = clauseList(S, S.learnts_core);
    auto tier2 = clauseList(S, S.learnts_tier2);
    auto local = clauseList(S, S.learnts_local);
    clauses.erase(clauses.begin() + 4);  // E was removed
    std::vector<std::vector<int>> reasons;
    for (int i = 0; i < S.trail.size(); i++) {
        CRef r = S.reason(var(S.trail[i]));
        reasons.push_back(r == CRef_Undef ? std::vector<int>() : lits(S.ca[r]));
    }
    uint64_t clauses_literals = S.clauses_literals, learnts_literals = S.learnts_literals;

    S.garbageCollect();

    EXPECT_EQ(S.ca.wasted(), 0u);
    EXPECT_EQ(S.ca.size(), live);
    EXPECT_EQ(S.watches.nDirties(), 0);
    EXPECT_EQ(S.watches_bin.nDirties(), 0);
    EXPECT_EQ(clauseList(S, S.clauses), clauses);
    EXPECT_EQ(clauseList(S, S.learnts_core), core);
    EXPECT_EQ(clauseList(S, S.learnts_tier2), tier2);
    EXPECT_EQ(clauseList(S, S.learnts_local), local);
    EXPECT_EQ(S.learnts_local[1], S.learnts_core[0]);  // the stale entry follows its clause
    EXPECT_EQ(S.clauses_literals, clauses_literals);
    EXPECT_EQ(S.learnts_literals, learnts_literals);
    for (int i = 0; i < S.trail.size(); i++) {
        CRef r = S.reason(var(S.trail[i]));
        EXPECT_EQ(r == CRef_Undef ? std::vector<int>() : lits(S.ca[r]), reasons[i]) << "trail " << i;
        if (r != CRef_Undef) {
            EXPECT_TRUE(S.locked(S.ca[r])) << "trail " << i;
        }
    }

    // Every live clause is watched exactly as before, no watcher of a removed clause is left.
    int live_clauses = 0, watchers = 0;
    for (vec<CRef>* list : {&S.clauses, &S.learnts_core, &S.learnts_tier2})
        for (int i = 0; i < list->size(); i++) {
            EXPECT_EQ(S.ca[(*list)[i]].mark() == 1, false);
            EXPECT_EQ(watchersOf(S, (*list)[i]), expectedWatchers(S, (*list)[i]));
            live_clauses++;
        }
    EXPECT_EQ(watchersOf(S, S.learnts_local[0]), expectedWatchers(S, S.learnts_local[0]));
    live_clauses++;
    for (int v = 0; v < S.nVars(); v++)
        for (int s = 0; s < 2; s++) watchers += S.watches[mkLit(v, s)].size() + S.watches_bin[mkLit(v, s)].size();
    EXPECT_EQ(watchers, 2 * live_clauses);

    // Learnt attributes travel with the copy, except the highest level, which starts at 0.
    Clause& f = S.ca[S.learnts_core[0]];
    EXPECT_TRUE(f.learnt());
    EXPECT_EQ(f.mark(), (unsigned)CORE);
    EXPECT_EQ(f.lbd(), 2);
    EXPECT_EQ(f.activity(), 0.25f);
    EXPECT_EQ(f.touched(), 11u);
    EXPECT_TRUE(f.simplified());
    EXPECT_EQ(f.max(), 0);
    Clause& gg = S.ca[S.learnts_tier2[0]];
    EXPECT_EQ(gg.mark(), (unsigned)TIER2);
    EXPECT_EQ(gg.lbd(), 5);
    EXPECT_EQ(gg.touched(), 1234u);
    EXPECT_FALSE(gg.removable());
    EXPECT_EQ(gg.max(), 0);
    Clause& h = S.ca[S.learnts_local[0]];
    EXPECT_EQ(h.mark(), (unsigned)LOCAL);
    EXPECT_EQ(h.activity(), 3.5f);
    EXPECT_EQ(h.touched(), 99u);
    EXPECT_TRUE(h.removable());
    EXPECT_FALSE(S.ca[S.clauses[0]].learnt());
}

TEST(SolverGarbage, NewArenaIsLaidOutInWatchListOrder)
{
    Solver S;
    GcState g;
    buildGcState(S, g);
    S.garbageCollect();

    // Walking the lists by variable (positive literal first, long list then binary list):
    // -1 holds B (long) and D (binary), -2 adds C, -3 adds F, -4 adds G, -5 adds A then H.
    std::vector<std::vector<int>> expected = {{1, 2, 3}, {1, 8}, {2, 4}, {3, 9, 10}, {4, 7, 9}, {5, 6, 7}, {5, 8, 10}};
    std::vector<std::pair<CRef, std::vector<int>>> all;
    for (vec<CRef>* list : {&S.clauses, &S.learnts_core, &S.learnts_tier2, &S.learnts_local})
        for (int i = 0; i < list->size(); i++) all.push_back({(*list)[i], lits(S.ca[(*list)[i]])});
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    ASSERT_EQ(all.size(), expected.size());
    CRef at = 0;
    for (size_t i = 0; i < all.size(); i++) {
        EXPECT_EQ(all[i].second, expected[i]) << "position " << i;
        EXPECT_EQ(all[i].first, at) << "position " << i;
        const Clause& c = S.ca[all[i].first];
        at += ClauseAllocator::words(c.size(), c.learnt(), false);
    }
    EXPECT_EQ(at, S.ca.size());
}

TEST(SolverGarbage, CollectionLinePrintedAtVerbosityTwoOnly)
{
    uint32_t old_bytes, new_bytes;
    {
        Solver S;
        GcState g;
        buildGcState(S, g);
        old_bytes = S.ca.size() * 4;
        new_bytes = (S.ca.size() - S.ca.wasted()) * 4;
    }
    char line[200];
    snprintf(line, sizeof line, "c |  Garbage collection:   %12d bytes => %12d bytes             |\n", (int)old_bytes,
             (int)new_bytes);
    for (int verb : {0, 1, 2, 3}) {
        Captured c = runCaptured([verb] {
            Solver S;
            GcState g;
            buildGcState(S, g);
            S.verbosity = verb;
            S.garbageCollect();
        });
        EXPECT_EQ(c.status, kCaptureReturned);
        EXPECT_EQ(c.out, verb >= 2 ? std::string(line) : std::string()) << "verbosity " << verb;
        EXPECT_EQ(c.err, "");
    }
}

}  // namespace
