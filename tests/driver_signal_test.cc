// End-to-end tests of interrupts and resource limits: SIGINT while the formula is read, SIGINT
// and an exhausted CPU limit while it is solved, and the limits handed to the system.

// GCC reports spurious uninitialised uses inside <regex> when the sanitizers are on.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>
#include <random>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/random_cnf.h"
#include "support/transcript.h"

namespace {

const std::string kInterrupted = "c *** INTERRUPTED ***\n";
const std::string kStats =
    "c restarts              : \\{[0-9]+\\}\n"
    "c conflicts             : \\{[0-9]+ *\\}   \\((?:[0-9]+|inf|-?nan) /sec\\)\n"
    "c decisions             : \\{[0-9]+ *\\}   \\( *(?:[0-9.]+|-?nan) % random\\) \\((?:[0-9]+|inf|-?nan) /sec\\)\n"
    "c propagations          : \\{[0-9]+ *\\}   \\((?:[0-9]+|inf|-?nan) /sec\\)\n"
    "c conflict literals     : [0-9]+ *   \\( *(?:[0-9.]+|-?nan) % deleted\\)\n"
    "c CPU time              : \\{[0-9.e+-]+\\} s\n";

// Pigeonhole formula: `holes`+1 pigeons into `holes` holes, unsatisfiable and beyond what a
// run decides quickly from 11 holes on.
std::string pigeonhole(int holes) { return testcnf::toDimacs(testcnf::pigeonhole(holes + 1, holes)); }

// Random 3-SAT with a fixed seed.
std::string random3Sat(int vars, int clauses, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> var(1, vars), sign(0, 1);
    std::string s = "p cnf " + std::to_string(vars) + " " + std::to_string(clauses) + "\n";
    for (int c = 0; c < clauses; c++) {
        for (int k = 0; k < 3; k++) s += (sign(gen) ? "-" : "") + std::to_string(var(gen)) + " ";
        s += "0\n";
    }
    return s;
}

// The value of one row of /proc/<pid>/limits, e.g. "Max cpu time": soft and hard limit.
std::pair<std::string, std::string> procLimit(pid_t pid, const std::string& row)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(row, 0) == 0) {
            std::istringstream rest(line.substr(26));
            std::string soft, hard;
            rest >> soft >> hard;
            return {soft, hard};
        }
    return {"", ""};
}

bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class DriverSignals : public ::testing::Test {
protected:
    void SetUp() override
    {
        hard_ = dir_.file("php11.cnf");
        writeFile(hard_, pigeonhole(11));
    }
    TempDir dir_;
    std::string hard_;
};

}  // namespace

