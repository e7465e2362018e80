// On-the-fly strengthening and subsumption (-otfs): on implication graphs built by hand the
// reasons and the conflicting clause lose the literals the resolvents show redundant (and no
// more: a reason with a literal of level 0 stays), the learnt clause replaces the clause it
// subsumes, and the rewritten clauses are watched by free literals; whole searches agree with
// brute force, models checked; DRAT and LRAT proofs of its runs are accepted by the
// repository's checkers; the portfolio answers as recorded with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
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

std::vector<int> sorted(std::vector<int> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// A trail built step by step: {0, d} decides d, {lv, implied, others...} places the clause
// (implied first) and assigns implied at level lv; the conflict is placed last. Each named
// clause is compared with its expected literals (as a set) after one conflict handled as the
// search handles it; an empty expectation means the clause is unchanged.
struct Step {
    const char* name;
    int level;  // 0: a decision; -1: a unit at level 0
    std::vector<int> lits;
    bool learnt;
};

struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<int> conflict;
    std::map<std::string, std::vector<int>> expected;  // by name ("K" is the conflict)
    std::vector<int> learnt;                           // the learnt clause, as a set
    uint64_t irred, learnt_count, removed, replaced;
};

const std::vector<Case> kCases = {
    // x's reason drops x with two literals of level 2 left; then the resolvent (-b -a) is a
    // strict subset of the conflict and the learnt clause: the conflict becomes it.
    {"reason strengthened, conflict replaced",
     {{"", 0, {1}, false}, {"", 0, {2}, false}, {"Y", 2, {3, -2}, false}, {"C", 2, {4, -3, -2, -1}, false}},
     {-4, -3, -2, -1},
     {{"C", {-3, -2, -1}}, {"K", {-2, -1}}},
     {-2, -1},
     2, 0, 3, 1},
    // The last resolvent is x's learnt reason without x: the learnt clause takes its place.
    {"learnt reason replaced",
     {{"", 0, {1}, false}, {"", 0, {5}, false}, {"", 0, {2}, false}, {"C", 3, {4, -2, -1, -5}, true}},
     {-4, -2, -5},
     {{"C", {-2, -1, -5}}},
     {-2, -1, -5},
     0, 1, 1, 1},
    // A literal of level 0 in the reason: the analysis leaves it out, and the resolvent
    // (-b -a) has |C| - 1 literals without being C without x. C stays; the conflict does not.
    {"reason with a level-0 literal stays",
     {{"Z", -1, {6}, false}, {"", 0, {1}, false}, {"", 0, {2}, false}, {"C", 2, {4, -2, -6}, false}},
     {-4, -2, -1},
     {{"K", {-2, -1}}},
     {-2, -1},
     1, 0, 1, 1},
    // Resolvents that take in other literals: nothing is strengthened.
    {"no subset",
     {{"", 0, {1}, false}, {"", 0, {5}, false}, {"", 0, {2}, false}, {"C", 3, {4, -2, -1}, false}},
     {-4, -2, -5},
     {},
     {-2, -1, -5},
     0, 0, 0, 0},
};

