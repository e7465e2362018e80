// The clause exchange and the portfolio inside one process: who receives what, duplicates,
// the outer exchange's order and format, and the portfolio's answers, winner and interrupt on
// the bundled formulas (the ThreadSanitizer build runs these for data races).
// GCC reports spurious uninitialised uses inside <regex> when the sanitizers are on.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/Solver.h"
#include "core/SolverOptions.h"
#include "parallel/ClauseExchange.h"
#include "parallel/Configurations.h"
#include "parallel/Portfolio.h"
#include "parallel/SharedFormula.h"
#include "support/cnf_check.h"
#include "support/brute_force.h"
#include "support/process.h"
#include "support/random_cnf.h"

using namespace Ostrel;

namespace {

std::vector<Lit> lits(std::initializer_list<int> dimacs)
{
    std::vector<Lit> v;
    for (int d : dimacs) v.push_back(mkLit(std::abs(d) - 1, d < 0));
    return v;
}

// The clauses of incoming records, each as sorted DIMACS literals.
std::vector<std::vector<int>> clausesOf(const std::vector<int32_t>& records)
{
    std::vector<std::vector<int>> out;
    for (size_t k = 0; k < records.size(); k += 4 + (size_t)records[k]) {
        std::vector<int> c;
        for (int i = 0; i < records[k]; i++) {
            Lit p = toLit(records[k + 4 + i]);
            c.push_back(sign(p) ? -(var(p) + 1) : var(p) + 1);
        }
        std::sort(c.begin(), c.end());
        out.push_back(c);
    }
    return out;
}

void put(ClauseExchange& x, int thread, std::initializer_list<int> c, int lbd, uint64_t id = 0)
{
    std::vector<Lit> v = lits(c);
    x.exportClause(thread, v.data(), (int)v.size(), lbd, id);
}

}  // namespace

TEST(ClauseExchange, DeliversToOthersOnlyOnceAndDropsDuplicates)
{
    ClauseExchange x(3, 10, false);
    std::vector<int32_t> in0, in1, in2;
    put(x, 0, {1, -2}, 1);
    put(x, 0, {3}, 1, (uint64_t)7 << 32 | 5);
    put(x, 0, {-2, 1}, 1);  // the same clause again, in another order: sent once
    x.exchange(0, 100, in0);
    EXPECT_TRUE(in0.empty()) << "a thread received its own clauses";

    put(x, 1, {1, -2}, 1);  // learnt by another thread as well: published already
    put(x, 1, {4, 5, 6}, 2);
    x.exchange(1, 100, in1);
    EXPECT_EQ(clausesOf(in1), (std::vector<std::vector<int>>{{-2, 1}, {3}}));
    // The id travels with the clause (the record of {3} is the second one).
    ASSERT_GE(in1.size(), 11u);
    EXPECT_EQ((uint32_t)in1[6 + 2], 5u);
    EXPECT_EQ((uint32_t)in1[6 + 3], 7u);

    x.exchange(2, 100, in2);
    EXPECT_EQ(clausesOf(in2), (std::vector<std::vector<int>>{{-2, 1}, {3}, {4, 5, 6}}));
    in2.clear();
    x.exchange(2, 200, in2);
    EXPECT_TRUE(in2.empty()) << "delivered twice";

    in0.clear();
    x.exchange(0, 200, in0);
    EXPECT_EQ(clausesOf(in0), (std::vector<std::vector<int>>{{4, 5, 6}}));

    ClauseExchange::Volume v = x.volume();
    EXPECT_EQ(v.exported, 4u);  // offered by the threads (the repeat of thread 0 not counted)
    EXPECT_EQ(v.duplicates, 1u);
}

TEST(ClauseExchange, ExportLimitFollowsTheVolume)
{
    ClauseExchange x(2, 100, false);
    std::vector<int32_t> in;
    const int start = x.lbdLimit(0);
    EXPECT_TRUE(x.wanted(0, 2, 50)) << "binary clauses always go";
    EXPECT_FALSE(x.wanted(0, ClauseExchange::kMaxSize + 1, 1));
    EXPECT_FALSE(x.wanted(0, 5, start + 1));
    // Little exported over many conflicts: the limit rises.
    x.exchange(0, 100000, in);
    EXPECT_EQ(x.lbdLimit(0), start + 1);
    // Far more than the budget: it falls back.
    for (int i = 1; i <= 60; i++) put(x, 0, {i, i + 1, i + 2, i + 3}, 2);
    x.exchange(0, 100010, in);
    EXPECT_EQ(x.lbdLimit(0), start);
}

// Between processes a thread's clauses reach the solvers of every process: the budget per
// conflict is shared by all of them, so that each receives about as much as in one process.
TEST(ClauseExchange, ExportBudgetCountsTheSolversOfEveryProcess)
{
    for (int solvers : {0, 2, 8}) {
        ClauseExchange x(2, 1000, false);
        if (solvers > 0) x.enableOuterExchange(solvers);
        std::vector<int32_t> in;
        x.exchange(0, 100000, in);  // nothing exported: the limit rises above the least
        const int raised = x.lbdLimit(0);
        // 300 literals where two threads' budget is 600: within it (above a quarter), and far over
        // that of eight solvers (600 / 7).
        const uint64_t conflicts = (uint64_t)(600 / x.literalsPerConflict(0));
        for (int i = 1; i <= 75; i++) put(x, 0, {i, i + 100, i + 200, i + 300}, 2);
        x.exchange(0, 100000 + conflicts, in);
        EXPECT_EQ(x.lbdLimit(0), solvers == 8 ? raised - 1 : raised) << solvers << " solvers";
    }
}

