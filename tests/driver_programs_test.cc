// The three programs over the one driver, against each other: brivane, brivane -threads=2 and
// brivane-mpi (two processes under mpirun, when it is built) give the same status, the same
// output (statistics aside) and the same result file for the endings the driver owns. Then the
// driver's extensions: the wall-clock limit, the memory limit with threads, and the report of a
// result file that cannot be opened.

// GCC reports spurious uninitialised uses inside <regex> when the sanitizers are on.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "support/mpi_command.h"
#include "support/process.h"
#include "support/random_cnf.h"
#include "support/transcript.h"

#ifndef BRIVANE_MPI_EXE
#define BRIVANE_MPI_EXE ""
#define MPIEXEC ""
#endif

namespace {

enum Flavour { One, Threads, Mpi };
const char* const kFlavourNames[] = {"one", "threads", "mpi"};

bool mpiBuilt() { return std::string(BRIVANE_MPI_EXE) != ""; }

std::vector<Flavour> flavours()
{
    std::vector<Flavour> all = {One, Threads};
    if (mpiBuilt()) all.push_back(Mpi);
    return all;
}

std::vector<std::string> command(Flavour f, const std::vector<std::string>& args)
{
    if (f == Mpi) return mpiLaunch(MPIEXEC, BRIVANE_MPI_EXE, 2, args);
    std::vector<std::string> cmd = {BRIVANE_EXE};
    if (f == Threads) cmd.push_back("-threads=2");
    cmd.insert(cmd.end(), args.begin(), args.end());
    return cmd;
}

// The transcript without what differs between the programs by design: the statistics block and
// the lines on how the solvers of the threads and processes did.
std::string withoutStatistics(const std::string& out)
{
    static const std::regex statistics(
        "c (restarts|conflicts|decisions|propagations|conflict literals|rephases|CPU time) +:.*|c \\|  Parse time: .*|"
        "c portfolio: .*|c sharing: .*|c answered by .*|c CPU binding: .*|c WARNING! CPU binding: .*");
    std::string kept;
    for (const std::string& line : splitLines(out))
        if (!std::regex_match(line, statistics)) kept += line + "\n";
    return kept;
}

// Far beyond any run of the tests whatever the threads or processes share: 15 pigeons, 14 holes.
std::string hardFormula() { return testcnf::toDimacs(testcnf::pigeonhole(15, 14)); }

bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

const std::string kSearchEnd = "\nc CPU time              : \\{[0-9.e+-]+\\} s\n(c [a-z].*\n)*\ns UNKNOWN\n$";

}  // namespace

