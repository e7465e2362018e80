// The focused mode's move-to-front queue and the alternation of the modes: decisions take the
// newest unassigned variable, bumps move variables to the end in the order of their stamps, a
// backtrack moves the search pointer to the newest variable it unassigns; the modes alternate
// on their schedule and the answers (models checked, refutations checked as DRAT proofs) agree
// with the search without modes. (Proofs with modes: tests/proof_test.cc.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Solver.h"
#include "support/brute_force.h"
#include "support/random_cnf.h"
#include "support/solver_builder.h"

using namespace Ostrel;
using namespace solver_builder;
using testcnf::Cnf;
using testcnf::Rng;

namespace {

std::vector<int> queueOrder(const Solver& S)
{
    std::vector<int> r;
    for (Var v = S.vmtf_first; v != var_Undef; v = S.vmtf_next[v]) r.push_back(v + 1);
    return r;
}

int pickVar(Solver& S)
{
    Lit p = S.vmtfPick();
    return p == lit_Undef ? 0 : var(p) + 1;
}

void load(Solver& S, const Cnf& f)
{
    ensureVars(S, f.vars);
    for (const testcnf::Clause& c : f.clauses) add(S, c);
}

}  // namespace

// Eight variables, queued 1..8 (8 the newest). Decisions 8, 7, 6, 5, 4 at levels 1-5; a conflict
// bumps 5 and 7 (given out of stamp order); the backtrack to level 2 undoes 6, 5 and 4, and the
// next decision is 5 (bumped, so the newest of them), then 6, then (after 1..4 of the older
// part) nothing newer is skipped. Back at level 0 the pointer is at the newest variable, 7.
TEST(SearchModes, QueueDecidesTheNewestUnassignedVariable)
{
    Solver S;
    ensureVars(S, 8);
    S.enterFocused();
    EXPECT_EQ(queueOrder(S), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    for (int expected = 8; expected >= 4; expected--) {
        ASSERT_EQ(pickVar(S), expected);
        decide(S, expected);
        ASSERT_TRUE(S.vmtfCheck());
    }
    S.add_tmp.clear();
    S.add_tmp.push(L(7));
    S.add_tmp.push(L(5));
    S.vmtfBump();
    EXPECT_EQ(S.add_tmp.size(), 0);
    EXPECT_EQ(queueOrder(S), (std::vector<int>{1, 2, 3, 4, 6, 8, 5, 7}));
    ASSERT_TRUE(S.vmtfCheck());

    S.cancelUntil(2);  // 8 and 7 stay
    ASSERT_TRUE(S.vmtfCheck());
    EXPECT_EQ(S.vmtf_search, 4);  // variable 5
    ASSERT_EQ(pickVar(S), 5);
    decide(S, 5);
    ASSERT_EQ(pickVar(S), 6);
    decide(S, 6);
    for (int expected = 4; expected >= 1; expected--) {
        ASSERT_EQ(pickVar(S), expected);
        decide(S, -expected);
    }
    EXPECT_EQ(pickVar(S), 0) << "every variable is assigned";
    S.cancelUntil(0);
    ASSERT_TRUE(S.vmtfCheck());
    EXPECT_EQ(pickVar(S), 7);
    // Variables created later are queued as the newest.
    ensureVars(S, 10);
    EXPECT_EQ(queueOrder(S), (std::vector<int>{1, 2, 3, 4, 6, 8, 5, 7, 9, 10}));
    ASSERT_TRUE(S.vmtfCheck());
    EXPECT_EQ(pickVar(S), 10);
    S.leaveFocused();
    EXPECT_FALSE(S.focused);
}

// A variable that becomes a decision variable after the search pointer (and one created while
// focused) moves the pointer to it: it is decided before a model is reported.
TEST(SearchModes, NoModelWhileADecisionVariableIsUnassigned)
{
    Solver S;
    ensureVars(S, 4);
    S.setDecisionVar(3, false);  // variable 4, the newest
    S.enterFocused();
    for (int expected = 3; expected >= 1; expected--) {
        ASSERT_EQ(pickVar(S), expected);
        decide(S, expected);
    }
    S.setDecisionVar(3, true);
    ASSERT_TRUE(S.vmtfCheck());
    EXPECT_EQ(pickVar(S), 4);
    decide(S, 4);
    S.newVar();
    ASSERT_TRUE(S.vmtfCheck());
    EXPECT_EQ(pickVar(S), 5);
    decide(S, 5);
    EXPECT_EQ(pickVar(S), 0);
    S.cancelUntil(0);
    S.leaveFocused();
}

// Random 3-SAT near the threshold (120-180 variables, so that the debug build checks the queue's
// invariant at every decision) and structured formulas: with modes and a short first mode, the
// answers of the search without modes, every model checked; both modes ran and switched.
TEST(SearchModes, AnswersAgreeWithTheSearchWithoutModes)
{
    int sat = 0, unsat = 0;
    uint64_t switches = 0, focused = 0, stable = 0;
    for (int i = 0; i < 60; i++) {
        Rng rng(0x30de0000 + (uint64_t)i);
        Cnf f;
        if (i % 3 == 2)
            f = testcnf::hiddenSolution3Sat(rng, 150, 640, 0.6, nullptr);
        else {
            const int vars = 120 + (int)rng.below(61);
            f = testcnf::randomKSat(rng, vars, (int)(vars * (4.3 + 0.4 * rng.unit())), 3);
        }
        const bool extended = i % 2 == 0;

        Solver ref;
        if (extended) {
            ASSERT_TRUE(ref.setOption("extended", 1));
        }
        load(ref, f);
        const lbool expected = ref.simplify() ? ref.solveLimited(vec<Lit>()) : l_False;

        Solver S;
        if (extended) {
            ASSERT_TRUE(S.setOption("extended", 1));
        }
        ASSERT_TRUE(S.setOption("modes", 1));
        ASSERT_TRUE(S.setOption("modes-int", 20 + i));
        load(S, f);
        const lbool got = S.simplify() ? S.solveLimited(vec<Lit>()) : l_False;
        ASSERT_EQ(toInt(got), toInt(expected)) << "formula " << i;
        ASSERT_TRUE(S.vmtfCheck());
        if (got == l_True) {
            std::vector<testcnf::Value> m;
            for (int v = 0; v < f.vars; v++) m.push_back(S.model[v] == l_True ? testcnf::Value::True : testcnf::Value::False);
            int failed = -1;
            ASSERT_TRUE(testcnf::satisfiesAll(f, m, &failed)) << "formula " << i << ": clause " << failed + 1;
            sat++;
        } else
            unsat++;
        switches += S.mode_switches;
        focused += S.focused_conflicts;
        stable += S.conflicts - S.focused_conflicts;
    }
    std::printf("%d satisfiable, %d unsatisfiable; %llu switches, %llu focused and %llu stable conflicts\n", sat, unsat,
                (unsigned long long)switches, (unsigned long long)focused, (unsigned long long)stable);
    EXPECT_GT(sat, 10);
    EXPECT_GT(unsat, 10);
    EXPECT_GT(switches, 60u);
    EXPECT_GT(focused, 0u);
    EXPECT_GT(stable, 0u);
}