// Standard input stays open, so the reader blocks inside the formula until the signal comes.
// Output goes to a terminal: the handler leaves without flushing, as a terminal needs none.
TEST_F(DriverSignals, InterruptWhileReadingEndsWithStatus1)
{
    struct Case {
        std::vector<std::string> args;
        std::string last_line_before_reading;
        std::string pattern;
    } cases[] = {
        {{BRIVANE_EXE},
         kBoxHead,
         kBanner + "c Reading from standard input\\.\\.\\. Use '--help' for help\\.\n" +
             "c =+\\[ Problem Statistics \\]=+\nc \\| +\\|\n\n" + "c \\*\\*\\* INTERRUPTED \\*\\*\\*\n" + kStats +
             "\nc \\*\\*\\* INTERRUPTED \\*\\*\\*\n"},
        {{BRIVANE_EXE, "-verb=0"},
         "c Reading from standard input... Use '--help' for help.\n",
         kBanner + "c Reading from standard input\\.\\.\\. Use '--help' for help\\.\n\nc \\*\\*\\* INTERRUPTED \\*\\*\\*\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        ChildProcess child(c.args, "", /*stdout_tty=*/true);
        ASSERT_TRUE(child.writeStdin("p cnf 3 2\n1 -2 0\n2 "));
        // The last line before the reader starts; the handler is in place from before the first.
        ASSERT_TRUE(child.waitForOutput(c.last_line_before_reading, 600));
        // The handler prints through stdio: a signal that lands inside the program's own printf
        // could repeat that line. Wait until the reader sits in its read of the open pipe.
        ASSERT_TRUE(child.waitBlockedInRead(0, 600));
        child.sendSignal(SIGINT);
        RunResult r = child.wait(600);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(std::regex_match(r.out, std::regex(c.pattern))) << r.out;
    }
}

TEST_F(DriverSignals, InterruptDuringSearchAnswersUnknown)
{
    ChildProcess child({BRIVANE_EXE, hard_, dir_.file("res")}, "", /*stdout_tty=*/true);
    ASSERT_TRUE(child.waitForOutput("[ Search Statistics ]", 600));
    // Well into the search: the formula is read in milliseconds.
    ASSERT_TRUE(child.waitForCpuTime(0.2, 600));
    child.sendSignal(SIGINT);
    RunResult r = child.wait(600);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(std::regex_search(r.out, std::regex("c =+\n" + kStats + "\ns UNKNOWN\n$"))) << r.out;
    EXPECT_EQ(r.out.find("c solution checked"), std::string::npos);
    EXPECT_EQ(readFile(dir_.file("res")), "INDET\n");
}

// On a pipe the problem statistics arrive while the search runs, so a run killed outright
// still shows them.
TEST_F(DriverSignals, ProblemStatisticsReachAPipeBeforeTheSearchEnds)
{
    ChildProcess child({BRIVANE_EXE, hard_});
    EXPECT_TRUE(child.waitForOutput("c |  Parse time:", 600)) << child.outputSoFar();
    child.sendSignal(SIGKILL);
    RunResult r = child.wait(600);
    EXPECT_EQ(r.status, 128 + SIGKILL);
    EXPECT_NE(r.out.find("c |  Number of clauses:"), std::string::npos) << r.out;
}

TEST_F(DriverSignals, CpuLimitStopsTheSearch)
{
    ChildProcess child({BRIVANE_EXE, "-cpu-lim=1", hard_, dir_.file("res")});
    RunResult r = child.wait(600);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(std::regex_search(r.out, std::regex(kStats + "\ns UNKNOWN\n$"))) << r.out;
    EXPECT_EQ(readFile(dir_.file("res")), "INDET\n");
}

// The limits reach the process: soft limits as requested, hard limits untouched.
TEST_F(DriverSignals, LimitsAreHandedToTheSystem)
{
    std::vector<std::string> args = {BRIVANE_EXE, "-cpu-lim=3000"};
    if (!kSanitized) args.push_back("-mem-lim=1000");
    args.push_back(hard_);
    ChildProcess child(args, "", true);
    ASSERT_TRUE(child.waitForOutput("[ Search Statistics ]", 600));
    auto cpu = procLimit(child.pid(), "Max cpu time");
    auto as = procLimit(child.pid(), "Max address space");
    child.sendSignal(SIGINT);
    RunResult r = child.wait(600);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(cpu.first, "3000");
    EXPECT_EQ(cpu.second, "unlimited");
    if (!kSanitized) {
        EXPECT_EQ(as.first, std::to_string(1000ull * 1048576));
        EXPECT_EQ(as.second, "unlimited");
    }
    EXPECT_EQ(r.out.find("WARNING"), std::string::npos);
}

// A request above a finite hard limit is silently not applied.
TEST_F(DriverSignals, CpuLimitAboveTheHardLimitIsIgnored)
{
    writeFile(dir_.file("small.cnf"), "p cnf 2 2\n1 2 0\n-1 0\n");
    RunResult r = runProgram({"/bin/sh", "-c", "ulimit -t 500 && exec \"$0\" -cpu-lim=1000 -verb=0 \"$1\"", BRIVANE_EXE,
                              dir_.file("small.cnf")});
    EXPECT_EQ(r.status, 10);
    EXPECT_EQ(r.out, kBanner + "s {SATISFIABLE}\n");
}

// Too little memory for the formula, wherever it runs out (reading, the clause arena, the
// search): the answer is unknown with status 0, never a crash.
TEST_F(DriverSignals, TinyMemoryLimitAnswersUnknown)
{
    if (kSanitized) GTEST_SKIP() << "the address sanitizer needs more address space than the limit allows";
    std::string big = dir_.file("big.cnf");
    writeFile(big, random3Sat(200000, 1000000, 7));
    for (int mb : {0, 1, 10, 20, 30, 40, 50}) {
        SCOPED_TRACE(mb);
        RunResult r = runProgram({BRIVANE_EXE, "-mem-lim=" + std::to_string(mb), big, dir_.file("res")});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(endsWith(r.out, "c ===============================================================================\n"
                                    "s UNKNOWN\n"))
            << r.out;
        EXPECT_EQ(r.out.find("c Solved"), std::string::npos);
        // Whatever was written of the result file before memory ran out, it holds no answer.
        std::string res;
        try {
            res = readFile(dir_.file("res"));
        } catch (std::runtime_error&) {
        }
        EXPECT_EQ(res, "");
    }
}

// The program's own alarm switches the heuristic: a SIGALRM during the search makes it switch
// to VSIDS at the next restart of CHB mode and say so, at every verbosity.
TEST_F(DriverSignals, AlarmSwitchesToVsidsAtEveryVerbosity)
{
    for (const char* verb : {"-verb=0", "-verb=1"}) {
        SCOPED_TRACE(verb);
        ChildProcess child({BRIVANE_EXE, verb, hard_}, "", /*stdout_tty=*/true);
        if (std::string(verb) == "-verb=1")
            ASSERT_TRUE(child.waitForOutput("[ Search Statistics ]", 600));
        else {
            // Nothing is printed at verbosity 0 until the end; the small formula is read in
            // milliseconds of CPU time, so after half a second the search runs.
            ASSERT_TRUE(child.waitForOutput("c This is Brivane.", 600));
            ASSERT_TRUE(child.waitForCpuTime(0.5, 600));
        }
        child.sendSignal(SIGALRM);
        EXPECT_TRUE(child.waitForOutput("c Switched to VSIDS.\n", 600)) << child.outputSoFar();
        child.sendSignal(SIGINT);
        RunResult r = child.wait(600);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("s UNKNOWN"), std::string::npos) << r.out;
    }
}