// The budget follows how much the other threads' conflicts use their imports: the least when
// none does, the most when all do (and before any report), and the export limit follows it;
// with the outer exchange it is the least.
TEST(ClauseExchange, ExportBudgetFollowsTheUseOfImports)
{
    const double least = ClauseExchange::kLeastLiteralsPerConflict, most = ClauseExchange::kLiteralsPerConflict;
    ASSERT_LT(least, most);
    ClauseExchange x(3, 1000, false);
    std::vector<int32_t> in;
    EXPECT_EQ(x.literalsPerConflict(0), most);
    x.exchange(1, 1000, in, 0);     // none of 1000 conflicts used an import
    x.exchange(2, 1000, in, 1000);  // all did
    EXPECT_DOUBLE_EQ(x.literalsPerConflict(0), (least + most) / 2);
    EXPECT_DOUBLE_EQ(x.literalsPerConflict(1), most) << "a thread's own use does not count";
    x.exchange(0, 500, in, 0);
    x.exchange(2, 3000, in, 1000);  // none of the next 2000
    EXPECT_DOUBLE_EQ(x.literalsPerConflict(1), least);
    x.exchange(1, 2000, in, 1000);  // all of the next 1000
    EXPECT_DOUBLE_EQ(x.literalsPerConflict(2), (least + most) / 2);
    // Between processes the use elsewhere is not known: the least.
    x.enableOuterExchange(6);
    EXPECT_DOUBLE_EQ(x.literalsPerConflict(2), least);

    // A volume within the largest budget but over the least: the limit falls only at the least.
    for (double use : {0.0, 1.0}) {
        ClauseExchange y(2, 1000, false);
        y.exchange(0, 100000, in);  // nothing exported: the limit rises above the least
        y.exchange(1, 100000, in, use > 0 ? 100000 : 0);
        const int raised = y.lbdLimit(0);
        const uint64_t conflicts = 100;  // budget: 100 * least .. 100 * most literals
        const int literals = (int)(conflicts * (least + most) / 2) / 4 * 4;
        for (int i = 1; i <= literals / 4; i++) put(y, 0, {i, i + 100, i + 200, i + 300}, 2);
        y.exchange(0, 100000 + conflicts, in);
        EXPECT_EQ(y.lbdLimit(0), use > 0 ? raised : raised - 1) << "use " << use;
    }
}

TEST(ClauseExchange, OuterExchangeGivesTheBestFirstInDimacs)
{
    ClauseExchange x(2, 10, false);
    x.enableOuterExchange(4);
    std::vector<int32_t> in;
    put(x, 0, {1, 2, 3, 4}, 3);
    put(x, 0, {5, -6, 7}, 2);
    put(x, 1, {-8}, 1);
    put(x, 0, {9, 10}, 1);
    x.exchange(0, 10, in);
    x.exchange(1, 10, in);
    std::vector<int32_t> out;
    x.collectForExport(out, 1000);
    EXPECT_EQ(out, (std::vector<int32_t>{1, -8, 0, 1, 9, 10, 0, 2, 5, -6, 7, 0, 3, 1, 2, 3, 4, 0}));
    out.clear();
    x.collectForExport(out, 1000);
    EXPECT_TRUE(out.empty()) << "collected twice";

    // The bound counts every int written; what does not fit is dropped.
    put(x, 0, {2, 3}, 1);
    put(x, 0, {-4}, 1);
    put(x, 0, {1, 5, 6}, 2);
    x.exchange(0, 20, in);
    x.collectForExport(out, 7);
    EXPECT_EQ(out, (std::vector<int32_t>{1, -4, 0, 1, 2, 3, 0}));
}

TEST(ClauseExchange, ExternalClausesReachEveryThreadCleaned)
{
    ClauseExchange x(2, 10, false);
    x.enableOuterExchange(4);
    // LBD, literals, 0: a repeat inside a clause is dropped, a tautology, a variable the formula
    // does not have, and a clause seen already are skipped.
    std::vector<int32_t> buf = {2, 3, -4, 3, 0, 1, 1, -1, 0, 1, 11, 0, 5, 7, 0, 2, -4, 3, 0};
    EXPECT_EQ(x.importExternal(buf.data(), buf.size()), 3u);
    std::vector<int32_t> in0, in1;
    x.exchange(0, 10, in0);
    x.exchange(1, 10, in1);
    std::vector<std::vector<int>> expected = {{-4, 3}, {7}};
    EXPECT_EQ(clausesOf(in0), expected);
    EXPECT_EQ(clausesOf(in1), expected);
    std::vector<int32_t> out;
    x.collectForExport(out, 100);
    EXPECT_TRUE(out.empty()) << "clauses from outside were sent out again";

    // With a proof the LBD is followed by the id's two halves, which the importer gets; a
    // clause without an id is refused, and the id goes out with the clause again.
    ClauseExchange with_proof(2, 10, true);
    with_proof.enableOuterExchange(4);
    std::vector<int32_t> ids = {2, 77, 1, 3, -4, 0, 1, 0, 0, 5, 0};
    EXPECT_EQ(with_proof.importExternal(ids.data(), ids.size()), 1u);
    std::vector<int32_t> got;
    with_proof.exchange(0, 10, got);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[2], 77);
    EXPECT_EQ(got[3], 1);
    EXPECT_EQ(clausesOf(got), (std::vector<std::vector<int>>{{-4, 3}}));
    std::vector<int32_t> mine;
    put(with_proof, 1, {2, -6}, 1, ((uint64_t)5 << 32) + 9);
    with_proof.exchange(1, 20, got);
    with_proof.collectForExport(mine, 100);
    EXPECT_EQ(mine, (std::vector<int32_t>{1, 9, 5, 2, -6, 0}));
}

TEST(Configurations, IndexZeroIsTheCommandLineAndOthersDiffer)
{
    Solver base, zero, one;
    applyConfiguration(zero, 0);
    applyConfiguration(one, 1);
    for (const char* name : {"rnd-seed", "rnd-init", "phase-saving", "rfirst", "rinc", "chrono", "ccmin-mode"}) {
        double a, b;
        ASSERT_TRUE(base.getOption(name, a) && zero.getOption(name, b)) << name;
        EXPECT_EQ(a, b) << name;
    }
    double a, b;
    one.getOption("rnd-seed", a);
    base.getOption("rnd-seed", b);
    EXPECT_NE(a, b);
    EXPECT_FALSE(configurationPositive(0));
    EXPECT_TRUE(configurationPositive(1));
    std::vector<std::string> names;
    for (int i = 0; i < 3 * configurationCount(); i++) names.push_back(configurationName(i));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end()) << "two configurations share a name";
}

// With -extended, no configuration turns an extended setting off or changes it: every thread
// keeps the extended engine and differs by its own settings and seed.
TEST(Configurations, ExtendedSettingsSurviveEveryConfiguration)
{
    int count = 0;
    const OptionSetting* extended = extendedSettings(count);
    ASSERT_GT(count, 0);
    for (int i = 0; i < 3 * configurationCount(); i++) {
        Solver s;
        ASSERT_TRUE(s.setOption("extended", 1));
        applyConfiguration(s, i);
        for (int k = 0; k < count; k++) {
            double v = 0;
            ASSERT_TRUE(s.getOption(optionName(extended[k].option), v)) << optionName(extended[k].option);
            EXPECT_EQ(v, extended[k].value) << configurationName(i) << ": -" << optionName(extended[k].option);
        }
    }
}

