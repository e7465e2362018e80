// The C calls beyond the standard incremental interface: propagation without a search against
// a naive unit propagation and brute force, preferred phases, the model kept after clauses
// were added, the counts by name, the propagation budget, a withdrawn interrupt, and the
// DIMACS reader.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "core/brivane.h"
#include "core/brivane.hpp"
#include "support/brute_force.h"
#include "support/process.h"
#include "support/random_cnf.h"

using namespace testcnf;

namespace {

void addClause(void* s, const Clause& c)
{
    for (int lit : c) ipasir_add(s, lit);
    ipasir_add(s, 0);
}

// Naive unit propagation to a fixpoint: the literals made true, or false on a conflict.
bool unitClosure(const Cnf& f, std::set<int>& truth)
{
    for (bool changed = true; changed;) {
        changed = false;
        for (const Clause& c : f.clauses) {
            std::set<int> open;  // a clause may repeat a literal
            bool sat = false;
            for (int lit : c) {
                if (truth.count(lit)) sat = true;
                if (!truth.count(lit) && !truth.count(-lit)) open.insert(lit);
            }
            if (sat) continue;
            if (open.empty()) return false;
            if (open.size() == 1) truth.insert(*open.begin()), changed = true;
        }
    }
    return true;
}

struct Propagated {
    int status;
    std::vector<int> lits;
};

Propagated propagate(void* s, const std::vector<int>& assumptions)
{
    int32_t room = brivane_vars(s);
    for (int a : assumptions) room = std::max(room, std::abs(a));
    Propagated p;
    p.lits.assign(room, 0);
    int32_t count = -1;
    p.status = brivane_propagate(s, assumptions.data(), (int32_t)assumptions.size(), p.lits.data(), room, &count);
    EXPECT_LE(count, room);
    p.lits.resize(std::max(count, 0));
    return p;
}

}  // namespace

// Random formulas, the propagation before and between solves: without a conflict the literals
// are exactly those unit propagation of the formula and the assumptions adds to that of the
// formula alone (more only after a solve, whose learnt clauses may imply more: each of those
// must follow from the formula and the assumptions); a conflict comes exactly when unit
// propagation finds one, or after a solve when the formula and the assumptions have no model.
// The solves in between answer as brute force does.
TEST(IpasirAdditions, PropagateAgreesWithUnitPropagation)
{
    int conflicts = 0, implied = 0;
    for (uint64_t seed = 1; seed <= 400; seed++) {
        Rng rng(seed * 31337);
        Cnf f = randomSmallCnf(rng);
        void* s = ipasir_init();
        for (const Clause& c : f.clauses) addClause(s, c);
        bool solved = false;
        for (int round = 0; round < 4; round++) {
            std::vector<int> assumptions;
            int n = (int)rng.below(4);
            for (int i = 0; i < n; i++) assumptions.push_back((int)(1 + rng.below(f.vars + 1)) * (rng.chance(0.5) ? 1 : -1));
            SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round));

            std::set<int> base, closure;
            bool base_ok = unitClosure(f, base);
            closure = base;
            bool closure_ok = base_ok && unitClosure(withUnits(f, assumptions), closure);
            bool satisfiable = bruteForceSatisfiable(withUnits(f, assumptions));

            Propagated p = propagate(s, assumptions);
            std::set<int> got(p.lits.begin(), p.lits.end());
            EXPECT_EQ(got.size(), p.lits.size()) << "a literal listed twice";
            for (int lit : p.lits) EXPECT_FALSE(got.count(-lit)) << "both literals of a variable";
            if (!closure_ok) {
                EXPECT_EQ(p.status, 0);
            } else if (!solved) {
                EXPECT_EQ(p.status, 1);
            } else if (p.status == 0) {
                EXPECT_FALSE(satisfiable);
            }

            if (p.status == 1) {
                std::set<int> expected;
                for (int lit : closure)
                    if (!base.count(lit)) expected.insert(lit);
                if (!solved) {
                    EXPECT_EQ(got, expected);
                }
                // After a solve a literal may have become a level-0 fact (a learnt unit): its
                // negation is then false at once.
                for (int lit : expected)
                    if (!got.count(lit)) {
                        Propagated q = propagate(s, {-lit});
                        EXPECT_TRUE(q.status == 0 && q.lits.empty()) << lit;
                    }
                for (int lit : got) {
                    EXPECT_FALSE(base.count(lit)) << "a level-0 fact listed";
                    EXPECT_FALSE(bruteForceSatisfiable(withUnits(withUnits(f, assumptions), {-lit}))) << lit;
                }
                for (int lit : got) implied += std::find(assumptions.begin(), assumptions.end(), lit) == assumptions.end();
            } else {
                conflicts++;
            }

            if (rng.chance(0.5)) {
                for (int a : assumptions) ipasir_assume(s, a);
                EXPECT_EQ(ipasir_solve(s), satisfiable ? 10 : 20);
                solved = true;
            }
        }
        ipasir_release(s);
    }
    EXPECT_GT(conflicts, 400) << implied;
    EXPECT_GT(implied, 150) << conflicts;
}

