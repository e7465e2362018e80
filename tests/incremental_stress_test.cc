// Long incremental sessions through the C interface, of the size that reaches restarts, tier
// reductions, vivification, the switch between heuristics and level-0 simplification between
// solves: random 3-SAT near the threshold in groups switched by activation literals, solved
// many times under changing assumptions with clauses added in between. Every model is checked
// against every clause added so far and the assumptions; every answer is compared with a
// fresh solver's, and every failed set is refuted with the formula by a fresh solver.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Solver.h"
#include "core/brivane.h"
#include "support/random_cnf.h"
#include "support/solver_builder.h"

using namespace testcnf;

namespace {

// A fresh solver's answer on the clauses with the given literals as units: 10 or 20.
int freshAnswer(const std::vector<Clause>& clauses, const std::vector<int>& units)
{
    Ostrel::Solver S;
    for (const Clause& c : clauses) solver_builder::add(S, c);
    for (int u : units) solver_builder::add(S, {u});
    Ostrel::vec<Ostrel::Lit> none;
    Ostrel::lbool r = S.okay() ? S.solveLimited(none) : l_False;
    return r == l_True ? 10 : r == l_False ? 20 : 0;
}

struct Session {
    void* s = ipasir_init();
    std::vector<Clause> clauses;
    int solves = 0;
    ~Session() { ipasir_release(s); }

    void add(const Clause& c)
    {
        for (int l : c) ipasir_add(s, l);
        ipasir_add(s, 0);
        clauses.push_back(c);
    }