TEST(Otfs, HandBuiltGraphs)
{
    for (const Case& t : kCases) {
        SCOPED_TRACE(t.what);
        Solver S;
        S.otfs = true;
        std::map<std::string, CRef> named;
        for (const Step& s : t.steps) {
            if (s.level == 0) {
                decide(S, s.lits[0]);
                continue;
            }
            if (s.level < 0) {
                ensureVars(S, std::abs(s.lits[0]));
                S.uncheckedEnqueue(L(s.lits[0]));
                continue;
            }
            CRef cr = place(S, s.lits, s.learnt);
            if (s.learnt) S.learnts_local.push(cr), S.ca[cr].set_lbd(s.lits.size());
            named[s.name] = cr;
            S.uncheckedEnqueue(L(s.lits[0]), s.level, cr);
        }
        named["K"] = place(S, t.conflict);
        std::map<std::string, std::vector<int>> before;
        for (const auto& n : named) before[n.first] = sorted(lits(S.ca[n.second]));

        vec<Lit> learnt;
        int bt = 0, lbd = 0, max = 0;
        S.analyze(named["K"], learnt, bt, lbd, max);
        ASSERT_EQ(sorted(dimacs(learnt)), sorted(t.learnt));
        const CRef into = S.otfsPrepare(named["K"], learnt);
        S.cancelUntil(bt);
        S.otfsRewrite();
        if (into != CRef_Undef) {
            S.otfsReplace(into, learnt, lbd - 1);
            S.uncheckedEnqueue(learnt[0], bt, into);
        }

        for (const auto& n : named) {
            const auto e = t.expected.find(n.first);
            const std::vector<int> want = e == t.expected.end() ? before[n.first] : sorted(e->second);
            const Clause& c = S.ca[n.second];
            EXPECT_EQ(sorted(lits(c)), want) << n.first;
            // Watched by its first two literals, each once, in the family of its size.
            const std::set<WatchEntry> w = watchersOf(S, n.second);
            ASSERT_EQ(w.size(), 2u) << n.first;
            for (const WatchEntry& x : w) {
                EXPECT_EQ(std::get<0>(x), c.size() == 2) << n.first;
                EXPECT_TRUE(std::get<1>(x) == -D(c[0]) || std::get<1>(x) == -D(c[1])) << n.first;
            }
            if (e != t.expected.end() && n.second != into) {
                // A strengthened clause that is not the learnt one has neither watch false.
                EXPECT_NE(S.value(c[0]), l_False) << n.first;
                EXPECT_NE(S.value(c[1]), l_False) << n.first;
            }
        }
        if (into != CRef_Undef) {
            EXPECT_EQ(dimacs(learnt), lits(S.ca[into]));
        }
        EXPECT_EQ(S.otfs_irred, t.irred);
        EXPECT_EQ(S.otfs_learnt, t.learnt_count);
        EXPECT_EQ(S.otfs_removed, t.removed);
        EXPECT_EQ(S.otfs_subsumed, t.replaced);
        EXPECT_EQ(S.propagate(), CRef_Undef);
    }
}

const std::vector<std::vector<std::pair<const char*, double>>> kSettings = {
    {{"otfs", 1}},
    // Every backjump chronological, and none.
    {{"otfs", 1}, {"chrono", 1}, {"confl-to-chrono", 0}},
    {{"otfs", 1}, {"chrono", -1}},
    {{"otfs", 1}, {"shrink", 1}},
    {{"otfs", 1}, {"extended", 1}, {"rephase-int", 50}},
};

// 3-SAT with a share of binary clauses and a few units.
Cnf mixedCnf(Rng& rng, int vars, double ratio)
{
    Cnf f = testcnf::randomKSat(rng, vars, (int)(vars * ratio), 3);
    const int bins = (int)(vars * (0.4 + 0.4 * rng.unit()));
    for (int i = 0; i < bins; i++) {
        const int a = 1 + (int)rng.below(vars);
        int b = 1 + (int)rng.below(vars);
        if (b == a) b = a % vars + 1;
        f.clauses.push_back({rng.chance(0.5) ? a : -a, rng.chance(0.5) ? b : -b});
    }
    std::vector<int> units;
    for (int i = 0, n = (int)rng.below(3); i < n; i++) units.push_back((1 + (int)rng.below(vars)) * (rng.chance(0.5) ? 1 : -1));
    return testcnf::withUnits(f, units);
}