// The classic example: at most one of five. Level-0 facts (a unit added later) make an
// assumption false at once, with nothing listed; a clause being built is refused.
TEST(IpasirAdditions, PropagateListsAssumptionsAndTheirConsequences)
{
    void* s = ipasir_init();
    for (int a = 1; a <= 5; a++)
        for (int b = a + 1; b <= 5; b++) addClause(s, {-a, -b});
    Propagated p = propagate(s, {1});
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.lits, (std::vector<int>{1, -2, -3, -4, -5}));
    // A buffer too small gets the first literals and the full count.
    int32_t first[2] = {0, 0}, count = 0;
    int32_t one = 3;
    EXPECT_EQ(brivane_propagate(s, &one, 1, first, 2, &count), 1);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(first[0], 3);
    addClause(s, {2});
    p = propagate(s, {1});
    EXPECT_EQ(p.status, 0);
    EXPECT_TRUE(p.lits.empty());
    p = propagate(s, {-1, 2});  // both already true at level 0
    EXPECT_EQ(p.status, 1);
    EXPECT_TRUE(p.lits.empty());
    // The propagation left the answers alone.
    EXPECT_EQ(ipasir_solve(s), 10);
    EXPECT_EQ(ipasir_val(s, 2), 2);
    // An unsatisfiable formula at level 0 stays so.
    addClause(s, {-2, 3});
    addClause(s, {-3, 1});
    EXPECT_EQ(propagate(s, {}).status, 0);
    EXPECT_EQ(ipasir_solve(s), 20);

    brivane::Solver cpp;
    cpp.add({-1, 2});
    cpp.add({-2, -3});
    std::vector<int32_t> implied;
    EXPECT_TRUE(cpp.propagate({1}, implied));
    EXPECT_EQ(implied, (std::vector<int32_t>{1, 2, -3}));
    EXPECT_FALSE(cpp.propagate({1, 3}, implied));
    ipasir_release(s);
}

