// The C interface against brute force: random sequences of add / assume / solve on small
// formulas (answers, models, failed assumptions), the terminate and learn callbacks, several
// solvers at once in threads, and misuse caught by the assertions of the test build.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/brivane.h"
#include "support/brute_force.h"
#include "support/random_cnf.h"

using namespace testcnf;

namespace {

#ifdef BRIVANE_SANITIZED
constexpr int kSequences = 600;
#else
constexpr int kSequences = 3000;
#endif

void addClause(void* s, const Clause& c)
{
    for (int lit : c) ipasir_add(s, lit);
    ipasir_add(s, 0);
}

Clause randomClause(Rng& rng, int vars)
{
    Clause c;
    int len = 1 + (int)rng.below(4);
    for (int i = 0; i < len; i++) c.push_back((int)(1 + rng.below(vars)) * (rng.chance(0.5) ? 1 : -1));
    return c;
}

// One random sequence of add / assume / solve calls checked against brute force. Failures go
// to `errors`; the transcript (answers, failed sets, models) goes to `log`, for comparing runs.
void runSequence(uint64_t seed, std::ostringstream& log, std::vector<std::string>& errors)
{
    Rng rng(seed);
    void* s = ipasir_init();
    Cnf f;
    int vars = 3 + (int)rng.below(10);
    int rounds = 2 + (int)rng.below(5);
    auto fail = [&](const std::string& what) {
        std::ostringstream m;
        m << "seed " << seed << ": " << what;
        errors.push_back(m.str());
    };

    for (int round = 0; round < rounds; round++) {
        // Clauses, the formula growing towards the threshold over the rounds; variables beyond
        // those mentioned so far come in on first mention.
        int more = (int)rng.below(3 * vars / rounds + 3);
        for (int i = 0; i < more; i++) {
            Clause c = randomClause(rng, vars);
            if (rng.chance(0.003)) c.clear();
            addClause(s, c);
            f.clauses.push_back(c);
            f.vars = std::max(f.vars, maxVarUsed(f));
        }

        std::vector<int> assumptions;
        int n_assume = (int)rng.below(6);
        for (int i = 0; i < n_assume; i++) {
            int a = (int)(1 + rng.below(vars + 2)) * (rng.chance(0.5) ? 1 : -1);
            assumptions.push_back(a);
            ipasir_assume(s, a);
        }
        int all_vars = std::max(f.vars, maxVarUsed(withUnits(Cnf(), assumptions)));

        bool expected = bruteForceSatisfiable(withUnits(f, assumptions));
        int answer = ipasir_solve(s);
        log << answer;
        if (answer != (expected ? 10 : 20)) {
            fail("answer " + std::to_string(answer));
            break;
        }
        if (answer == 10) {
            std::vector<Value> values(all_vars, Value::Undef);
            for (int v = 1; v <= all_vars; v++) {
                int32_t x = ipasir_val(s, v);
                if (x != v && x != -v) fail("no value for variable " + std::to_string(v));
                if (ipasir_val(s, -v) != x) fail("negative literal disagrees");
                values[v - 1] = x > 0 ? Value::True : Value::False;
                log << ' ' << x;
            }
            if (!satisfiesAll(withUnits(f, assumptions), values)) fail("model falsifies a clause or an assumption");
        } else {
            std::vector<int> failed;
            for (int a : assumptions)
                if (ipasir_failed(s, a)) failed.push_back(a);
            // A literal that was not assumed is never reported.
            for (int v = 1; v <= all_vars; v++)
                for (int lit : {v, -v}) {
                    bool assumed = false;
                    for (int a : assumptions) assumed |= a == lit;
                    if (!assumed && ipasir_failed(s, lit)) fail("failed literal that was not assumed");
                }
            for (int a : failed) log << ' ' << a;
            if (bruteForceSatisfiable(withUnits(f, failed))) fail("the failed assumptions are consistent with the formula");
            // A second solve under just the failed assumptions is unsatisfiable too.
            for (int a : failed) ipasir_assume(s, a);
            if (ipasir_solve(s) != 20) fail("second solve under the failed assumptions");
        }
        log << ';';
    }
    log << '\n';
    ipasir_release(s);
}

std::string runBatch(uint64_t first, int count, std::vector<std::string>& errors)
{
    std::ostringstream log;
    for (int i = 0; i < count; i++) runSequence(first + i, log, errors);
    return log.str();
}

std::string firstErrors(const std::vector<std::string>& errors)
{
    std::string r;
    for (size_t i = 0; i < errors.size() && i < 10; i++) r += errors[i] + "\n";
    return r;
}

}  // namespace

TEST(Ipasir, SignatureNamesTheSolver) { EXPECT_EQ(std::string(ipasir_signature()).rfind("brivane-", 0), 0u); }

