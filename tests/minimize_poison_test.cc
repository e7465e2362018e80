// Minimisation that remembers its failures (-minimize-poison): on random implication graphs
// built by hand it learns the clause of the plain minimisation, with the same counts and clean
// marks; whole searches with it agree with brute force and known answers, models checked; and
// DRAT and LRAT proofs of its runs are accepted by the repository's checkers.
#include <gtest/gtest.h>

#include <algorithm>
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

// A random trail: levels of a decision and implied literals whose reasons take 1-4 earlier
// literals, mostly of the same and the level before (deep chains, shared cones, some reasons
// from far below), sometimes none of the current level (a literal of a lower level above later
// decisions, as after chronological backtracking). Then a conflict with at least two literals
// of the highest level, confl[0] among them. The same seed builds the same graph.
struct Graph {
    std::vector<std::vector<int>> steps;  // a decision {d} or a reason {implied, -a, -b, ...}
    std::vector<int> conflict;
};

Graph randomGraph(Rng& rng)
{
    Graph g;
    std::vector<std::vector<int>> by_level(1);
    int next = 1;
    const int levels = 2 + (int)rng.below(6);
    for (int lv = 1; lv <= levels; lv++) {
        by_level.push_back({next});
        g.steps.push_back({next++});
        const int implied = 3 + (int)rng.below(14);
        for (int k = 0; k < implied; k++) {
            std::vector<int> reason = {next};
            const int n = 1 + (int)rng.below(4);
            int top = 0;
            for (int r = 0; r < n; r++) {
                int from = rng.below(4) == 0 ? 1 + (int)rng.below(lv) : std::max(1, lv - (int)rng.below(2));
                if (r == 0 && rng.below(8) != 0) from = lv;
                const std::vector<int>& pool = by_level[from];
                const int lit = pool[rng.below(pool.size())];
                if (std::find(reason.begin(), reason.end(), -lit) == reason.end()) reason.push_back(-lit);
                top = std::max(top, from);
            }
            by_level[top].push_back(next++);
            g.steps.push_back(reason);
        }
    }
    int hi = levels;
    while (by_level[hi].size() < 2) hi--;
    std::vector<int> at_hi = by_level[hi];
    for (int k = 0; k < 2; k++) {
        const int at = (int)rng.below(at_hi.size());
        g.conflict.push_back(-at_hi[at]);
        at_hi.erase(at_hi.begin() + at);
    }
    const int extra = (int)rng.below(10);
    for (int k = 0; k < extra; k++) {
        const std::vector<int>& pool = by_level[1 + rng.below(hi)];
        const int lit = -pool[rng.below(pool.size())];
        if (std::find(g.conflict.begin(), g.conflict.end(), lit) == g.conflict.end()) g.conflict.push_back(lit);
    }
    return g;
}

struct Outcome {
    std::vector<int> learnt;
    int btlevel = 0, lbd = 0, max = 0;
    uint64_t max_literals = 0, tot_literals = 0, shrunk = 0;
    std::vector<uint32_t> conflicted, almost;
    std::vector<double> vsids;
};

Outcome analyzeGraph(const Graph& g, bool poison, bool vsids, bool shrink)
{
    Solver S;
    S.minimize_poison = poison;
    S.VSIDS = vsids;
    S.shrink = shrink;
    for (const std::vector<int>& s : g.steps) {
        if (s.size() == 1) {
            decide(S, s[0]);
            continue;
        }
        CRef cr = place(S, s);
        int lv = 0;
        for (size_t i = 1; i < s.size(); i++) lv = std::max(lv, S.level(var(L(s[i]))));
        S.uncheckedEnqueue(L(s[0]), lv, cr);
    }
    CRef confl = place(S, g.conflict);
    Outcome o;
    vec<Lit> out;
    S.analyze(confl, out, o.btlevel, o.lbd, o.max);
    o.learnt = dimacs(out);
    o.max_literals = S.max_literals;
    o.tot_literals = S.tot_literals;
    o.shrunk = S.shrunk_literals;
    for (int v = 0; v < S.nVars(); v++) {
        EXPECT_EQ(S.seen[v], 0) << "var " << v + 1;
        o.conflicted.push_back(S.conflicted[v]);
        o.almost.push_back(S.almost_conflicted[v]);
        o.vsids.push_back(S.activity_VSIDS[v]);
    }
    return o;
}

}  // namespace

// The clause, its order, the backtrack level, the LBD, the counts of the CHB and VSIDS scores
// and the literal totals are those of the plain minimisation, in both modes and with shrinking.
TEST(MinimizePoison, SameClauseAsPlainMinimisation)
{
    uint64_t removed = 0, shrunk = 0;
    for (int i = 0; i < 3000; i++) {
        Rng rng(0x90150000 + (uint64_t)i);
        const Graph g = randomGraph(rng);
        const bool vsids = i % 2 == 0, shrink = i % 3 == 0;
        const Outcome plain = analyzeGraph(g, false, vsids, shrink);
        const Outcome fast = analyzeGraph(g, true, vsids, shrink);
        const std::string what = "graph " + std::to_string(i);
        ASSERT_EQ(fast.learnt, plain.learnt) << what;
        EXPECT_EQ(fast.btlevel, plain.btlevel) << what;
        EXPECT_EQ(fast.lbd, plain.lbd) << what;
        EXPECT_EQ(fast.max, plain.max) << what;
        EXPECT_EQ(fast.max_literals, plain.max_literals) << what;
        EXPECT_EQ(fast.tot_literals, plain.tot_literals) << what;
        EXPECT_EQ(fast.shrunk, plain.shrunk) << what;
        EXPECT_EQ(fast.conflicted, plain.conflicted) << what;
        EXPECT_EQ(fast.almost, plain.almost) << what;
        EXPECT_EQ(fast.vsids, plain.vsids) << what;
        if (HasFatalFailure()) return;
        removed += plain.max_literals - plain.tot_literals;
        shrunk += plain.shrunk;
    }
    // The graphs do exercise minimisation and shrinking.
    EXPECT_GT(removed, 1000u);
    EXPECT_GT(shrunk, 100u);
}