// A preferred phase that is a model is the model found, without a conflict (propagation from
// a model's literals only implies its literals); a variable in no clause takes its preferred
// phase; brivane_unphase gives the decision back to the saved phase.
TEST(IpasirAdditions, PhasesSteerTheDecisions)
{
    for (uint64_t seed = 1; seed <= 20; seed++) {
        Rng rng(seed);
        std::vector<bool> hidden;
        Cnf f = hiddenSolution3Sat(rng, 150, 500, 0.5, &hidden);
        brivane::Solver s;
        for (const Clause& c : f.clauses) s.add(c);
        for (int v = 1; v <= f.vars; v++) s.phase(hidden[v - 1] ? v : -v);
        ASSERT_EQ(s.solve(), brivane::Result::Satisfiable);
        EXPECT_EQ(s.conflicts(), 0);
        for (int v = 1; v <= f.vars; v++) EXPECT_EQ(s.value(v), (bool)hidden[v - 1]) << "seed " << seed << " var " << v;
        // The opposite phases still give a model.
        for (int v = 1; v <= f.vars; v++) s.phase(hidden[v - 1] ? -v : v);
        ASSERT_EQ(s.solve(), brivane::Result::Satisfiable);
        std::vector<Value> values;
        for (int32_t lit : s.model()) values.push_back(lit > 0 ? Value::True : Value::False);
        EXPECT_TRUE(satisfiesAll(f, values));
    }

    // Variable 3 is in no clause (a tautology creates it). The phase holds over the saved
    // phase an assumption left; brivane_unphase hands it back to the saved one.
    for (bool unphase : {false, true}) {
        void* s = ipasir_init();
        addClause(s, {1, 2});
        addClause(s, {3, -3});
        brivane_phase(s, 3);
        ASSERT_EQ(ipasir_solve(s), 10);
        EXPECT_EQ(ipasir_val(s, 3), 3);
        ipasir_assume(s, -3);
        ASSERT_EQ(ipasir_solve(s), 10);
        if (unphase) brivane_unphase(s, -3);
        ASSERT_EQ(ipasir_solve(s), 10);
        EXPECT_EQ(ipasir_val(s, 3), unphase ? -3 : 3);
        brivane_phase(s, -3);
        ASSERT_EQ(ipasir_solve(s), 10);
        EXPECT_EQ(ipasir_val(s, 3), -3);
        // A phase does not create its variable.
        brivane_phase(s, 40);
        EXPECT_EQ(brivane_vars(s), 3);
        ipasir_release(s);
    }
}

// brivane_core lists exactly the assumptions ipasir_failed reports, once each, the one found
// false first: 1 -> 2 -> 3 -> 4 under 1, 2, 3, -4 fails -4 and rests on 1 alone.
TEST(IpasirAdditions, CoreInTheOrderOfTheFinalConflict)
{
    void* s = ipasir_init();
    addClause(s, {-1, 2});
    addClause(s, {-2, 3});
    addClause(s, {-3, 4});
    for (int a : {1, 2, 3, -4}) ipasir_assume(s, a);
    ASSERT_EQ(ipasir_solve(s), 20);
    int32_t core[4] = {0, 0, 0, 0};
    EXPECT_EQ(brivane_core(s, core, 4), 2);
    EXPECT_EQ(core[0], -4);
    EXPECT_EQ(core[1], 1);
    ipasir_release(s);

    int cores = 0;
    for (uint64_t seed = 1; seed <= 300; seed++) {
        Rng rng(seed * 101);
        Cnf f = randomSmallCnf(rng);
        s = ipasir_init();
        for (const Clause& c : f.clauses) addClause(s, c);
        std::vector<int> assumptions;
        for (int i = 0, n = 1 + (int)rng.below(5); i < n; i++)
            assumptions.push_back((int)(1 + rng.below(f.vars)) * (rng.chance(0.5) ? 1 : -1));
        for (int a : assumptions) ipasir_assume(s, a);
        if (ipasir_solve(s) == 20) {
            std::vector<int32_t> got(assumptions.size() + 1, 0);
            int32_t n = brivane_core(s, got.data(), (int32_t)got.size());
            ASSERT_GE(n, 0);
            got.resize(n);
            std::set<int> failed;
            for (int a : assumptions)
                if (ipasir_failed(s, a)) failed.insert(a);
            EXPECT_EQ(std::set<int>(got.begin(), got.end()), failed) << "seed " << seed;
            EXPECT_EQ(failed.size(), got.size()) << "seed " << seed;
            cores += n > 0;
        }
        ipasir_release(s);
    }
    EXPECT_GT(cores, 30);
}