TEST(Ipasir, RandomSequencesAgreeWithBruteForce)
{
    std::vector<std::string> errors;
    std::string log = runBatch(1, kSequences, errors);
    EXPECT_TRUE(errors.empty()) << errors.size() << " failures, first:\n" << firstErrors(errors);
    // The sequences meet both answers often and fail on assumptions (not only on the formula).
    EXPECT_GT(std::count(log.begin(), log.end(), '1'), kSequences);
    EXPECT_GT(std::count(log.begin(), log.end(), '2'), kSequences / 2);
}

TEST(Ipasir, FormulaUnsatisfiableWithoutAssumptionsFailsNone)
{
    void* s = ipasir_init();
    addClause(s, {1, 2});
    addClause(s, {-1});
    addClause(s, {-2});
    ipasir_assume(s, 3);
    EXPECT_EQ(ipasir_solve(s), 20);
    EXPECT_EQ(ipasir_failed(s, 3), 0);
    // Later calls answer at once, with or without assumptions, whatever is added.
    addClause(s, {4, 5});
    EXPECT_EQ(ipasir_solve(s), 20);
    ipasir_release(s);
}

TEST(Ipasir, AssumptionsHoldForOneSolveOnly)
{
    void* s = ipasir_init();
    addClause(s, {1, 2});
    ipasir_assume(s, -1);
    ipasir_assume(s, -2);
    ASSERT_EQ(ipasir_solve(s), 20);
    EXPECT_EQ(ipasir_failed(s, -1) + ipasir_failed(s, -2), 2);
    ASSERT_EQ(ipasir_solve(s), 10);
    EXPECT_TRUE(ipasir_val(s, 1) > 0 || ipasir_val(s, 2) > 0);
    // A variable the solver has never seen takes either value.
    EXPECT_EQ(ipasir_val(s, 99), 0);
    ipasir_release(s);
}

// The terminate callback is polled while the search runs: a hard formula stops with 0 at the
// first poll that answers 1 (the callback is not called again, and no further conflict
// happens), and the solver can go on afterwards. Polls are counted, so the check does not
// depend on the machine's speed.
TEST(Ipasir, TerminateStopsALongSolve)
{
    struct Poll {
        void* solver;
        long calls = 0;
        int64_t conflicts_at_stop = -1;
    } poll;
    const long kStopAt = 3000;
    void* s = ipasir_init();
    poll.solver = s;
    Cnf hard = pigeonhole(11, 10);
    for (const Clause& c : hard.clauses) addClause(s, c);
    ipasir_set_terminate(s, &poll, [](void* data) {
        Poll& p = *static_cast<Poll*>(data);
        if (++p.calls < kStopAt) return 0;
        if (p.conflicts_at_stop < 0) p.conflicts_at_stop = brivane_conflicts(p.solver);
        return 1;
    });
    EXPECT_EQ(ipasir_solve(s), 0);
    EXPECT_EQ(poll.calls, kStopAt);
    EXPECT_GT(poll.conflicts_at_stop, 0);
    EXPECT_EQ(brivane_conflicts(s), poll.conflicts_at_stop);

    // Without the callback, a contradiction among the assumptions answers at once.
    ipasir_set_terminate(s, nullptr, nullptr);
    ipasir_assume(s, 1);
    ipasir_assume(s, -1);
    EXPECT_EQ(ipasir_solve(s), 20);
    EXPECT_EQ(ipasir_failed(s, 1), 1);
    EXPECT_EQ(ipasir_failed(s, -1), 1);
    ipasir_release(s);
}

TEST(Ipasir, BudgetsAndInterruptStopOneSolve)
{
    void* s = ipasir_init();
    for (const Clause& c : pigeonhole(11, 10).clauses) addClause(s, c);
    brivane_set_conflict_limit(s, 2000);
    EXPECT_EQ(ipasir_solve(s), 0);
    EXPECT_EQ(brivane_conflicts(s), 2000);
    brivane_set_conflict_limit(s, -1);
    // The time budget counts real time from the start of the solve: the solve ends after it,
    // not before. A terminate callback on the process's CPU time stands guard, so that a budget
    // that never ends the solve fails the test rather than running the formula to its end;
    // 0.2 s of real time can never take 30 s of CPU time, however busy the machine.
    brivane_set_time_limit(s, 0.2);
    struct Guard {
        std::clock_t start = std::clock();
        bool fired = false;
    } guard;
    ipasir_set_terminate(s, &guard, [](void* data) {
        Guard& g = *static_cast<Guard*>(data);
        if (std::clock() - g.start > 30 * (std::clock_t)CLOCKS_PER_SEC) g.fired = true;
        return g.fired ? 1 : 0;
    });
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(ipasir_solve(s), 0);
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 0.2);
    EXPECT_FALSE(guard.fired) << "the time budget did not end the solve";
    ipasir_set_terminate(s, nullptr, nullptr);
    brivane_set_time_limit(s, 0);
    // An interrupt raised before a solve stops that solve, and only that one.
    brivane_interrupt(s);
    EXPECT_EQ(ipasir_solve(s), 0);
    ipasir_assume(s, 1);
    ipasir_assume(s, -1);
    EXPECT_EQ(ipasir_solve(s), 20);
    EXPECT_EQ(brivane_vars(s), 110);
    ipasir_release(s);
}