namespace {

// Every clause s learns goes to learnts, in DIMACS literals.
void collectLearnts(Solver& s, std::vector<std::vector<int>>& learnts)
{
    s.setExportHook(
        [](void* data, const vec<Lit>& c) {
            std::vector<int> d;
            for (int i = 0; i < c.size(); i++) d.push_back(sign(c[i]) ? -(var(c[i]) + 1) : var(c[i]) + 1);
            ((std::vector<std::vector<int>>*)data)->push_back(d);
        },
        &learnts);
}

// The first learnt clauses of configuration global_index (or of a solver with no
// configuration at all when global_index < 0) on cnf, loaded as the portfolio loads it.
std::vector<std::vector<int>> firstLearnts(const testcnf::Cnf& cnf, int global_index, int conflicts)
{
    Solver s;
    if (global_index >= 0) applyConfiguration(s, global_index);
    const bool polarity = global_index < 0 || !configurationPositive(global_index);
    while (s.nVars() < cnf.vars) s.newVar(polarity, true);
    for (const testcnf::Clause& c : cnf.clauses) {
        vec<Lit> ps;
        for (int l : c) ps.push(mkLit(std::abs(l) - 1, l < 0));
        s.addClause_(ps);
    }
    if (global_index >= 0) diversifyConfiguration(s, global_index);
    std::vector<std::vector<int>> learnts;
    collectLearnts(s, learnts);
    s.setConflictBudget(conflicts);
    vec<Lit> none;
    EXPECT_EQ(s.solveLimited(none), l_Undef) << global_index;
    return learnts;
}

}  // namespace

// Index 0 searches exactly as a solver with no configuration; every other index, the repeats
// of the table's entries with their own seeds included, learns other clauses within its
// first conflicts than every other index.
TEST(Configurations, EveryIndexSearchesDifferentlyFromTheFirstConflicts)
{
    testcnf::Rng rng(31);
    testcnf::Cnf cnf = testcnf::randomKSat(rng, 250, 1065, 3);
    const int conflicts = 40;
    EXPECT_EQ(firstLearnts(cnf, 0, conflicts), firstLearnts(cnf, -1, conflicts));
    const int n = 3 * configurationCount();
    std::vector<std::vector<std::vector<int>>> runs;
    for (int i = 0; i < n; i++) runs.push_back(firstLearnts(cnf, i, conflicts));
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++) EXPECT_NE(runs[i], runs[j]) << "indexes " << i << " and " << j << " search alike";
}

//-------------------------------------------------------------------------------------------------
// A solver that propagates shared clauses.

namespace {

std::vector<int32_t> flatten(const testcnf::Cnf& f)
{
    std::vector<int32_t> flat;
    for (const testcnf::Clause& c : f.clauses) {
        flat.insert(flat.end(), c.begin(), c.end());
        flat.push_back(0);
    }
    return flat;
}

// Random clauses over vars variables: for each (k, m) of parts, m clauses of k literals, in that
// order.
testcnf::Cnf randomMixture(testcnf::Rng& rng, int vars, std::initializer_list<std::pair<int, int>> parts)
{
    testcnf::Cnf f;
    f.vars = vars;
    for (const std::pair<int, int>& km : parts) {
        if (km.second == 0) continue;
        testcnf::Cnf part = testcnf::randomKSat(rng, vars, km.second, km.first);
        f.clauses.insert(f.clauses.end(), part.clauses.begin(), part.clauses.end());
    }
    return f;
}

// Solves f with its binary, ternary and longer clauses shared (when it has any); the model is
// checked here.
lbool solveSharing(const testcnf::Cnf& f, bool extensions, const std::string& what)
{
    std::vector<int32_t> flat = flatten(f);
    std::unique_ptr<SharedClauses> sb = buildSharedClauses(f.vars, flat, LongClauses::Always);
    Solver s;
    if (extensions)
        for (const char* name : {"walk", "rephase", "target", "minimize-poison"}) s.setOption(name, 1);
    while (s.nVars() < f.vars) s.newVar(true, true);
    loadFormula(s, flat, sb.get());
    if (sb != nullptr) {
        uint64_t by_size[3] = {0, 0, 0};  // binary, ternary, longer, of distinct variables
        for (const testcnf::Clause& c : f.clauses) {
            bool plain = c.size() >= 2;
            for (size_t a = 0; a < c.size(); a++)
                for (size_t b = a + 1; b < c.size(); b++) plain = plain && c[a] != c[b] && c[a] != -c[b];
            if (plain) by_size[std::min<size_t>(c.size(), 4) - 2]++;
        }
        EXPECT_EQ(sb->clauses(), by_size[0]) << what;
        EXPECT_EQ(sb->ternaries(), by_size[1]) << what;
        EXPECT_EQ(sb->longClauses(), by_size[2]) << what;
        EXPECT_EQ(s.nClauses() + (int)(by_size[0] + by_size[1] + by_size[2]) <= (int)f.clauses.size(), true) << what;
    }
    vec<Lit> none;
    lbool r = s.simplify() ? s.solveLimited(none) : l_False;
    if (r == l_True) {
        std::vector<std::vector<int>> clauses(f.clauses.begin(), f.clauses.end());
        EXPECT_TRUE(modelSatisfies(clauses, s.model)) << what;
    }
    return r;
}

}  // namespace

// Small formulas with repeated and complementary literals, units and empty clauses, against
// brute force.
TEST(SharedClauses, SmallFormulasAgreeWithBruteForce)
{
    for (int i = 0; i < 400; i++) {
        testcnf::Rng rng(0x5b000000 + (uint64_t)i);
        testcnf::Cnf f = testcnf::randomSmallCnf(rng);
        const std::string what = "formula " + std::to_string(i);
        lbool r = solveSharing(f, i % 2 == 1, what);
        ASSERT_EQ(r == l_True, testcnf::bruteForceSatisfiable(f)) << what;
    }
}