// Endings decided before any search: the same bytes from every program (the problem statistics'
// parse time aside), the same status and the same result file.
TEST(DriverPrograms, EndingsBeforeTheSearchAgree)
{
    struct Case {
        const char* name;
        const char* contents;  // nullptr: the input file does not exist
        int status;
        const char* result;  // the result file's contents, nullptr: none written
    } cases[] = {
        {"missing file", nullptr, 1, nullptr},
        {"syntax error", "p cnf 2 1\n1 x 0\n", 3, nullptr},
        {"refuted by unit propagation", "p cnf 3 4\n1 0\n-1 2 0\n-2 3 0\n-3 0\n", 20, "UNSAT\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string cnf = dir.file("f.cnf");
        if (c.contents != nullptr) writeFile(cnf, c.contents);
        std::string first_out, first_err;
        for (Flavour f : flavours()) {
            SCOPED_TRACE(kFlavourNames[f]);
            const std::string res = dir.file(std::string("res-") + kFlavourNames[f]);
            RunResult r = runProgram(command(f, {cnf, res}), "", "", 600);
            ASSERT_FALSE(r.timed_out);
            EXPECT_EQ(r.status, c.status) << r.out << r.err;
            if (c.result != nullptr) {
                EXPECT_EQ(readFile(res), c.result);
            } else {
                EXPECT_THROW(readFile(res), std::runtime_error);
            }
            if (f == One) {
                first_out = withoutStatistics(r.out), first_err = r.err;
                continue;
            }
            EXPECT_EQ(withoutStatistics(r.out), first_out);
            EXPECT_EQ(r.err, first_err);
        }
        if (c.status == 20) {
            EXPECT_NE(first_out.find("c Solved by unit propagation\n"), std::string::npos) << first_out;
        }
    }
}

// Stopped during the search, by Ctrl-C or by the CPU limit: the statistics and s UNKNOWN,
// status 0, INDET, and otherwise the same transcript from every program.
TEST(DriverPrograms, StopsDuringTheSearchAgree)
{
    TempDir dir;
    const std::string cnf = dir.file("php.cnf");
    writeFile(cnf, hardFormula());
    for (const char* stop : {"SIGINT", "cpu-lim"}) {
        SCOPED_TRACE(stop);
        std::string first;
        for (Flavour f : flavours()) {
            SCOPED_TRACE(kFlavourNames[f]);
            const std::string res = dir.file(std::string("res-") + stop + kFlavourNames[f]);
            RunResult r;
            const bool signalled = std::string(stop) == "SIGINT";
            if (signalled) {
                // On a terminal the output is line-buffered, so the search frame shows (Open MPI
                // gives its processes a terminal of their own).
                ChildProcess child(command(f, {cnf, res}), "", /*stdout_tty=*/f != Mpi);
                ASSERT_TRUE(child.waitForOutput("[ Search Statistics ]", 600)) << child.outputSoFar();
                // Well into the search for the programs in this process (mpirun's own CPU time
                // says nothing of its processes').
                if (f != Mpi) {
                    ASSERT_TRUE(child.waitForCpuTime(0.2, 600));
                }
                child.sendSignal(SIGINT);
                r = child.wait(600);
            } else {
                r = runProgram(command(f, {"-cpu-lim=1", cnf, res}), "", "", 900);
            }
            ASSERT_FALSE(r.timed_out);
            // A signalled mpirun ends with a status of its own, whatever its processes return
            // (the launcher's handling of signals is a matter of the MPI program's own tests).
            if (!(signalled && f == Mpi)) {
                EXPECT_EQ(r.status, 0) << r.out << r.err;
            }
            EXPECT_TRUE(std::regex_search(r.out, std::regex(kSearchEnd))) << r.out;
            EXPECT_EQ(readFile(res), "INDET\n");
            if (f == One) {
                first = withoutStatistics(r.out);
            } else {
                EXPECT_EQ(withoutStatistics(r.out), first);
            }
        }
    }
}

// -wall-lim reached during the search: the ending of the CPU limit.
TEST(DriverPrograms, WallClockLimitDuringTheSearchAnswersUnknown)
{
    TempDir dir;
    const std::string cnf = dir.file("php.cnf");
    writeFile(cnf, hardFormula());
    for (Flavour f : flavours()) {
        SCOPED_TRACE(kFlavourNames[f]);
        const std::string res = dir.file(std::string("res-") + kFlavourNames[f]);
        // Reading and loading the formula take milliseconds; the search would take hours. (On a
        // machine loaded far beyond its cores the start of MPI can take longer than the limit:
        // then the read is what the limit ends, with the same answer and status.)
        RunResult r = runProgram(command(f, {"-wall-lim=5", cnf, res}), "", "", 900);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("s UNKNOWN\n"), std::string::npos) << r.out;
        if (f != Mpi || r.out.find("[ Search Statistics ]") != std::string::npos) {
            EXPECT_NE(r.out.find("[ Search Statistics ]"), std::string::npos) << r.out;
            EXPECT_TRUE(std::regex_search(r.out, std::regex(kSearchEnd))) << r.out;
        }
        EXPECT_EQ(readFile(res), "INDET\n");
    }
}