namespace {

const std::vector<std::vector<std::pair<const char*, double>>> kSettings = {
    {{"minimize-poison", 1}},
    // Every backjump chronological: lower-level literals stand above later levels' decisions.
    {{"minimize-poison", 1}, {"chrono", 1}, {"confl-to-chrono", 0}},
    {{"minimize-poison", 1}, {"shrink", 1}},
    {{"extended", 1}, {"rephase-int", 50}},
};

void decide(const Cnf& f, bool expected, size_t setting, const std::string& what)
{
    Solver S;
    for (const auto& o : kSettings[setting]) ASSERT_TRUE(S.setOption(o.first, o.second)) << o.first;
    ASSERT_TRUE(S.minimize_poison);
    loadCnf(S, f);
    const lbool got = S.simplify() ? S.solveLimited(vec<Lit>()) : l_False;
    const std::string where = what + " (setting " + std::to_string(setting) + ")";
    ASSERT_EQ(got == l_True ? "SAT" : got == l_False ? "UNSAT" : "UNKNOWN", expected ? "SAT" : "UNSAT") << where;
    if (expected) {
        int failed = -1;
        ASSERT_TRUE(testcnf::satisfiesAll(f, modelValues(S), &failed)) << "clause " << failed + 1 << " not satisfied; " << where;
    }
}

}  // namespace

TEST(MinimizePoison, RandomFormulasAgreeWithBruteForce)
{
    int sat = 0, n = 0;
    for (int i = 0; i < 2000; i++) {
        Rng rng(0x90160000 + (uint64_t)i);
        Cnf f;
        if (i % 3 == 0)
            f = testcnf::randomSmallCnf(rng);
        else {
            const int vars = 14 + (int)rng.below(5);
            f = i % 3 == 1 ? testcnf::randomKSat(rng, vars, (int)(vars * (3.9 + 0.7 * rng.unit())), 3)
                           : testcnf::randomKSat(rng, vars, (int)(vars * (18 + 6 * rng.unit())), 5);
        }
        const bool expected = testcnf::bruteForceSatisfiable(f);
        decide(f, expected, i % kSettings.size(), "formula " + std::to_string(i) + ":\n" + testcnf::toDimacs(f));
        if (HasFatalFailure()) return;
        sat += expected;
        n++;
    }
    EXPECT_GT(sat, n / 4);
    EXPECT_GT(n - sat, n / 4);
}

TEST(MinimizePoison, StructuredFormulasKeepTheirAnswers)
{
    struct Known {
        std::string name;
        Cnf f;
        bool sat;
    };
    std::vector<Known> known;
    known.push_back({"factoring 65521 (prime)", testcnf::factoring(65521, 8, 8), false});
    known.push_back({"factoring 1022117 (1009*1013)", testcnf::factoring(1022117, 10, 10), true});
    known.push_back({"pigeonhole 7 into 6", testcnf::pigeonhole(7, 6), false});
    for (int k = 0; k < 4; k++) {
        Rng rng(0x90170000 + (uint64_t)k);
        const bool odd = k % 2 == 0;
        known.push_back({"parity " + std::to_string(k), testcnf::parityOnGraph(rng, 16 + 2 * k, odd), !odd});
        known.push_back({"hidden 3-SAT " + std::to_string(k), testcnf::hiddenSolution3Sat(rng, 150, 640, 0.6), true});
    }
    for (const Known& k : known)
        for (size_t s = 0; s < kSettings.size(); s++) {
            decide(k.f, k.sat, s, k.name);
            if (HasFatalFailure()) return;
        }
}

// Proofs of runs with the option, in every form (DRAT and LRAT, text and binary), accepted by
// the repository's checkers: the bundled unsatisfiable formulas and random 3-SAT formulas past
// the threshold.
TEST(MinimizePoison, ProofsAreAccepted)
{
    TempDir dir;
    const std::vector<std::vector<std::string>> options = {
        {"-minimize-poison"}, {"-extended"}, {"-minimize-poison", "-shrink"}, {"-minimize-poison", "-chrono=1", "-confl-to-chrono=0"}};
    prooftest::OptionRuns runs;
    prooftest::addBundledUnsat(runs, options);
    for (int i = 0; i < 32; i++) {
        Rng rng(0x90180000 + (uint64_t)i);
        const int vars = 50 + (int)rng.below(30);
        const std::string path = dir.file("r" + std::to_string(i) + ".cnf");
        writeFile(path, testcnf::toDimacs(testcnf::randomKSat(rng, vars, (int)(vars * 5.0), 3)));
        runs.push_back({path, options[i % options.size()]});
    }
    int refuted = 0;
    prooftest::checkProofRuns(runs, dir, 4, refuted);
    if (HasFatalFailure()) return;
    EXPECT_GT(refuted, 30);
}