// Searches long enough for learnt-clause reductions and garbage collections (which move the
// reason records): pigeonhole formulas are mostly binary and unsatisfiable; mixtures of random
// binary and ternary clauses near the threshold get the answer of a solver that stores every
// clause itself.
TEST(SharedClauses, LongSearchesKeepTheirAnswers)
{
    EXPECT_EQ(solveSharing(testcnf::pigeonhole(11, 10), false, "ph 11 10"), l_False);
    EXPECT_EQ(solveSharing(testcnf::pigeonhole(9, 8), true, "ph 9 8 extended"), l_False);
    int answers[2] = {0, 0};
    for (int seed = 1; seed <= 12; seed++) {
        testcnf::Rng rng(0x31000 + seed);
        testcnf::Cnf f = testcnf::randomKSat(rng, 200, 660, 3);
        testcnf::Cnf two = testcnf::randomKSat(rng, 200, 10 * seed, 2);
        testcnf::Cnf four = testcnf::randomKSat(rng, 200, 240, 4);
        f.clauses.insert(f.clauses.end(), two.clauses.begin(), two.clauses.end());
        f.clauses.insert(f.clauses.end(), four.clauses.begin(), four.clauses.end());
        const std::string what = "mixture " + std::to_string(seed);
        lbool r = solveSharing(f, seed % 2 == 0, what);
        Solver plain;
        while (plain.nVars() < f.vars) plain.newVar(true, true);
        loadFormula(plain, flatten(f), nullptr);
        vec<Lit> none;
        EXPECT_EQ(r, plain.simplify() ? plain.solveLimited(none) : l_False) << what;
        answers[r == l_True]++;
    }
    EXPECT_GT(answers[0], 0);
    EXPECT_GT(answers[1], 0);
}

// On formulas of ternary clauses only, of 4- or 5-literal clauses only, or of both, all of them
// shared, the solver's arena holds no clause of the formula: every reason and every conflict its
// analysis (and vivification) reads is a record. Every clause it learns must be implied by the
// formula (a solver storing the formula itself refutes the clause's negation), its answer must
// be that solver's, its model checked.
TEST(SharedClauses, LearntThroughSharedReasonsAreImplied)
{
    struct Case {
        int vars, clauses3, clauses4, clauses5;
    };
    const Case cases[] = {{110, 470, 0, 0}, {60, 0, 590, 0}, {40, 0, 0, 840}, {80, 200, 380, 0}};
    int answers[2] = {0, 0};
    for (int seed = 1; seed <= 24; seed++) {
        const Case& t = cases[seed % 4];
        testcnf::Rng rng(0x7e000 + seed);
        const testcnf::Cnf f = randomMixture(rng, t.vars, {{3, t.clauses3}, {4, t.clauses4}, {5, t.clauses5}});
        const std::string what = "formula " + std::to_string(seed);
        std::vector<int32_t> flat = flatten(f);
        std::unique_ptr<SharedClauses> sb = buildSharedClauses(f.vars, flat, LongClauses::Always);
        ASSERT_NE(sb, nullptr);
        ASSERT_FALSE(sb->hasBinaries());
        ASSERT_EQ(sb->hasLong(), t.clauses4 + t.clauses5 > 0);
        Solver s;
        while (s.nVars() < f.vars) s.newVar(true, true);
        loadFormula(s, flat, sb.get());
        ASSERT_EQ(s.nClauses(), 0) << what;
        std::vector<std::vector<int>> learnts;
        collectLearnts(s, learnts);
        vec<Lit> none;
        const lbool r = s.simplify() ? s.solveLimited(none) : l_False;
        if (r == l_True) {
            std::vector<std::vector<int>> clauses(f.clauses.begin(), f.clauses.end());
            EXPECT_TRUE(modelSatisfies(clauses, s.model)) << what;
        }
        ASSERT_GT(s.conflicts, 20u) << what;
        Solver plain;
        while (plain.nVars() < f.vars) plain.newVar(true, true);
        loadFormula(plain, flat, nullptr);
        ASSERT_EQ(plain.simplify() ? plain.solveLimited(none) : l_False, r) << what;
        for (size_t i = 0; i < learnts.size(); i += 1 + learnts.size() / 200) {
            vec<Lit> negation;
            for (int l : learnts[i]) negation.push(mkLit(std::abs(l) - 1, l > 0));
            ASSERT_EQ(plain.solveLimited(negation), l_False) << what << ": learnt clause " << i << " is not implied";
        }
        answers[r == l_True]++;
    }
    EXPECT_GT(answers[0], 0);
    EXPECT_GT(answers[1], 0);
}

namespace {

// The counts of a solver that propagates shared longer clauses: a clause's count is the number
// of its literals that are not false by a counted propagation, and only assigned variables are
// counted.
void expectLongCounts(const Solver& s, const SharedClauses& sb, const std::string& what)
{
    for (Var v = 0; v < sb.vars; v++)
        ASSERT_TRUE(!s.long_counted[v] || s.value(v) != l_Undef) << what << ": variable " << v + 1;
    for (uint32_t i = 0; i < sb.longClauses(); i++) {
        int left = 0;
        for (const Lit* k = sb.lbegin(i); k != sb.lend(i); k++)
            left += !(s.value(*k) == l_False && s.long_counted[var(*k)]);
        ASSERT_EQ(s.long_left[i], left) << what << ": clause " << i;
    }
}

}  // namespace