// -wall-lim reached while the reader waits for the rest of the formula on standard input (kept
// open): UNKNOWN, status 0 and INDET all the same.
TEST(DriverPrograms, WallClockLimitDuringTheReadAnswersUnknown)
{
    TempDir dir;
    for (Flavour f : flavours()) {
        SCOPED_TRACE(kFlavourNames[f]);
        const std::string res = dir.file(std::string("res-") + kFlavourNames[f]);
        ChildProcess child(command(f, {"-wall-lim=1", "/dev/stdin", res}));
        ASSERT_TRUE(child.writeStdin("p cnf 3 2\n1 -2 0\n2 "));
        // The end comes without standard input closed.
        ASSERT_TRUE(child.waitForOutput("s UNKNOWN\n", 600)) << child.outputSoFar();
        RunResult r = child.wait(600);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.out, kBanner + kBoxHead + "c ===============================================================================\ns UNKNOWN\n");
        EXPECT_EQ(readFile(res), "INDET\n");
    }
}

// A result file that cannot be opened (its folder is missing, or it is a folder) is reported on
// standard error by every program; the answer and its status stay.
TEST(DriverPrograms, UnopenableResultFileIsReported)
{
    TempDir dir;
    const std::string cnf = std::string(TEST_DATA_DIR) + "/cnf/prime169.cnf";
    for (Flavour f : flavours()) {
        for (const std::string& res : {dir.file("no/such/dir/res"), dir.path()}) {
            SCOPED_TRACE(std::string(kFlavourNames[f]) + " " + res);
            RunResult r = runProgram(command(f, {"-verb=0", cnf, res}), "", "", 600);
            EXPECT_EQ(r.status, 10) << r.out << r.err;
            EXPECT_EQ(r.out, kBanner + "s {SATISFIABLE}\n");
            EXPECT_EQ(r.err, "c ERROR! Could not open result file: " + res + "\n");
        }
    }
}

// With a memory limit the threads that fit start (and the program says how many when that is
// fewer than asked for) and the run solves: the C library's per-thread arenas and one solver
// running out no longer end the run at once.
TEST(DriverPrograms, MemoryLimitWithThreadsSolves)
{
    if (kSanitized) GTEST_SKIP() << "the sanitizers need more address space than the limit allows";
    TempDir dir;
    const std::string cnf = std::string(TEST_DATA_DIR) + "/cnf/add128.cnf";
    struct Case {
        bool mpi;
        int threads, mb;
    };
    std::vector<Case> cases;
    for (int threads : {4, 8})
        for (int mb : {200, 300, 500, 1000}) cases.push_back({false, threads, mb});
    if (mpiBuilt())
        for (int mb : {200, 300, 1000}) cases.push_back({true, 4, mb});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mpi ? "mpi" : "brivane") + " -threads=" + std::to_string(c.threads) + " -mem-lim=" +
                     std::to_string(c.mb));
        const std::string res = dir.file("res");
        std::vector<std::string> args = {"-threads=" + std::to_string(c.threads), "-mem-lim=" + std::to_string(c.mb), cnf, res};
        if (!c.mpi) args.insert(args.begin(), BRIVANE_EXE);
        RunResult r = runProgram(c.mpi ? command(Mpi, args) : args, "", "", 900);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 20) << r.out << r.err;
        EXPECT_TRUE(endsWith(r.out, "\ns {UNSATISFIABLE}\n")) << r.out;
        EXPECT_EQ(readFile(res), "UNSAT\n");
        std::smatch m;
        if (std::regex_search(r.out, m, std::regex("\nc Memory limit: ([0-9]+) of [0-9]+ threads fit.*; starting \\1\\.\n"))) {
            EXPECT_GE(std::stoi(m[1].str()), 1);
            EXPECT_LT(std::stoi(m[1].str()), c.threads);
            if (!c.mpi) {
                EXPECT_NE(r.out.find(" of " + m[1].str() + " answered"), std::string::npos) << r.out;
            }
        } else if (!c.mpi) {
            EXPECT_NE(r.out.find(" of " + std::to_string(c.threads) + " answered"), std::string::npos) << r.out;
        }
    }
}
