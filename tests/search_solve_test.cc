// Whole solves through the library: every bundled formula answered as recorded with its model
// checked against the file, determinism, the restart budgets, the switch to VSIDS on SIGALRM
// and an interrupt during a long solve.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/Dimacs.h"
#include "core/Solver.h"
#include "support/capture.h"
#include "support/cnf_check.h"

using namespace Ostrel;

namespace {

//=================================================================================================
// Every formula of tests/data/cnf.

struct Formula {
    std::string file, answer;
};

std::vector<Formula> loadAnswers()
{
    std::vector<Formula> r;
    std::ifstream in(TEST_DATA_DIR "/cnf/answers.txt");
    Formula f;
    while (in >> f.file >> f.answer) r.push_back(f);
    return r;
}

// Formulas that take more than a few seconds in the Testing build (measured: the random 3-SAT
// formula of 360 variables over two minutes, splr-uf250-02 18 s, prime4294967297 7 s,
// splr-sample 3.5 s). They run in the Testing build; under the sanitizers, several times
// slower, they are left to the Testing build.
const std::set<std::string> kSlow = {
    "splr-unif-k3-r4.25-v360-c1530-S1293537826-039.cnf",
    "splr-uf250-02.cnf",
    "prime4294967297.cnf",
    "splr-sample.cnf",
};

void PrintTo(const Formula& f, std::ostream* os) { *os << f.file << " " << f.answer; }

class Formulas : public ::testing::TestWithParam<Formula> {};

TEST_P(Formulas, AnsweredAsRecorded)
{
    const Formula& f = GetParam();
#ifdef BRIVANE_SANITIZED
    if (kSlow.count(f.file)) GTEST_SKIP() << f.file << " is too slow under the sanitizers; the Testing build solves it";
#endif
    std::string path = std::string(TEST_DATA_DIR) + "/cnf/" + f.file;

    Solver S;
    gzFile in = gzopen(path.c_str(), "rb");
    ASSERT_NE(in, nullptr) << path;
    S.setBulkLoad(true);  // read as the program reads
    parse_DIMACS(in, S);
    S.setBulkLoad(false);
    gzclose(in);
    lbool result = !S.simplify() ? l_False : S.solveLimited(vec<Lit>());

    ASSERT_EQ(f.answer == "SAT" ? l_True : l_False, result) << f.file;
    EXPECT_EQ(S.decisionLevel(), 0);
    if (result == l_True) {
        EXPECT_EQ(S.model.size(), S.nVars());
        EXPECT_TRUE(modelSatisfies(readCnfClauses(path), S.model)) << f.file;
        EXPECT_TRUE(S.okay());
    } else {
        EXPECT_FALSE(S.okay());
        EXPECT_EQ(S.model.size(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cnf, Formulas, ::testing::ValuesIn(loadAnswers()),
                         [](const ::testing::TestParamInfo<Formula>& info) {
                             std::string name;
                             for (char ch : info.param.file.substr(0, info.param.file.size() - 4))
                                 name += isalnum((unsigned char)ch) ? ch : '_';
                             return name;
                         });

TEST(Formulas, AnswerListIsComplete)
{
    // Guards the parametrised test against an unreadable list.
    EXPECT_GE(loadAnswers().size(), 70u);
    for (const std::string& f : kSlow) {
        bool listed = false;
        for (const Formula& g : loadAnswers()) listed |= g.file == f;
        EXPECT_TRUE(listed) << f;
    }
}

//=================================================================================================
// Generated formulas.

// Random 3-SAT: m = n * ratio clauses of three distinct variables, from a fixed xorshift stream.
void random3Sat(Solver& S, int n, double ratio, uint64_t seed, std::vector<std::vector<int>>* out = nullptr)
{
    uint64_t st = 0x9E3779B97F4A7C15ull ^ (seed * 1000003);
    auto next = [&st] {
        st ^= st << 13;
        st ^= st >> 7;
        st ^= st << 17;
        return st;
    };
    while (S.nVars() < n) S.newVar();
    int m = (int)(n * ratio);
    for (int i = 0; i < m; i++) {
        vec<Lit> ps;
        std::vector<int> c;
        int v[3];
        for (int k = 0; k < 3; k++) {
            bool dup;
            do {
                v[k] = (int)(next() % n);
                dup = false;
                for (int j = 0; j < k; j++) dup |= v[j] == v[k];
            } while (dup);
            bool neg = next() & 1;
            ps.push(mkLit(v[k], neg));
            c.push_back(neg ? -(v[k] + 1) : v[k] + 1);
        }
        if (out) out->push_back(c);
        S.addClause_(ps);
    }
}

TEST(Solve, SameFormulaTwiceGivesTheSameRun)
{
    struct Run {
        uint64_t conflicts, decisions, propagations, starts;
        std::vector<int> model;
    };
    Run runs[2];
    std::vector<std::vector<int>> clauses;
    for (Run& r : runs) {
        Solver S;
        clauses.clear();
        random3Sat(S, 170, 4.26, 7, &clauses);
        ASSERT_TRUE(S.simplify());
        ASSERT_EQ(S.solveLimited(vec<Lit>()), l_True);
        EXPECT_TRUE(modelSatisfies(clauses, S.model));
        r = {S.conflicts, S.decisions, S.propagations, S.starts, {}};
        for (int v = 0; v < S.model.size(); v++) r.model.push_back(toInt(S.model[v]));
    }
    // The formula is meant to reach the CHB regime after the 10000-conflict warm-up.
    EXPECT_GT(runs[0].conflicts, 10000u);
    EXPECT_EQ(runs[0].conflicts, runs[1].conflicts);
    EXPECT_EQ(runs[0].decisions, runs[1].decisions);
    EXPECT_EQ(runs[0].propagations, runs[1].propagations);
    EXPECT_EQ(runs[0].starts, runs[1].starts);
    EXPECT_EQ(runs[0].model, runs[1].model);
}

TEST(Solve, LubyRestartBudgets)
{
    const int expected[] = {100, 100, 200, 100, 100, 200, 400, 100, 100, 200, 100, 100, 200, 400, 800, 100};
    for (int i = 0; i < (int)(sizeof expected / sizeof expected[0]); i++)
        EXPECT_EQ((int)(Solver::luby(2, i) * 100), expected[i]) << "restart " << i;
    EXPECT_EQ(Solver::luby(2, 30), 16.0);
    EXPECT_EQ(Solver::luby(3, 6), 9.0);
}

TEST(Solve, InconsistentSolverAnswersAtOnceWithoutOutput)
{
    Captured c = runCaptured([] {
        Solver S;
        S.verbosity = 1;
        S.newVar();
        vec<Lit> ps;
        ps.push(mkLit(0));
        S.addClause_(ps);
        ps.clear();
        ps.push(~mkLit(0));
        S.addClause_(ps);
        lbool r = S.solveLimited(vec<Lit>());
        printf("result %d model %d\n", toInt(r), S.model.size());
    });
    EXPECT_EQ(c.status, kCaptureReturned);
    EXPECT_EQ(c.out, "result 1 model 0\n");
}

TEST(Solve, SearchTableFrameAtVerbosityOne)
{
    Captured c = runCaptured([] {
        Solver S;
        S.verbosity = 1;
        random3Sat(S, 50, 3.0, 1);
        lbool r = S.solveLimited(vec<Lit>());
        printf("result %d\n", toInt(r));
    });
    EXPECT_EQ(c.status, kCaptureReturned);
    EXPECT_EQ(c.out,
              "c ============================[ Search Statistics ]==============================\n"
              "c | Conflicts |          ORIGINAL         |          LEARNT          | Progress |\n"
              "c |           |    Vars  Clauses Literals |    Limit  Clauses Lit/Cl |          |\n"
              "c ===============================================================================\n"
              "c ===============================================================================\n"
              "result 0\n");
}

//=================================================================================================
// Signals and interrupts.

template <class T>
T peek(const T& field)
{
    return __atomic_load_n(&field, __ATOMIC_RELAXED);
}

// The program's alarm handler requests the switch; the request is raised from a second thread
// once the solve is in CHB mode after its warm-up, and the switch to VSIDS happens when the
// running search returns. Then the solve is interrupted. Runs in a child process, which owns
// the SIGALRM handler.
static Solver* alarm_target = nullptr;
static void requestSwitchOnAlarm(int) { alarm_target->requestSwitch(); }

TEST(Solve, AlarmSwitchesToVsidsOnce)
{
    Captured c = runCaptured(
        [] {
            Solver S;
            S.report_switch = true;
            alarm_target = &S;
            signal(SIGALRM, requestSwitchOnAlarm);
            random3Sat(S, 400, 4.26, 1);
            if (!S.simplify()) return;
            std::atomic<bool> finished(false);
            std::thread watcher([&S, &finished] {
                auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
                auto wait = [&](auto cond) {
                    while (!cond()) {
                        if (finished || std::chrono::steady_clock::now() > deadline) return false;
                        std::this_thread::sleep_for(std::chrono::microseconds(200));
                    }
                    return true;
                };
                if (!wait([&] { return peek(S.conflicts) > 10000 && !peek(S.VSIDS); })) {
                    printf("never in CHB mode\n");
                } else {
                    kill(getpid(), SIGALRM);
                    if (!wait([&] { return peek(S.VSIDS); }))
                        printf("no switch\n");
                    else {
                        uint64_t at = peek(S.conflicts);
                        wait([&] { return peek(S.conflicts) > at + 2000; });
                    }
                }
                S.interrupt();
            });
            lbool r = S.solveLimited(vec<Lit>());
            finished = true;
            watcher.join();
            printf("result %d VSIDS %d CHB vectors %d %d %d %d\n", toInt(r), (int)S.VSIDS, S.picked.size(),
                   S.conflicted.size(), S.almost_conflicted.size(), S.canceled.size());
        },
        120);
    EXPECT_EQ(c.status, kCaptureReturned) << c.err;
    EXPECT_EQ(c.out, "c Switched to VSIDS.\nresult 2 VSIDS 1 CHB vectors 0 0 0 0\n");
}

// The interrupt comes from a CPU-time timer (SIGPROF after 0.3 s of the process's CPU time) whose
// handler, in the solving thread, notes the search counts and calls interrupt(). The solve must
// end within the search step under way: at most one more conflict or decision (one more is
// allowed for a count the compiler has not yet written back). Counting steps instead of timing
// the return keeps the check independent of the machine's speed and load.
Solver* g_interrupted = nullptr;
volatile sig_atomic_t g_fired = 0;
uint64_t g_steps_at_interrupt = 0;

uint64_t searchSteps(const Solver& S) { return peek(S.conflicts) + peek(S.decisions); }

void interruptFromTimer(int)
{
    g_steps_at_interrupt = searchSteps(*g_interrupted);
    g_fired = 1;
    g_interrupted->interrupt();
}

TEST(Solve, InterruptEndsALongSolvePromptly)
{
    Solver S;
    random3Sat(S, 400, 4.26, 2);
    ASSERT_TRUE(S.simplify());
    g_interrupted = &S;
    g_fired = 0;
    struct sigaction sa = {}, old_sa;
    sa.sa_handler = interruptFromTimer;
    sigemptyset(&sa.sa_mask);
    ASSERT_EQ(sigaction(SIGPROF, &sa, &old_sa), 0);
    struct itimerval timer = {}, off = {};
    timer.it_value.tv_usec = 300000;
    ASSERT_EQ(setitimer(ITIMER_PROF, &timer, nullptr), 0);
    lbool r = S.solveLimited(vec<Lit>());
    setitimer(ITIMER_PROF, &off, nullptr);
    sigaction(SIGPROF, &old_sa, nullptr);

    ASSERT_TRUE(g_fired) << "the solve ended before the interrupt";
    EXPECT_EQ(r, l_Undef);
    EXPECT_GT(g_steps_at_interrupt, 0u);
    EXPECT_LE(searchSteps(S) - g_steps_at_interrupt, 2u);
    EXPECT_EQ(S.decisionLevel(), 0);
    EXPECT_TRUE(S.okay());
    EXPECT_GT(S.conflicts, 0u);
    EXPECT_EQ(S.model.size(), 0);
}

}  // namespace