    // Solves under the assumptions and checks the answer; returns it.
    int solve(const std::vector<int>& assumed)
    {
        for (int a : assumed) ipasir_assume(s, a);
        int r = ipasir_solve(s);
        solves++;
        std::string where = "solve " + std::to_string(solves);
        EXPECT_TRUE(r == 10 || r == 20) << where;
        if (r == 10) {
            int falsified = 0;
            for (const Clause& c : clauses)
                if (std::none_of(c.begin(), c.end(), [&](int l) { return ipasir_val(s, l) == l; })) falsified++;
            EXPECT_EQ(falsified, 0) << where << ": the model falsifies clauses";
            for (int a : assumed) EXPECT_EQ(ipasir_val(s, a), a) << where << ": assumption " << a;
        } else if (r == 20) {
            std::vector<int> core;
            for (int a : assumed)
                if (ipasir_failed(s, a)) core.push_back(a);
            EXPECT_EQ(freshAnswer(clauses, core), 20) << where << ": the failed set is not refuted";
        }
        EXPECT_EQ(r, freshAnswer(clauses, assumed)) << where << ": a fresh solver answers otherwise";
        return r;
    }
};

Clause random3(Rng& rng, int vars)
{
    Clause c;
    while (c.size() < 3) {
        int v = 1 + (int)rng.below(vars);
        if (std::none_of(c.begin(), c.end(), [&](int l) { return std::abs(l) == v; }))
            c.push_back(rng.chance(0.5) ? v : -v);
    }
    return c;
}

struct Config {
    const char* name;
    std::vector<std::pair<const char*, double>> options;
};

const Config kConfigs[] = {
    {"default", {}},
    {"chrono forced", {{"chrono", 0}, {"confl-to-chrono", -1}}},
    {"chrono off", {{"chrono", -1}}},
    {"no minimisation", {{"ccmin-mode", 0}}},
    {"extended", {{"extended", 1}}},
    // A vivification budget small enough to stop part-way through the tiers, and tiers reviewed
    // often.
    {"extended small tiers",
     {{"extended", 1}, {"vivify-effort", 0.01}, {"core-glue", 1}, {"tier2-keep", 500}, {"local-reduce-int", 700}}},
    // Focused and stable modes, switching often.
    {"extended modes", {{"extended", 1}, {"modes", 1}, {"modes-int", 50}}},
    // On-the-fly strengthening, with every backjump chronological and with none.
    {"extended otfs chrono forced", {{"extended", 1}, {"otfs", 1}, {"chrono", 0}, {"confl-to-chrono", -1}}},
    {"otfs chrono off", {{"otfs", 1}, {"chrono", -1}}},
};

class IncrementalStress : public ::testing::TestWithParam<int> {};

// Sessions of 60-180 variables in 3-12 groups, 20-60 solves each. The clauses of all groups
// together lie between the threshold and well above it, so that the solves under most groups
// take thousands of conflicts and a session passes the 50000 conflicts after which the search
// branches by other heuristics.
TEST_P(IncrementalStress, RandomGroupSessions)
{
    const Config& config = kConfigs[GetParam()];
#ifdef BRIVANE_SANITIZED
    const int sessions = 2;
#else
    const int sessions = 6;
#endif
    long long conflicts = 0;
    int solves = 0;
    for (int k = 0; k < sessions; k++) {
        Rng rng(1000 * (uint64_t)GetParam() + (uint64_t)k + 1);
        int vars = 60 + (int)rng.below(121);
        int groups = 3 + (int)rng.below(10);
        Session S;
        for (const auto& o : config.options) ASSERT_EQ(brivane_set_option(S.s, o.first, o.second), 1) << o.first;
        int m = (int)(vars * (4.26 + 1.8 * rng.unit()));
        for (int i = 0; i < m; i++) {
            Clause c = random3(rng, vars);
            c.push_back(-(vars + 1 + (int)rng.below(groups)));
            S.add(c);
        }
        int rounds = 20 + (int)rng.below(41);
        for (int r = 0; r < rounds; r++) {
            std::vector<int> assumed;
            if (!rng.chance(0.1))
                for (int g = 0; g < groups; g++)
                    if (rng.chance(0.7)) assumed.push_back(vars + 1 + g);
            if (rng.chance(0.2))
                for (int i = 0; i < 2; i++) assumed.push_back((1 + (int)rng.below(vars)) * (rng.chance(0.5) ? 1 : -1));
            S.solve(assumed);
            if (::testing::Test::HasFailure()) return;
            if (rng.chance(0.3))
                for (int i = 0, n = 1 + (int)rng.below(3); i < n; i++) {
                    Clause c = random3(rng, vars);
                    if (rng.chance(0.7)) c.push_back(-(vars + 1 + (int)rng.below(groups)));
                    S.add(c);
                }
        }
        conflicts += brivane_conflicts(S.s);
        solves += S.solves;
    }
    RecordProperty("conflicts", std::to_string(conflicts));
    RecordProperty("solves", std::to_string(solves));
}

INSTANTIATE_TEST_SUITE_P(Configs, IncrementalStress, ::testing::Range(0, (int)(sizeof(kConfigs) / sizeof(kConfigs[0]))),
                         [](const ::testing::TestParamInfo<int>& i) {
                             std::string n = kConfigs[i.param].name;
                             std::replace(n.begin(), n.end(), ' ', '_');
                             return n;
                         });

// A recorded session (icnf: clause lines, and "a ... 0" lines that solve under assumptions)
// whose 50th solve once answered with a partial assignment: a solve that ended during the
// warm-up left the heuristic's order heap without the variables it had decided.
TEST(IncrementalStress, RecordedGroupSession)
{
    std::ifstream in(std::string(TEST_DATA_DIR) + "/incremental/uf150-groups.icnf");
    ASSERT_TRUE(in.good());
    Session S;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == 'c' || line[0] == 'p') continue;
        std::istringstream ss(line);
        bool solve = line[0] == 'a';
        if (solve) ss.ignore(1);
        std::vector<int> lits;
        int x;
        while (ss >> x && x != 0) lits.push_back(x);
        if (solve) {
            S.solve(lits);
            if (::testing::Test::HasFailure()) return;
        } else
            S.add(lits);
    }
    EXPECT_EQ(S.solves, 60);
}

}  // namespace