// brivane_model keeps the last model after clauses come, until the next solve; the counts by
// name grow with the solves; a propagation budget stops a solve near it; a withdrawn interrupt
// stops nothing.
TEST(IpasirAdditions, ModelCountsBudgetAndWithdrawnInterrupt)
{
    void* s = ipasir_init();
    int32_t values[4] = {9, 9, 9, 9};
    EXPECT_EQ(brivane_model(s, values, 4), -1);
    addClause(s, {1, 2});
    addClause(s, {-1});
    ASSERT_EQ(ipasir_solve(s), 10);
    addClause(s, {3, -2});
    EXPECT_EQ(brivane_model(s, values, 4), 2);
    EXPECT_EQ(values[0], -1);
    EXPECT_EQ(values[1], 2);
    EXPECT_EQ(values[2], 0);
    EXPECT_EQ(values[3], 0);
    ipasir_assume(s, -3);
    ASSERT_EQ(ipasir_solve(s), 20);
    EXPECT_EQ(brivane_model(s, values, 4), -1);
    EXPECT_EQ(brivane_statistic(s, "nonsense"), -1);
    EXPECT_EQ(brivane_statistic(s, "restarts"), 2);
    EXPECT_EQ(brivane_statistic(s, "clauses"), 3);
    ipasir_release(s);

    s = ipasir_init();
    for (const Clause& c : pigeonhole(11, 10).clauses) addClause(s, c);
    brivane_set_propagation_limit(s, 200000);
    EXPECT_EQ(ipasir_solve(s), 0);
    int64_t props = brivane_statistic(s, "propagations");
    EXPECT_GE(props, 200000);
    EXPECT_LT(props, 300000);
    EXPECT_EQ(brivane_statistic(s, "conflicts"), brivane_conflicts(s));
    EXPECT_GT(brivane_statistic(s, "decisions"), brivane_conflicts(s));
    brivane_set_propagation_limit(s, -1);
    brivane_interrupt(s);
    brivane_clear_interrupt(s);
    brivane_set_conflict_limit(s, 500);
    int64_t before = brivane_conflicts(s);
    EXPECT_EQ(ipasir_solve(s), 0);
    EXPECT_EQ(brivane_conflicts(s) - before, 500);
    ipasir_release(s);
}

// The reader: a plain and a gzip file give the formula; the errors are told apart.
TEST(IpasirAdditions, ReadDimacsFromFiles)
{
    TempDir dir;
    Rng rng(77);
    Cnf f = randomKSat(rng, 12, 50, 3);
    std::string text = "c a comment\n" + toDimacs(f);
    std::string plain = dir.file("f.cnf"), packed = dir.file("f.cnf.gz"), bad = dir.file("bad.cnf");
    writeFile(plain, text);
    gzFile g = gzopen(packed.c_str(), "wb");
    ASSERT_NE(g, nullptr);
    gzwrite(g, text.data(), (unsigned)text.size());
    gzclose(g);
    writeFile(bad, "p cnf 2 1\n1 x 0\n");
    bool expected = bruteForceSatisfiable(f);
    for (const std::string& path : {plain, packed}) {
        void* s = ipasir_init();
        ASSERT_EQ(brivane_read_dimacs(s, path.c_str()), 0) << path;
        EXPECT_EQ(brivane_vars(s), 12);
        EXPECT_EQ(brivane_statistic(s, "clauses"), 50);
        EXPECT_EQ(ipasir_solve(s), expected ? 10 : 20);
        // Reading adds to what is there.
        addClause(s, {13});
        ASSERT_EQ(brivane_read_dimacs(s, plain.c_str()), 0);
        ipasir_assume(s, -13);
        EXPECT_EQ(ipasir_solve(s), 20);
        ipasir_release(s);
    }
    void* s = ipasir_init();
    errno = 0;
    EXPECT_EQ(brivane_read_dimacs(s, dir.file("missing.cnf").c_str()), 1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(brivane_read_dimacs(s, dir.path().c_str()), 2);
    EXPECT_EQ(brivane_read_dimacs(s, bad.c_str()), 3);
    ipasir_release(s);
}