// Shared longer clauses propagated by counting stay right over chronological backtracks (forced
// at every conflict in half the cases, where the trail is undone out of order) and over
// incremental solves: under assumptions, with clauses added between the calls, every answer is
// that of a solver storing the formula itself, every model checked, and after each call the
// counts match the assignment.
TEST(SharedClauses, CountedLongClausesOverChronologyAndIncrementalSolves)
{
    struct Case {
        int vars, clauses3, clauses5, clauses7;
    };
    const Case cases[] = {{70, 0, 1100, 0}, {60, 120, 700, 0}, {30, 0, 0, 1900}, {60, 180, 500, 300}};
    int answers[2] = {0, 0};
    for (int seed = 1; seed <= 16; seed++) {
        const Case& t = cases[seed % 4];
        testcnf::Rng rng(0x3c0000 + seed);
        const testcnf::Cnf f = randomMixture(rng, t.vars, {{3, t.clauses3}, {5, t.clauses5}, {7, t.clauses7}});
        const std::string what = "formula " + std::to_string(seed);
        const std::vector<int32_t> flat = flatten(f);
        std::unique_ptr<SharedClauses> sb = buildSharedClauses(f.vars, flat, LongClauses::Always);
        ASSERT_TRUE(sb != nullptr && sb->hasLong()) << what;
        Solver s, plain;
        if (seed % 2 == 0) {
            ASSERT_TRUE(s.setOption("chrono", 0));
            ASSERT_TRUE(s.setOption("confl-to-chrono", 0));
        }
        while (s.nVars() < f.vars) s.newVar(true, true);
        while (plain.nVars() < f.vars) plain.newVar(true, true);
        loadFormula(s, flat, sb.get());
        loadFormula(plain, flat, nullptr);
        std::vector<std::vector<int>> clauses(f.clauses.begin(), f.clauses.end());
        for (int round = 0; round < 8; round++) {
            const std::string at = what + ", call " + std::to_string(round);
            vec<Lit> assumptions;
            for (int a = 0; a < 1 + round % 4; a++) assumptions.push(mkLit(rng.below(f.vars), rng.chance(0.5)));
            const lbool r = s.solveLimited(assumptions);
            ASSERT_EQ(r, plain.solveLimited(assumptions)) << at;
            if (!s.okay()) break;
            expectLongCounts(s, *sb, at);
            if (r == l_True) {
                std::vector<std::vector<int>> with = clauses;
                for (int a = 0; a < assumptions.size(); a++)
                    with.push_back({sign(assumptions[a]) ? -(var(assumptions[a]) + 1) : var(assumptions[a]) + 1});
                EXPECT_TRUE(modelSatisfies(with, s.model)) << at;
            }
            answers[r == l_True]++;
            // A clause of the solver's own, over the shared clauses' variables.
            testcnf::Clause c = testcnf::randomKSat(rng, f.vars, 1, 4).clauses[0];
            vec<Lit> lits, copy;
            for (int l : c) lits.push(mkLit(std::abs(l) - 1, l < 0));
            lits.copyTo(copy);
            clauses.push_back(c);
            s.addClause_(lits);
            plain.addClause_(copy);
        }
        ASSERT_GT(s.conflicts, 20u) << what;
    }
    EXPECT_GT(answers[0], 0);
    EXPECT_GT(answers[1], 0);
}

// A solver sharing the longer clauses halves its local tier whenever its learnt literals pass its
// cap (at most every Solver::kCapGap conflicts): with a cap of one literal, after 6000 conflicts
// the learnt clauses are a fraction of the conflicts, where the schedule alone (every 15000
// conflicts) would not have removed any. A solver with its own copy has no cap.
TEST(SharedClauses, LearntLiteralCapHalvesTheLocalTier)
{
    for (int seed = 1; seed <= 3; seed++) {
        testcnf::Rng rng(0x3d0000 + seed);
        const testcnf::Cnf f = randomMixture(rng, 110, {{5, 2300}});
        const std::vector<int32_t> flat = flatten(f);
        std::unique_ptr<SharedClauses> sb = buildSharedClauses(f.vars, flat, LongClauses::Always);
        ASSERT_TRUE(sb != nullptr && sb->hasLong());
        Solver s, plain;
        while (s.nVars() < f.vars) s.newVar(true, true);
        while (plain.nVars() < f.vars) plain.newVar(true, true);
        loadFormula(s, flat, sb.get());
        loadFormula(plain, flat, nullptr);
        EXPECT_GT(s.learnt_cap, 0u);
        EXPECT_EQ(plain.learnt_cap, 0u);
        s.learnt_cap = 1;
        s.setConflictBudget(6000);
        ASSERT_EQ(s.solveLimited(vec<Lit>()), l_Undef) << "seed " << seed;
        EXPECT_LT((uint64_t)s.nLearnts(), s.conflicts / 2) << "seed " << seed;
    }
}

// The longer clauses are shared by the rule asked for, WhenLarge only when the saving over the
// sharers or in each of them reaches its bound (by longClauseBytes' estimate); the store gives
// every clause back, its literals in their order, and lists each by the literals it contains.
TEST(SharedClauses, LongClausesSharedByTheirRule)
{
    testcnf::Rng rng(0x10c5);
    testcnf::Cnf f = testcnf::randomKSat(rng, 60, 800, 5);
    testcnf::Cnf wide = testcnf::randomKSat(rng, 400, 6, 45);  // records cost more than the copies
    for (const testcnf::Cnf* g : {&f, &wide}) {
        uint64_t own = 0, shared = 0;
        const std::vector<int32_t> flat = flatten(*g);
        longClauseBytes(g->vars, flat, own, shared);
        const bool smaller = shared < own;
        ASSERT_EQ(smaller, g == &f);
        const uint64_t saving = smaller ? 3 * (own - shared) : 0;
        const uint64_t each = smaller ? own - shared : 0;
        struct Case {
            LongClauses rule;
            int sharers;
            uint64_t bound, solver_bound;
            bool shares;
        };
        const Case cases[] = {
            {LongClauses::Never, 3, 0, 0, false},
            {LongClauses::Always, 3, 0, UINT64_MAX, true},
            {LongClauses::WhenSmaller, 3, 0, UINT64_MAX, smaller},
            {LongClauses::WhenLarge, 3, saving, UINT64_MAX, smaller},
            {LongClauses::WhenLarge, 3, saving + 1, UINT64_MAX, false},
            {LongClauses::WhenLarge, 1, saving, UINT64_MAX, false},
            // The bound per sharing solver: enough alone, whatever the number of sharers.
            {LongClauses::WhenLarge, 1, UINT64_MAX, each, smaller},
            {LongClauses::WhenLarge, 3, UINT64_MAX, each + 1, false},
        };
        for (const Case& c : cases) {
            std::unique_ptr<SharedClauses> sb = buildSharedClauses(g->vars, flat, c.rule, c.sharers, c.bound, c.solver_bound);
            const std::string what = std::to_string(g->vars) + " variables, rule " + std::to_string((int)c.rule) +
                                     ", " + std::to_string(c.sharers) + " sharers, bound " + std::to_string(c.bound);
            ASSERT_EQ(sb != nullptr && sb->hasLong(), c.shares) << what;
            if (!c.shares) continue;
            ASSERT_EQ(sb->longClauses(), g->clauses.size()) << what;
            // The occurrence lists: clause i once in the list of ~q for each of its literals q.
            std::vector<std::vector<uint32_t>> occurs(2 * g->vars);
            for (uint32_t i = 0; i < sb->longClauses(); i++) {
                std::vector<int> back;
                for (const Lit* p = sb->lbegin(i); p != sb->lend(i); p++) {
                    back.push_back(sign(*p) ? -(var(*p) + 1) : var(*p) + 1);
                    occurs[toInt(~*p)].push_back(i);
                }
                ASSERT_EQ(back, std::vector<int>(g->clauses[i].begin(), g->clauses[i].end())) << what << ", clause " << i;
            }
            for (int l = 0; l < 2 * g->vars; l++) {
                const Lit p = toLit(l);
                ASSERT_EQ(std::vector<uint32_t>(sb->obegin(p), sb->oend(p)), occurs[l]) << what << ", literal " << l;
            }
        }
    }
    // A clause longer than a count byte holds stays in the solver's own arena.
    testcnf::Cnf mixed = testcnf::randomKSat(rng, 400, 20, 5);
    mixed.clauses.push_back(testcnf::randomKSat(rng, 400, 1, SharedClauses::kMaxLong + 1).clauses[0]);
    const std::vector<int32_t> flat = flatten(mixed);
    std::unique_ptr<SharedClauses> sb = buildSharedClauses(mixed.vars, flat, LongClauses::Always);
    ASSERT_TRUE(sb != nullptr);
    EXPECT_EQ(sb->longClauses(), 20u);
    Solver s;
    while (s.nVars() < mixed.vars) s.newVar(true, true);
    loadFormula(s, flat, sb.get());
    EXPECT_EQ(s.nClauses(), 1);
}