TEST(Otfs, RandomFormulasAgreeWithBruteForce)
{
    int sat = 0, n = 0;
    uint64_t strengthened = 0, replaced = 0;
    for (int i = 0; i < 2500; i++) {
        Rng rng(0x07F50000 + (uint64_t)i);
        Cnf f;
        const int vars = 14 + (int)rng.below(5);
        switch (i % 4) {
        case 0: f = testcnf::randomSmallCnf(rng); break;
        case 1: f = testcnf::randomKSat(rng, vars, (int)(vars * (3.9 + 0.7 * rng.unit())), 3); break;
        case 2: f = mixedCnf(rng, vars, 2.6 + 0.8 * rng.unit()); break;
        default: f = testcnf::randomKSat(rng, vars, (int)(vars * (18 + 6 * rng.unit())), 5); break;
        }
        const bool expected = testcnf::bruteForceSatisfiable(f);
        const size_t setting = (i / 4) % kSettings.size();
        const std::string what = "formula " + std::to_string(i) + " (setting " + std::to_string(setting) + "):\n" + testcnf::toDimacs(f);
        Solver S;
        for (const auto& o : kSettings[setting]) ASSERT_TRUE(S.setOption(o.first, o.second)) << o.first;
        loadCnf(S, f);
        const lbool got = S.simplify() ? S.solveLimited(vec<Lit>()) : l_False;
        ASSERT_EQ(got == l_True ? "SAT" : got == l_False ? "UNSAT" : "UNKNOWN", expected ? "SAT" : "UNSAT") << what;
        if (expected) {
            int failed = -1;
            ASSERT_TRUE(testcnf::satisfiesAll(f, modelValues(S), &failed)) << "clause " << failed + 1 << "; " << what;
        }
        strengthened += S.otfs_irred + S.otfs_learnt;
        replaced += S.otfs_subsumed;
        sat += expected;
        n++;
    }
    EXPECT_GT(sat, n / 4);
    EXPECT_GT(n - sat, n / 4);
    // The searches do strengthen clauses, and replace some by the learnt clause.
    EXPECT_GT(strengthened, 1000u);
    EXPECT_GT(replaced, 100u);
}

// Proofs of runs with the option, in every form (DRAT and LRAT, text and binary), accepted by
// the repository's checkers: the bundled unsatisfiable formulas and random 3-SAT formulas past
// the threshold, half of them with binary clauses and units.
TEST(Otfs, ProofsAreAccepted)
{
    TempDir dir;
    const std::vector<std::vector<std::string>> options = {
        {"-otfs"}, {"-extended", "-otfs"}, {"-otfs", "-chrono=1", "-confl-to-chrono=0"}, {"-otfs", "-shrink"}};
    prooftest::OptionRuns runs;
    prooftest::addBundledUnsat(runs, options);
    for (int i = 0; i < 32; i++) {
        Rng rng(0x07F60000 + (uint64_t)i);
        const int vars = 50 + (int)rng.below(30);
        const std::string path = dir.file("r" + std::to_string(i) + ".cnf");
        const Cnf f = i % 2 ? testcnf::randomKSat(rng, vars, (int)(vars * 5.0), 3) : mixedCnf(rng, vars, 4.4);
        writeFile(path, testcnf::toDimacs(f));
        runs.push_back({path, options[i % options.size()]});
    }
    int refuted = 0;
    prooftest::checkProofRuns(runs, dir, 4, refuted, [&](const RunResult& r, const std::string& path) {
        EXPECT_NE(r.out.find("c otfs strengthened"), std::string::npos) << path;
    });
    if (HasFatalFailure()) return;
    EXPECT_GT(refuted, 20);
}

// The portfolio with the option in its threads answers the small bundled formulas as recorded
// (the portfolio's own tests run the others).
TEST(Otfs, PortfolioAnswersAsRecorded)
{
    int sat = 0, unsat = 0;
    for (const auto& row : prooftest::bundledAnswers()) {
        if (readFile(std::string(TEST_DATA_DIR) + "/cnf/" + row.first).size() > 12000) continue;
        (row.second == "SAT" ? sat : unsat)++;
        const RunResult r = runBrivane({"-threads=2", "-otfs", std::string(TEST_DATA_DIR) + "/cnf/" + row.first});
        EXPECT_EQ(r.status, row.second == "SAT" ? 10 : 20) << row.first << "\n" << r.out;
    }
    EXPECT_GT(sat, 0);
    EXPECT_GT(unsat, 0);
}

}  // namespace
