// Repeated solving through the C++ class: assumptions under chronological backtracking against
// brute force, levels beyond the variable count, the switch to VSIDS across solves, and what a
// library solver leaves alone (the alarm, SIGALRM, standard output).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/time.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Solver.h"
#include "support/brute_force.h"
#include "support/capture.h"
#include "support/random_cnf.h"
#include "support/solver_builder.h"

using namespace Ostrel;
using namespace testcnf;
using solver_builder::D;
using solver_builder::L;

namespace {

void load(Solver& S, const Cnf& f)
{
    for (const testcnf::Clause& c : f.clauses) solver_builder::add(S, c);
}

}  // namespace

// Chronological backtracking from the first conflict on: the trail is out of level order and
// units learnt at level 0 sit above decisions, which the final conflict must see through.
TEST(Incremental, AssumptionsUnderChronologicalBacktracking)
{
    int unsat_by_assumptions = 0;
    for (uint64_t seed = 1; seed <= 800; seed++) {
        Rng rng(seed);
        int vars = 11 + (int)rng.below(5);
        Cnf f = randomKSat(rng, vars, (int)(vars * (3.6 + 0.8 * rng.unit())), 3);
        Solver S;
        S.chrono = 0;
        S.confl_to_chrono = -1;
        load(S, f);
        for (int round = 0; round < 4; round++) {
            std::vector<int> assumed;
            vec<Lit> assumps;
            for (int i = 0, n = 1 + (int)rng.below(8); i < n; i++) {
                int a = (int)(1 + rng.below(vars)) * (rng.chance(0.5) ? 1 : -1);
                assumed.push_back(a);
                assumps.push(L(a));
            }
            bool expected = bruteForceSatisfiable(withUnits(f, assumed));
            lbool r = S.solveLimited(assumps);
            ASSERT_EQ(r, expected ? l_True : l_False) << "seed " << seed << " round " << round;
            if (r == l_True) {
                for (int a : assumed) EXPECT_EQ(S.modelValue(L(a)), l_True) << "seed " << seed;
            } else if (S.okay()) {
                std::vector<int> failed;
                for (int i = 0; i < S.conflict.size(); i++) {
                    int a = -D(S.conflict[i]);
                    EXPECT_NE(std::find(assumed.begin(), assumed.end(), a), assumed.end()) << "seed " << seed;
                    failed.push_back(a);
                }
                EXPECT_FALSE(bruteForceSatisfiable(withUnits(f, failed))) << "seed " << seed;
                unsat_by_assumptions++;
            }
            EXPECT_EQ(S.decisionLevel(), 0);
            // Grow the formula between the solves.
            testcnf::Clause c;
            for (int k = 0; k < 3; k++) c.push_back((int)(1 + rng.below(vars)) * (rng.chance(0.5) ? 1 : -1));
            solver_builder::add(S, c);
            f.clauses.push_back(c);
        }
    }
    EXPECT_GT(unsat_by_assumptions, 400);
}

// True assumptions open empty levels, so the levels of a conflict can exceed the variable
// count (the sanitizers watch the per-level arrays).
TEST(Incremental, MoreAssumptionLevelsThanVariables)
{
    Solver S;
    solver_builder::add(S, {-1, -2, 3});
    solver_builder::add(S, {-1, -2, -3});
    vec<Lit> assumps;
    for (int i = 0; i < 40; i++) assumps.push(L(1));
    assumps.push(L(2));
    ASSERT_EQ(S.solveLimited(assumps), l_False);
    std::vector<int> conflict = solver_builder::dimacs(S.conflict);
    std::sort(conflict.begin(), conflict.end());
    EXPECT_EQ(conflict, (std::vector<int>{-2, -1}));
    EXPECT_TRUE(S.okay());
    assumps.clear();
    assumps.push(L(2));
    EXPECT_EQ(S.solveLimited(assumps), l_True);
    EXPECT_EQ(S.modelValue(L(1)), l_False);
}

// After the switch to VSIDS (here by the solver's own clock at once) the CHB counters are gone;
// later solves stay in VSIDS, also after new variables, and the library solver prints nothing.
TEST(Incremental, SwitchToVsidsHoldsAcrossSolves)
{
    Captured c = runCaptured(
        [] {
            Solver S;
            S.setSwitchClock(1e-9, false);
            S.setConflictBudget(12000);
            load(S, pigeonhole(12, 11));
            lbool r1 = S.solveLimited(vec<Lit>());
            printf("first %d VSIDS %d switched %d CHB %d\n", toInt(r1), (int)S.VSIDS, (int)S.switchedToVsids(), S.picked.size());
            for (int v = 133; v <= 160; v++) solver_builder::add(S, {v, -(v - 1), 1});
            lbool r2 = S.solveLimited(vec<Lit>());
            printf("second %d VSIDS %d CHB %d %d %d %d\n", toInt(r2), (int)S.VSIDS, S.picked.size(), S.conflicted.size(),
                   S.almost_conflicted.size(), S.canceled.size());
        },
        120);
    EXPECT_EQ(c.status, kCaptureReturned) << c.err;
    EXPECT_EQ(c.out, "first 2 VSIDS 1 switched 1 CHB 0\nsecond 2 VSIDS 1 CHB 0 0 0 0\n");
    EXPECT_EQ(c.err, "");
}

// A library solve neither installs a SIGALRM handler nor touches the caller's timer.
static void callerHandler(int) {}

TEST(Incremental, LeavesTheAlarmAlone)
{
    Captured c = runCaptured([] {
        signal(SIGALRM, callerHandler);
        itimerval t = {};
        t.it_value.tv_sec = 1000;
        setitimer(ITIMER_REAL, &t, nullptr);
        Solver S;
        load(S, pigeonhole(7, 6));
        lbool r = S.solveLimited(vec<Lit>());
        struct sigaction now;
        sigaction(SIGALRM, nullptr, &now);
        getitimer(ITIMER_REAL, &t);
        printf("answer %d handler kept %d timer above 990 s %d\n", toInt(r), (int)(now.sa_handler == callerHandler),
               (int)(t.it_value.tv_sec >= 990));
    });
    EXPECT_EQ(c.status, kCaptureReturned) << c.err;
    EXPECT_EQ(c.out, "answer 1 handler kept 1 timer above 990 s 1\n");
}

// An interrupt stops one solve: the next one answers.
TEST(Incremental, InterruptStopsOneSolveOnly)
{
    Solver S;
    load(S, pigeonhole(8, 7));
    S.interrupt();
    EXPECT_EQ(S.solveLimited(vec<Lit>()), l_Undef);
    EXPECT_EQ(S.solveLimited(vec<Lit>()), l_False);
    EXPECT_FALSE(S.okay());
    EXPECT_EQ(S.conflict.size(), 0);
    // Once unsatisfiable, every later solve answers at once.
    uint64_t conflicts = S.conflicts;
    vec<Lit> assumps;
    assumps.push(L(1));
    EXPECT_EQ(S.solveLimited(assumps), l_False);
    EXPECT_EQ(S.conflicts, conflicts);
    EXPECT_EQ(S.conflict.size(), 0);
}
