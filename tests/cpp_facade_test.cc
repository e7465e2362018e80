// The installed C++ class (core/brivane.hpp) against brute force, and its refusals: variables
// come into existence when first mentioned, models satisfy the formula, cores are made of the
// assumptions and contradict it, and misuse throws without changing the solver.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/brivane.hpp"
#include "support/brute_force.h"
#include "support/random_cnf.h"

using namespace testcnf;

namespace {

TEST(CppFacade, RandomFormulasUnderAssumptionsAgreeWithBruteForce)
{
    // One generator feeds every round, so the formulas and assumptions of a round depend on all
    // draws before it; a failing round is reproduced by running the loop up to it.
    Rng rng(24);
    for (int round = 0; round < 300; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        Cnf f = randomSmallCnf(rng);
        brivane::Solver s;  // no variable created beforehand
        for (const Clause& c : f.clauses) s.add(c);
        // The three calls share one solver, so an assumption that outlived its own call would show
        // up as a wrong answer in a later one.
        for (int call = 0; call < 3; call++) {
            std::vector<int32_t> assumed;
            // Zero to three assumptions, drawn independently: a variable may repeat or appear with
            // both signs, and then the expected answer is unsatisfiable whatever the formula.
            for (int i = rng.below(4); i > 0; i--) {
                int32_t v = 1 + rng.below(f.vars);
                assumed.push_back(rng.chance(0.5) ? v : -v);
            }
            bool expected = bruteForceSatisfiable(withUnits(f, assumed));
            brivane::Result r = s.solve(assumed);
            ASSERT_EQ(r, expected ? brivane::Result::Satisfiable : brivane::Result::Unsatisfiable);
            if (expected) {
                std::vector<int32_t> model = s.model();
                ASSERT_EQ((int)model.size(), s.vars());
                std::vector<Value> values;
                for (int32_t lit : model) {
                    // Relies on the model being in variable order: entry i is the literal of
                    // variable i + 1, so its sign alone gives the value.
                    values.push_back(lit > 0 ? Value::True : Value::False);
                    EXPECT_EQ(s.value(lit), true);
                    EXPECT_EQ(s.value(-lit), false);
                }
                EXPECT_TRUE(satisfiesAll(withUnits(f, assumed), values));
                EXPECT_THROW(s.core(), std::logic_error);
            } else {
                std::vector<int32_t> core = s.core();
                for (int32_t lit : core)
                    EXPECT_NE(std::find(assumed.begin(), assumed.end(), lit), assumed.end()) << lit;
                // The core must contradict the formula by itself. An empty core therefore passes
                // only when the formula is unsatisfiable without assumptions; minimality is not
                // required.
                EXPECT_FALSE(bruteForceSatisfiable(withUnits(f, core)));
                EXPECT_THROW(s.model(), std::logic_error);
            }
        }
    }
}

TEST(CppFacade, MisuseThrowsAndChangesNothing)
{
    brivane::Solver s;
    EXPECT_THROW(s.value(1), std::logic_error);  // no solve yet
    // The valid 1 stands before the 0, so the vars() check below also shows that no literal was
    // registered before the whole clause had been examined.
    EXPECT_THROW(s.add({1, 0, 2}), std::invalid_argument);
    EXPECT_THROW(s.add({brivane::Solver::kMaxVar + 1}), std::invalid_argument);
    EXPECT_THROW(s.solve({-3, 0}), std::invalid_argument);
    EXPECT_EQ(s.vars(), 0);  // nothing of the refused calls reached the solver
    s.add({-1000});
    // Mentioning variable 1000 also creates the 999 below it, which is why the model later has
    // 1000 entries.
    EXPECT_EQ(s.vars(), 1000);
    EXPECT_EQ(s.solve(), brivane::Result::Satisfiable);
    EXPECT_FALSE(s.value(1000));
    EXPECT_TRUE(s.value(-1000));
    EXPECT_EQ(s.model().size(), 1000u);
    EXPECT_THROW(s.value(0), std::invalid_argument);
    // A clause added after an answer makes it stale.
    s.add({1});
    EXPECT_THROW(s.value(1), std::logic_error);
    s.add({});
    EXPECT_EQ(s.solve(), brivane::Result::Unsatisfiable);
    // The empty clause alone makes the formula unsatisfiable, so no assumption can be to blame.
    EXPECT_TRUE(s.core().empty());
}

TEST(CppFacade, MovedSolverKeepsItsStateAndBudgetsStopASolve)
{
    brivane::Solver a;
    for (const Clause& c : pigeonhole(9, 8).clauses) a.add(c);
    a.setConflictLimit(500);
    brivane::Solver b(std::move(a));
    EXPECT_THROW(a.interrupt(), std::logic_error);
    EXPECT_EQ(b.solve(), brivane::Result::Unknown);
    EXPECT_EQ(b.conflicts(), 500);
    // With the limit lifted, only the interrupt can account for the next Unknown.
    b.setConflictLimit(-1);
    b.interrupt();  // before a solve: stops that one
    EXPECT_EQ(b.solve(), brivane::Result::Unknown);
    // Getting an answer here shows that the interrupt was used up by the previous solve. The two
    // assumptions contradict each other, so the pigeonhole formula need not be refuted, and both
    // belong to the core.
    EXPECT_EQ(b.solve({1, -1}), brivane::Result::Unsatisfiable);
    std::vector<int32_t> core = b.core();
    std::sort(core.begin(), core.end());
    EXPECT_EQ(core, (std::vector<int32_t>{-1, 1}));
}

}  // namespace

namespace {

TEST(CppFacade, OptionsByName)
{
    brivane::Solver s;
    EXPECT_TRUE(s.setOption("chrono", -1));
    EXPECT_FALSE(s.setOption("chrono", -2));
    EXPECT_FALSE(s.setOption("no-such-option", 1));
    double v = 0;
    ASSERT_EQ(brivane_get_option(s.handle(), "chrono", &v), 1);
    // The refused -2 left the accepted -1 in place; v started at 0, so the value was really read
    // back.
    EXPECT_EQ(v, -1);
}

}  // namespace