// A lean solver (leanHeuristics) keeps only the heap it branches from: the distance heap first,
// the CHB heap after the distance conflicts (the distance heap given back), the VSIDS heap
// after the switch (the CHB heap given back). At level 0 each live heap holds every unassigned
// decision variable, so that branching misses none.
TEST(LeanHeuristics, OnlyTheActiveHeapIsKept)
{
    testcnf::Cnf f = testcnf::pigeonhole(14, 13);
    Solver s;
    s.leanHeuristics();
    while (s.nVars() < f.vars) s.newVar(true, true);
    loadFormula(s, flatten(f), nullptr);
    auto holdsAll = [&](Heap<Solver::VarOrderLt>& h) {
        for (Var v = 0; v < s.nVars(); v++)
            if (s.decision[v] && s.value(v) == l_Undef && !h.inHeap(v)) return false;
        return true;
    };
    EXPECT_EQ(s.heaps_live, (unsigned)Solver::kHeapDistance);
    EXPECT_EQ(s.order_heap_CHB.size() + s.order_heap_VSIDS.size(), 0);
    vec<Lit> none;
    s.setConflictBudget(51000);
    ASSERT_EQ(s.solveLimited(none), l_Undef);
    EXPECT_EQ(s.heaps_live, (unsigned)Solver::kHeapChb);
    EXPECT_EQ(s.order_heap_distance.size() + s.order_heap_VSIDS.size(), 0);
    EXPECT_TRUE(holdsAll(s.order_heap_CHB));
    s.requestSwitch();
    s.setConflictBudget(12000);  // past the warm-up that every solve starts with
    ASSERT_EQ(s.solveLimited(none), l_Undef);
    ASSERT_TRUE(s.switchedToVsids());
    EXPECT_EQ(s.heaps_live, (unsigned)Solver::kHeapVsids);
    EXPECT_EQ(s.order_heap_distance.size() + s.order_heap_CHB.size(), 0);
    EXPECT_TRUE(holdsAll(s.order_heap_VSIDS));
}

// A lean solver writes the CHB scores diversify drew only when CHB first runs, after the VSIDS
// warm-up and the distance conflicts: until then its array is untouched, and from then on it
// searches as a lean solver whose diversify wrote them at once.
TEST(LeanHeuristics, ChbScoresWrittenWhenChbFirstRuns)
{
    testcnf::Cnf f = testcnf::pigeonhole(14, 13);
    Solver at_once, later;
    for (Solver* s : {&at_once, &later}) {
        s->leanHeuristics();
        if (s == &at_once) s->chb_later = false;
        while (s->nVars() < f.vars) s->newVar(true, true);
        loadFormula(*s, flatten(f), nullptr);
        s->diversify(0x5DEECE66DULL, true);
    }
    bool untouched = true, written = false;
    for (Var v = 0; v < f.vars; v++) untouched &= later.activity_CHB[v] == 0, written |= at_once.activity_CHB[v] != 0;
    EXPECT_TRUE(untouched);
    EXPECT_TRUE(written);
    later.writeChbScores();
    for (Var v = 0; v < f.vars; v++) ASSERT_EQ(later.activity_CHB[v], at_once.activity_CHB[v]) << v;

    // And left to the search: the same decisions past the point where CHB branches.
    Solver lazy;
    lazy.leanHeuristics();
    while (lazy.nVars() < f.vars) lazy.newVar(true, true);
    loadFormula(lazy, flatten(f), nullptr);
    lazy.diversify(0x5DEECE66DULL, true);
    vec<Lit> none;
    for (Solver* s : {&at_once, &lazy}) {
        s->setConflictBudget(56000);
        ASSERT_EQ(s->solveLimited(none), l_Undef);
        ASSERT_EQ(s->heaps_live, (unsigned)Solver::kHeapChb);
    }
    EXPECT_EQ(lazy.decisions, at_once.decisions);
    EXPECT_EQ(lazy.propagations, at_once.propagations);
    for (Var v = 0; v < f.vars; v++) ASSERT_EQ(lazy.activity_CHB[v], at_once.activity_CHB[v]) << v;
}

// A lean solver keeps no VSIDS scores while VSIDS does not branch (the warm-up branches by
// distance): its array stays untouched and its search is that of a lean solver that keeps them.
// At the switch to VSIDS the scores start from the seed's draws.
TEST(LeanHeuristics, VsidsScoresStartWhenVsidsBranches)
{
    testcnf::Cnf f = testcnf::pigeonhole(14, 13);
    Solver kept, later, fresh;
    for (Solver* s : {&kept, &later, &fresh}) {
        s->leanHeuristics();
        if (s == &kept) s->vsids_later = false;
        while (s->nVars() < f.vars) s->newVar(true, true);
        loadFormula(*s, flatten(f), nullptr);
        s->diversify(0x2545F4914F6CDD1DULL, true);
    }
    std::vector<double> seeds;
    for (Var v = 0; v < f.vars; v++) seeds.push_back(kept.activity_VSIDS[v]);
    fresh.writeVsidsScores();
    for (Var v = 0; v < f.vars; v++) ASSERT_EQ(fresh.activity_VSIDS[v], seeds[v]) << v;

    vec<Lit> none;
    for (Solver* s : {&kept, &later}) {
        s->setConflictBudget(56000);
        ASSERT_EQ(s->solveLimited(none), l_Undef);
    }
    EXPECT_EQ(later.decisions, kept.decisions);
    EXPECT_EQ(later.propagations, kept.propagations);
    bool untouched = true, bumped = false;
    for (Var v = 0; v < f.vars; v++) untouched &= later.activity_VSIDS[v] == 0, bumped |= kept.activity_VSIDS[v] != seeds[v];
    EXPECT_TRUE(untouched);
    EXPECT_TRUE(bumped);

    // A second solve's warm-up, past the distance conflicts, branches by VSIDS.
    later.setConflictBudget(2000);
    ASSERT_EQ(later.solveLimited(none), l_Undef);
    EXPECT_FALSE(later.vsids_later);
    EXPECT_NE(later.heaps_live & Solver::kHeapVsids, 0u);
    bool scored = false;
    for (Var v = 0; v < f.vars; v++) scored |= later.activity_VSIDS[v] != 0;
    EXPECT_TRUE(scored);
}