// Every clause given to the learn callback follows from the clauses added so far: the
// formula with the clause's negation is unsatisfiable. Units come through too.
TEST(Ipasir, LearntClausesAreImpliedByTheFormula)
{
    struct Collected {
        std::vector<Clause> clauses;
        int max_length = 0;
        bool too_long = false;
    };
    int total = 0, units = 0;
    std::vector<std::string> errors;
    for (uint64_t seed = 1; seed <= 300; seed++) {
        Rng rng(seed * 7919);
        int vars = 14 + (int)rng.below(6);
        Cnf f = randomKSat(rng, vars, (int)(vars * (3.8 + rng.unit())), 3);
        Collected got;
        got.max_length = 1 + (int)rng.below(4);
        void* s = ipasir_init();
        ipasir_set_learn(s, &got, got.max_length, [](void* data, int32_t* c) {
            Collected& g = *static_cast<Collected*>(data);
            Clause cl;
            while (*c != 0) cl.push_back(*c++);
            if ((int)cl.size() > g.max_length) g.too_long = true;
            g.clauses.push_back(cl);
        });
        for (const Clause& c : f.clauses) addClause(s, c);
        for (int a = 0; a < 3; a++) ipasir_assume(s, (int)(1 + rng.below(vars)) * (rng.chance(0.5) ? 1 : -1));
        ipasir_solve(s);
        ipasir_release(s);
        if (got.too_long) errors.push_back("seed " + std::to_string(seed) + ": clause over the length bound");
        for (const Clause& c : got.clauses) {
            std::vector<int> negation;
            for (int lit : c) negation.push_back(-lit);
            if (bruteForceSatisfiable(withUnits(f, negation))) errors.push_back("seed " + std::to_string(seed) + ": not implied");
            total++;
            units += c.size() == 1;
        }
    }
    EXPECT_TRUE(errors.empty()) << firstErrors(errors);
    EXPECT_GT(total, 300);
    EXPECT_GT(units, 10);
}

// Solvers in four threads at once write the same transcripts (answers, models, failed sets)
// as the same sequences run alone.
TEST(Ipasir, SolversInThreadsAnswerAsAlone)
{
    const int threads = 4;
    const int per = kSequences / 10;
    std::vector<std::string> alone(threads), together(threads);
    std::vector<std::vector<std::string>> errors(threads);
    for (int t = 0; t < threads; t++) alone[t] = runBatch(100000 + t * per, per, errors[t]);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++)
        pool.emplace_back([&, t] { together[t] = runBatch(100000 + t * per, per, errors[t]); });
    for (std::thread& th : pool) th.join();
    for (int t = 0; t < threads; t++) {
        EXPECT_TRUE(errors[t].empty()) << firstErrors(errors[t]);
        EXPECT_EQ(alone[t], together[t]) << "thread " << t;
    }
}

#ifndef NDEBUG
// Misuse stops the test build at an assertion.
TEST(IpasirDeathTest, MisuseIsCaught)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto fresh = [] {
        void* s = ipasir_init();
        addClause(s, {1, 2});
        return s;
    };
    EXPECT_DEATH(ipasir_val(fresh(), 1), "misuse");
    EXPECT_DEATH(ipasir_failed(fresh(), 1), "misuse");
    EXPECT_DEATH(
        {
            void* s = fresh();
            ipasir_solve(s);
            ipasir_val(s, 0);
        },
        "misuse");
    EXPECT_DEATH(
        {
            void* s = fresh();
            ipasir_solve(s);
            ipasir_failed(s, 1);
        },
        "misuse");
    EXPECT_DEATH(ipasir_add(fresh(), INT_MIN), "misuse");
    EXPECT_DEATH(ipasir_add(fresh(), 1 << 30), "misuse");
    EXPECT_DEATH(ipasir_assume(fresh(), -(1 << 30)), "misuse");
    EXPECT_DEATH(ipasir_assume(fresh(), 0), "misuse");
    int32_t zero = 0, out[4];
    EXPECT_DEATH(brivane_propagate(fresh(), &zero, 1, out, 4, nullptr), "misuse");
    EXPECT_DEATH(brivane_phase(fresh(), INT_MIN), "misuse");
    EXPECT_DEATH(
        {
            void* s = fresh();
            ipasir_add(s, 3);
            ipasir_solve(s);
        },
        "misuse");
}
#endif