//-------------------------------------------------------------------------------------------------
// The portfolio in this process.

namespace {

std::vector<int32_t> readFormula(const std::string& path, int& vars)
{
    std::vector<int32_t> flat;
    vars = 0;
    for (const std::vector<int>& c : readCnfClauses(path)) {
        for (int l : c) {
            flat.push_back(l);
            vars = std::max(vars, std::abs(l));
        }
        flat.push_back(0);
    }
    return flat;
}

}  // namespace

// The bundled formulas with 2 to 5 threads. With -extended solver 0 simplifies the formula
// before the others start and every model is extended back to the clauses as written.
void answerBundled(bool extended)
{
    std::string answers = readFile(std::string(TEST_DATA_DIR) + "/cnf/answers.txt");
    std::regex row(R"((\S+)\s+(SAT|UNSAT))");
    int k = 0;
    for (std::sregex_iterator it(answers.begin(), answers.end(), row), end; it != end; ++it) {
        const std::string name = (*it)[1].str();
        if (name.find("v360") != std::string::npos || name == "prime4294967297.cnf") continue;
        // Seconds in a release build, minutes under the sanitizers.
        if (kSanitized && (name == "splr-uf250-02.cnf" || name == "splr-sample.cnf")) continue;
        const std::string path = std::string(TEST_DATA_DIR) + "/cnf/" + name;
        int vars;
        std::vector<int32_t> clauses = readFormula(path, vars);
        Portfolio p(vars, clauses);
        const int threads = 2 + k++ % 4;
        p.setThreads(threads, 0);
        if (extended) p.prepare = [](Solver& s, int) { s.setOption("extended", 1); };
        lbool r = p.solve();
        ASSERT_EQ(r == l_True ? "SAT" : r == l_False ? "UNSAT" : "UNKNOWN", (*it)[2].str()) << name;
        ASSERT_GE(p.winnerLocal(), 0) << name;
        ASSERT_LT(p.winnerLocal(), threads) << name;
        if (r == l_True) {
            EXPECT_TRUE(modelSatisfies(readCnfClauses(path), p.winner().model)) << name << " thread " << p.winnerLocal();
        }
    }
}

TEST(Portfolio, AnswersTheBundledFormulas) { answerBundled(false); }

TEST(Portfolio, AnswersTheBundledFormulasSimplifiedOnce) { answerBundled(true); }

// An interrupt from another thread, raised once the search runs (solver 0 polls its terminate
// callback, which announces it), stops every solver; one raised before solve() stops it at once.
TEST(Portfolio, InterruptFromAnotherThreadStopsAll)
{
    int vars;
    std::vector<int32_t> clauses =
        readFormula(std::string(TEST_DATA_DIR) + "/cnf/splr-unif-k3-r4.25-v360-c1530-S1293537826-039.cnf", vars);
    struct Event {
        std::mutex mu;
        std::condition_variable cv;
        bool running = false;
    } event;
    Portfolio p(vars, clauses);
    p.setThreads(4, 0);
    p.prepare = [&event](Solver& s, int local) {
        if (local != 0) return;
        s.setTerminateHook(
            [](void* data) {
                Event& e = *(Event*)data;
                std::lock_guard<std::mutex> lock(e.mu);
                e.running = true;
                e.cv.notify_all();
                return 0;
            },
            &event);
    };
    std::thread stopper([&] {
        std::unique_lock<std::mutex> lock(event.mu);
        event.cv.wait(lock, [&] { return event.running; });
        p.interrupt();
    });
    lbool r = p.solve();
    stopper.join();
    EXPECT_EQ(r, l_Undef);
    EXPECT_EQ(p.winnerLocal(), -1);
    EXPECT_FALSE(p.outOfMemory());
    EXPECT_EQ(p.started(), 4);

    Portfolio q(vars, clauses);
    q.setThreads(3, 0);
    q.interrupt();
    EXPECT_EQ(q.solve(), l_Undef);
}

// The other way round: solvers 1 and up give up at once, and solver 0 answers from the shared
// copy, which it loads from directly, or adopts after its own simplification under -extended
// (a bound of 0 makes it share on formulas this small). Its arena then holds none of the
// binary and ternary clauses, and its clause count is that of a solver with its own copy.
TEST(Portfolio, SolverZeroOnTheSharedCopyAnswersRight)
{
    int answers[2] = {0, 0}, on_shared_copy = 0;
    for (int seed = 1; seed <= 12; seed++) {
        testcnf::Rng rng(0x9d000 + seed);
        testcnf::Cnf f = randomMixture(rng, 70, {{3, 150 + 6 * seed}, {2, 3 * seed}, {4, 300}});
        f.clauses.push_back({1 + seed});
        const bool extended = seed % 2 == 0;
        const std::string what = "formula " + std::to_string(seed) + (extended ? " -extended" : "");
        std::vector<int32_t> flat = flatten(f);
        Solver plain;
        while (plain.nVars() < f.vars) plain.newVar(true, true);
        loadFormula(plain, flat, nullptr);
        const int plain_clauses = plain.nClauses();
        vec<Lit> none;
        const lbool expected = plain.simplify() ? plain.solveLimited(none) : l_False;
        Portfolio p(f.vars, flat);
        p.setThreads(3, 0);
        p.setLongClauseBound(0);
        p.prepare = [extended](Solver& s, int local) {
            if (extended) s.setOption("extended", 1);
            if (local != 0) s.setConflictBudget(0);
        };
        if (!extended) {
            EXPECT_EQ(p.first().nFormulaClauses(), plain_clauses) << what;
        }
        const lbool r = p.solve();
        ASSERT_EQ(r, expected) << what;
        ASSERT_EQ(p.winnerLocal(), 0) << what;
        answers[r == l_True]++;
        // A simplification that refutes the formula leaves nothing to share.
        if (p.sharedClauses() == nullptr && extended && r == l_False) continue;
        ASSERT_EQ(p.firstSharer(), 0) << what;
        on_shared_copy++;
        Solver& s0 = p.solver(0);
        ASSERT_EQ(s0.shared_cls, p.sharedClauses()) << what;
        // Reading the shared copy from the start, it keeps only the heap it branches from.
        if (!extended) {
            EXPECT_NE(s0.heaps_live, (unsigned)Solver::kAllHeaps) << what;
        }
        for (int i = 0; i < s0.clauses.size(); i++) {
            const Clause& c = s0.ca[s0.clauses[i]];
            EXPECT_TRUE(c.mark() == 1 || c.size() > 3) << what << ": a clause of " << c.size() << " in solver 0's arena";
        }
        if (r == l_True) {
            std::vector<std::vector<int>> clauses(f.clauses.begin(), f.clauses.end());
            EXPECT_TRUE(modelSatisfies(clauses, p.winner().model)) << what;
        }
    }
    EXPECT_GT(answers[0], 0);
    EXPECT_GT(answers[1], 0);
    EXPECT_GE(on_shared_copy, 9);
}

// Solver 0 gives up at once (a conflict budget of 0), so the answer comes from a solver that
// shares the formula's binary and ternary clauses: random mixtures of 2-, 3- and 4-SAT on both
// sides of the threshold, with and without solver 0's simplification first, against a solver
// of its own; models checked against the clauses as given.
TEST(Portfolio, SharingThreadsAnswerRight)
{
    int answers[2] = {0, 0};
    for (int seed = 1; seed <= 12; seed++) {
        testcnf::Rng rng(0x9c000 + seed);
        testcnf::Cnf f = randomMixture(rng, 80, {{3, 140 + 5 * seed}, {2, 2 * seed}, {4, 400}});
        const std::string what = "formula " + std::to_string(seed);
        std::vector<int32_t> flat = flatten(f);
        Solver plain;
        while (plain.nVars() < f.vars) plain.newVar(true, true);
        loadFormula(plain, flat, nullptr);
        vec<Lit> none;
        const lbool expected = plain.simplify() ? plain.solveLimited(none) : l_False;
        Portfolio p(f.vars, flat);
        p.setThreads(2 + seed % 3, 0);
        // The 4-literal clauses shared too (their copies are small: only with no bound).
        const bool longs = seed % 4 < 2;
        if (longs) p.setLongClauseBound(0);
        const bool extended = seed % 2 == 0;
        p.prepare = [extended](Solver& s, int local) {
            if (extended) s.setOption("extended", 1);
            if (local == 0) s.setConflictBudget(0);
        };
        const lbool r = p.solve();
        ASSERT_EQ(r, expected) << what;
        ASSERT_GT(p.winnerLocal(), 0) << what;
        ASSERT_NE(p.sharedClauses(), nullptr) << what;
        EXPECT_TRUE(p.sharedClauses()->hasTernaries()) << what;
        if (!longs || !extended) {
            EXPECT_EQ(p.sharedClauses()->hasLong(), longs) << what;
        }
        if (r == l_True) {
            std::vector<std::vector<int>> clauses(f.clauses.begin(), f.clauses.end());
            EXPECT_TRUE(modelSatisfies(clauses, p.winner().model)) << what << " thread " << p.winnerLocal();
        }
        answers[r == l_True]++;
    }
    EXPECT_GT(answers[0], 0);
    EXPECT_GT(answers[1], 0);
}

// A thread that runs out of memory (here while it is being set up) stops alone: the others go
// on and answer (a memory limit then costs a thread, not the run). Every thread out of memory
// is the program's out-of-memory ending (PortfolioProgram.TinyMemoryLimitAnswersUnknown).
TEST(Portfolio, OutOfMemoryInOneThreadStopsItAlone)
{
    int vars;
    std::vector<int32_t> clauses =
        readFormula(std::string(TEST_DATA_DIR) + "/cnf/prime1681.cnf", vars);
    Portfolio p(vars, clauses);
    p.setThreads(4, 0);
    p.prepare = [](Solver&, int local) {
        if (local == 2) throw OutOfMemoryException();
    };
    EXPECT_EQ(p.solve(), l_True);
    EXPECT_FALSE(p.outOfMemory());
    EXPECT_GE(p.winnerLocal(), 0);
    EXPECT_NE(p.winnerLocal(), 2);
}

// The outer exchange used from another thread while the portfolio runs (as the MPI program
// does): clauses go out, clauses of the formula itself come in as if from another process, and
// the answer is still right.
TEST(Portfolio, OuterExchangeDuringTheSearch)
{
    for (const char* name : {"add64.cnf", "prime1681.cnf"}) {
        const std::string path = std::string(TEST_DATA_DIR) + "/cnf/" + name;
        int vars;
        std::vector<int32_t> clauses = readFormula(path, vars);
        Portfolio p(vars, clauses);
        p.setThreads(3, 5);
        p.first();
        p.exchange().enableOuterExchange(12);  // as if 4 processes of 3
        std::vector<int32_t> external;
        for (size_t k = 0; k < clauses.size(); k++) {
            if (k == 0 || clauses[k - 1] == 0) external.push_back(2);  // an LBD before each clause
            external.push_back(clauses[k]);
        }
        size_t collected = 0;
        std::thread outer([&] {
            std::vector<int32_t> out;
            for (int round = 0; round < 200; round++) {
                out.clear();
                p.exchange().collectForExport(out, 4096);
                collected += out.size();
                if (round % 20 == 0) p.exchange().importExternal(external.data(), external.size());
                p.exchange().volume();
            }
        });
        lbool r = p.solve();
        outer.join();
        EXPECT_EQ(r, std::string(name) == "add64.cnf" ? l_False : l_True) << name;
        if (r == l_True) {
            EXPECT_TRUE(modelSatisfies(readCnfClauses(path), p.winner().model)) << name;
        }
        EXPECT_GE(p.winnerGlobal(), 5);
    }
}
