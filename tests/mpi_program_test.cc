// End-to-end tests of brivane-mpi under mpirun, with the TCP transport forced so that the
// clauses and answers cross the network path: answers and models with 2, 4 and 8 processes of
// 1 and 2 threads, an answer coming from a process other than rank 0, the widening of the
// launcher's default CPU binding, the input on standard input and compressed, bad input,
// proofs combined from the parts of all processes, proofs checked by every process while they
// are made (and a spoiled step refused), a stop by signal or CPU limit, and a process killed in
// the middle of the search.

// GCC reports spurious uninitialised uses inside <regex> when the sanitizers are on.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>
#include <poll.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/cnf_check.h"
#include "support/mpi_command.h"
#include "support/proof_check.h"
#include "support/random_cnf.h"
#include "support/process.h"
#include "support/transcript.h"

#ifndef BRIVANE_PROOF_COMBINE_EXE
#define BRIVANE_PROOF_COMBINE_EXE ""
#endif
#ifndef BRIVANE_MPI_EXE
#define BRIVANE_MPI_EXE ""
#define MPIEXEC ""
#endif

namespace {

bool mpiBuilt() { return std::string(BRIVANE_MPI_EXE) != ""; }

#define SKIP_WITHOUT_MPI()                                                                                      \
    if (!mpiBuilt())                                                                                            \
    GTEST_SKIP() << "brivane-mpi or mpirun is missing (no MPI found; Debian: apt-get install libopenmpi-dev openmpi-bin)"

std::vector<std::string> mpiCommand(int processes, const std::vector<std::string>& args,
                                    const std::vector<std::string>& launcher_args = {})
{
    return mpiLaunch(MPIEXEC, BRIVANE_MPI_EXE, processes, args, launcher_args);
}

// Pigeonhole formula: `holes`+1 pigeons into `holes` holes, unsatisfiable and beyond what a
// run decides quickly from 11 holes on.
std::string pigeonhole(int holes) { return testcnf::toDimacs(testcnf::pigeonhole(holes + 1, holes)); }

// The brivane-mpi processes started by the mpirun process 'launcher', by pid, with their rank.
std::vector<std::pair<pid_t, int>> ranksOf(pid_t launcher)
{
    std::vector<std::pair<pid_t, int>> found;
    DIR* d = opendir("/proc");
    if (d == nullptr) return found;
    while (dirent* e = readdir(d)) {
        pid_t pid = (pid_t)atoi(e->d_name);
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        size_t close = line.rfind(')');
        if (close == std::string::npos || line.find("(brivane-mpi)") == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state;
        pid_t ppid;
        rest >> state >> ppid;
        if (ppid != launcher) continue;
        std::ifstream env("/proc/" + std::string(e->d_name) + "/environ");
        std::string all((std::istreambuf_iterator<char>(env)), std::istreambuf_iterator<char>());
        std::smatch m;
        int rank = -1;
        if (std::regex_search(all, m, std::regex("OMPI_COMM_WORLD_RANK=([0-9]+)"))) rank = std::stoi(m[1]);
        found.push_back({pid, rank});
    }
    closedir(d);
    return found;
}

// Whether the process ends within the time given: mpirun returns once it has signalled its
// processes, which may still be on their way out then. A pidfd reports the end as an event.
bool endsWithin(pid_t pid, int timeout_ms)
{
    int fd = (int)syscall(SYS_pidfd_open, pid, 0);
    if (fd < 0) return errno == ESRCH;
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, timeout_ms);
    close(fd);
    return ready == 1;
}

// The CPUs of a list as the kernel writes it ("0-3,8").
int cpuListCount(const std::string& list)
{
    int n = 0;
    std::istringstream in(list);
    std::string part;
    while (std::getline(in, part, ',')) {
        size_t dash = part.find('-');
        n += dash == std::string::npos ? 1 : std::stoi(part.substr(dash + 1)) - std::stoi(part.substr(0, dash)) + 1;
    }
    return n;
}

// The CPU count of each thread's affinity mask in process pid.
std::vector<int> threadCpuCounts(pid_t pid)
{
    std::vector<int> counts;
    std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return counts;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream status(dir + "/" + e->d_name + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("Cpus_allowed_list:", 0) == 0) counts.push_back(cpuListCount(line.substr(line.find_first_not_of(" \t", 18))));
    }
    closedir(d);
    return counts;
}

bool hasAnswerLine(const std::string& out) { return std::regex_search(out, std::regex("(^|\n)s ")); }

// Starts a run on a formula far beyond a quick search and waits until rank 0 searches, with
// every process of the job started.
class HardRun {
public:
    HardRun(const TempDir& dir, int processes, const std::vector<std::string>& extra,
            const std::vector<std::string>& launcher_args = {})
    {
        std::string cnf = dir.file("php11.cnf");
        writeFile(cnf, pigeonhole(14));
        std::vector<std::string> args = extra;
        args.push_back(cnf);
        args.push_back(dir.file("res"));
        child.reset(new ChildProcess(mpiCommand(processes, args, launcher_args)));
        started = child->waitForOutput("[ Search Statistics ]", 300);
        ranks = ranksOf(child->pid());
    }
    std::unique_ptr<ChildProcess> child;
    bool started = false;
    std::vector<std::pair<pid_t, int>> ranks;
};

}  // namespace

//-------------------------------------------------------------------------------------------------

struct AnswerCase {
    const char* formula;
    bool sat;
    int processes;
    int threads;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.formula << " np " << c.processes << " threads " << c.threads; }

class MpiAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(MpiAnswers, AnswerAndModelAreRight)
{
    SKIP_WITHOUT_MPI();
    const AnswerCase& c = GetParam();
    TempDir dir;
    std::string cnf = std::string(TEST_DATA_DIR) + "/cnf/" + c.formula;
    RunResult r = runProgram(mpiCommand(c.processes, {"-threads=" + std::to_string(c.threads), cnf, dir.file("res")}));
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, c.sat ? 10 : 20) << r.out << r.err;
    EXPECT_EQ(r.out.rfind(kBanner, 0), 0u) << r.out;
    EXPECT_NE(r.out.find(c.sat ? "\ns {SATISFIABLE}\n" : "\ns {UNSATISFIABLE}\n"), std::string::npos) << r.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m,
                                  std::regex("\nc answered by process ([0-9]+) of ([0-9]+), thread ([0-9]+) of ([0-9]+), "
                                             "configuration [^ ]+ \\(solver ([0-9]+) of ([0-9]+)\\)\n")))
        << r.out;
    int proc = std::stoi(m[1]), thread = std::stoi(m[3]), global = std::stoi(m[5]);
    EXPECT_LT(proc, c.processes);
    EXPECT_EQ(std::stoi(m[2]), c.processes);
    EXPECT_LT(thread, c.threads);
    EXPECT_EQ(std::stoi(m[4]), c.threads);
    EXPECT_EQ(global, proc * c.threads + thread);
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\nc sharing: [0-9]+ rounds, .* bytes/s per process\n"))) << r.out;

    std::string res = readFile(dir.file("res"));
    if (c.sat) {
        ASSERT_EQ(res.rfind("SAT\n", 0), 0u) << res;
        EXPECT_TRUE(modelSatisfies(readCnfClauses(cnf), resultModel(res)));
        EXPECT_NE(r.out.find(kCheckOk), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("is not satisfied"), std::string::npos) << r.out;
    } else
        EXPECT_EQ(res, "UNSAT\n");
}

INSTANTIATE_TEST_SUITE_P(Table, MpiAnswers,
                         ::testing::Values(AnswerCase{"prime1849.cnf", true, 2, 1}, AnswerCase{"ph6.cnf", false, 2, 1},
                                           AnswerCase{"sqrt1042441.cnf", true, 2, 2}, AnswerCase{"add64.cnf", false, 2, 2},
                                           AnswerCase{"satlib-flat75-3.cnf", true, 4, 1},
                                           AnswerCase{"prime65537.cnf", false, 4, 1},
                                           AnswerCase{"prime2209.cnf", true, 4, 2},
                                           AnswerCase{"prime4294967297.cnf", false, 4, 2},
                                           AnswerCase{"prime1369.cnf", true, 8, 1}, AnswerCase{"ph5.cnf", false, 8, 2}),
                         [](const ::testing::TestParamInfo<AnswerCase>& i) {
                             std::string f = i.param.formula;
                             f = f.substr(0, f.find('.'));
                             for (char& ch : f)
                                 if (!isalnum((unsigned char)ch)) ch = '_';
                             return f + "_np" + std::to_string(i.param.processes) + "_t" + std::to_string(i.param.threads);
                         });

// The answer and the model travel from another process to rank 0 (whose solvers are kept from
// searching by a test hook), over TCP, and are printed and checked there.
TEST(MpiProgram, AnswerAndModelFromAnotherProcess)
{
    SKIP_WITHOUT_MPI();
    for (const AnswerCase& c : {AnswerCase{"prime2209.cnf", true, 3, 1}, AnswerCase{"prime65537.cnf", false, 3, 2}}) {
        SCOPED_TRACE(c.formula);
        TempDir dir;
        std::string cnf = std::string(TEST_DATA_DIR) + "/cnf/" + c.formula;
        RunResult r = runProgram(mpiCommand(c.processes, {"-threads=" + std::to_string(c.threads), cnf, dir.file("res")},
                                            {"-x", "BRIVANE_MPI_TEST_IDLE_RANK0=1"}),
                                 "", "", 60);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, c.sat ? 10 : 20) << r.out << r.err;
        EXPECT_TRUE(std::regex_search(r.out, std::regex("\nc answered by process [12] of 3, ")) ) << r.out;
        EXPECT_NE(r.out.find(c.sat ? "\ns {SATISFIABLE}\n" : "\ns {UNSATISFIABLE}\n"), std::string::npos) << r.out;
        std::string res = readFile(dir.file("res"));
        if (c.sat) {
            ASSERT_EQ(res.rfind("SAT\n", 0), 0u) << res;
            EXPECT_TRUE(modelSatisfies(readCnfClauses(cnf), resultModel(res)));
            EXPECT_NE(r.out.find(kCheckOk), std::string::npos) << r.out;
        } else
            EXPECT_EQ(res, "UNSAT\n");
    }
}

// With the launcher's default binding (Open MPI: one core per process for two processes) every
// process widens its CPU set before its solver threads start, and rank 0 says so.
TEST(MpiProgram, DefaultBindingIsWidenedForTheThreads)
{
    SKIP_WITHOUT_MPI();
    cpu_set_t own;
    ASSERT_EQ(sched_getaffinity(0, sizeof(own), &own), 0);
    const int cpus = CPU_COUNT(&own);
    TempDir dir;
    // Three threads: more than a core holds even with two hardware threads per core.
    HardRun run(dir, 2, {"-threads=3"});
    ASSERT_TRUE(run.started) << run.child->outputSoFar();
    ASSERT_EQ(run.ranks.size(), 2u);
    std::string out = run.child->outputSoFar();
    std::smatch m;
    if (cpus >= 3) {
        ASSERT_TRUE(std::regex_search(out, m, std::regex("\nc CPU binding: 2 of 2 processes were bound to fewer CPUs than their 3 "
                                                         "threads \\(([12]) at the fewest\\); widened to the launcher's CPUs \\(" +
                                                         std::to_string(cpus) + " at the fewest\\)\n")))
            << out;
        // The solver threads (started after the widening) hold all the CPUs. Rank 0's output
        // can come before another rank has started its threads: wait for them.
        for (auto& p : run.ranks) {
            std::vector<int> counts;
            for (int tries = 0; tries < 600; tries++) {
                counts = threadCpuCounts(p.first);
                if (std::count(counts.begin(), counts.end(), cpus) >= 3) break;
                usleep(50000);
            }
            EXPECT_GE(std::count(counts.begin(), counts.end(), cpus), 3) << "rank " << p.second;
        }
    } else
        EXPECT_NE(out.find("c WARNING! CPU binding: "), std::string::npos) << out;
    run.child->sendSignal(SIGINT);
    RunResult r = run.child->wait(300);
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\n\ns UNKNOWN\n$"))) << r.out << r.err;
}

// Standard input (gzip-compressed here) is read by rank 0 alone; the model comes in the
// competition's v lines.
TEST(MpiProgram, CompressedStandardInputAndCompetitionLines)
{
    SKIP_WITHOUT_MPI();
    TempDir dir;
    std::string cnf = std::string(TEST_DATA_DIR) + "/cnf/prime1681.cnf";
    std::string gz = dir.file("f.cnf.gz");
    gzFile g = gzopen(gz.c_str(), "wb");
    std::string text = readFile(cnf);
    gzwrite(g, text.data(), (unsigned)text.size());
    gzclose(g);
    RunResult r = runProgram(mpiCommand(2, {"-competition"}), readFile(gz));
    EXPECT_EQ(r.status, 10) << r.out << r.err;
    std::vector<int> model;
    for (const std::string& line : splitLines(r.out))
        if (line.rfind("v ", 0) == 0) {
            std::istringstream in(line.substr(2));
            int lit;
            while (in >> lit)
                if (lit != 0) model.push_back(lit);
        }
    EXPECT_NE(r.out.find("\ns SATISFIABLE\n"), std::string::npos) << r.out;
    EXPECT_TRUE(modelSatisfies(readCnfClauses(cnf), model));
    EXPECT_EQ(r.out.find("is not satisfied"), std::string::npos) << r.out;
}

// A bad input gives rank 0 the program's message and status, and ends every process; so does a
// proof file that cannot be made.
struct ErrorCase {
    const char* name;
    std::vector<std::string> args;  // "@" stands for a file holding 'contents'
    const char* contents;
    int status;
    const char* message;  // on standard output, or standard error when err
    bool err;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class MpiErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(MpiErrors, EveryProcessEndsWithTheProgramsStatus)
{
    SKIP_WITHOUT_MPI();
    const ErrorCase& c = GetParam();
    TempDir dir;
    std::vector<std::string> args;
    for (const std::string& a : c.args) {
        if (a == "@") {
            writeFile(dir.file("in.cnf"), c.contents);
            args.push_back(dir.file("in.cnf"));
        } else
            args.push_back(a);
    }
    RunResult r = runProgram(mpiCommand(3, args), "", "", 60);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_NE((c.err ? r.err : r.out).find(c.message), std::string::npos) << r.out << r.err;
    EXPECT_FALSE(hasAnswerLine(r.out)) << r.out;
    // The same message and status as the program without MPI, where it has one.
    if (std::string(c.name) == "syntax" || std::string(c.name) == "missing") {
        RunResult plain = runBrivane(args);
        EXPECT_EQ(plain.status, r.status);
        EXPECT_EQ(plain.out, r.out);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MpiErrors,
                         ::testing::Values(ErrorCase{"syntax", {"@"}, "p cnf 2 1\n1 x 0\n", 3, "PARSE ERROR!", true},
                                           ErrorCase{"missing", {"/nonexistent/f.cnf"}, "", 1,
                                                     "c ERROR! Could not open file: /nonexistent/f.cnf\n", false},
                                           ErrorCase{"proof_path", {"-lrat", "-proof=/nonexistent/p.lrat", "@"},
                                                     "p cnf 1 1\n1 0\n", 1,
                                                     "c ERROR! Could not open proof file: /nonexistent/p.lrat\n", false}),
                         [](const ::testing::TestParamInfo<ErrorCase>& i) { return std::string(i.param.name); });

// SIGINT (Ctrl-C) or SIGTERM to mpirun, or to every process (as srun passes Ctrl-C on, or a
// signal to each), and the CPU limit, end the search with s UNKNOWN on rank 0's output and
// leave no process behind. mpirun signalled itself ends the job within two seconds (SIGTERM to
// every process a second after it is told, SIGKILL a second later), whatever the load: rank 0
// must have printed by then.
struct StopCase {
    int sig;
    bool every_process;  // else to mpirun
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << strsignal(c.sig) << (c.every_process ? " to every process" : " to mpirun"); }

class MpiStops : public ::testing::TestWithParam<StopCase> {};

TEST_P(MpiStops, SignalAnswersUnknown)
{
    SKIP_WITHOUT_MPI();
    const StopCase& c = GetParam();
    TempDir dir;
    HardRun run(dir, 3, {"-threads=2"});
    ASSERT_TRUE(run.started) << run.child->outputSoFar();
    ASSERT_EQ(run.ranks.size(), 3u);
    if (c.every_process)
        for (auto& p : run.ranks) kill(p.first, c.sig);
    else
        run.child->sendSignal(c.sig);
    RunResult r = run.child->wait(300);
    ASSERT_FALSE(r.timed_out);
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\nc CPU time +: \\{[0-9.e+-]+\\} s\nc sharing: .*\n\ns UNKNOWN\n$")))
        << r.out << r.err;
    EXPECT_EQ(readFile(dir.file("res")), "INDET\n");
    // A job that ends itself returns the answer's status; mpirun signalled itself returns 1
    // (Open MPI 4.1) whatever its processes do, which is its own business and not checked.
    if (c.every_process) {
        EXPECT_EQ(r.status, 0) << r.err;
    }
    for (auto& p : run.ranks) EXPECT_TRUE(endsWithin(p.first, 300000)) << "rank " << p.second;
}

INSTANTIATE_TEST_SUITE_P(Signals, MpiStops,
                         ::testing::Values(StopCase{SIGINT, false}, StopCase{SIGTERM, false}, StopCase{SIGINT, true},
                                           StopCase{SIGTERM, true}),
                         [](const ::testing::TestParamInfo<StopCase>& i) {
                             return std::string(i.param.sig == SIGINT ? "SIGINT" : "SIGTERM") +
                                    (i.param.every_process ? "_ToEveryProcess" : "_ToTheLauncher");
                         });

// A signal to mpirun while rank 0 still reads (a named pipe that the test holds open, so that
// the read waits) ends the job as the program ends then, without an answer line. (Not standard
// input: mpirun, signalled while it forwards an open standard input, at times crashes itself.)
TEST(MpiProgram, SignalDuringTheReadInterrupts)
{
    SKIP_WITHOUT_MPI();
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        TempDir dir;
        std::string fifo = dir.file("in.cnf");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        int fd = open(fifo.c_str(), O_RDWR);  // never blocks, and keeps a writer there
        ASSERT_GE(fd, 0);
        ASSERT_GT(write(fd, "p cnf 3 2\n1 2 0\n", 16), 0);
        ChildProcess child(mpiCommand(2, {fifo, dir.file("res")}));
        // Printed once the handlers of the read are in place.
        ASSERT_TRUE(child.waitForOutput("c This is Brivane.", 300)) << child.outputSoFar();
        child.sendSignal(sig);
        RunResult r = child.wait(300);
        close(fd);
        ASSERT_FALSE(r.timed_out);
        EXPECT_NE(r.out.find("\nc *** INTERRUPTED ***\n"), std::string::npos) << r.out << r.err;
        EXPECT_FALSE(hasAnswerLine(r.out)) << r.out;
        EXPECT_NE(r.status, 0);
    }
}

TEST(MpiProgram, CpuLimitAnswersUnknown)
{
    SKIP_WITHOUT_MPI();
    TempDir dir;
    std::string cnf = dir.file("php11.cnf");
    writeFile(cnf, pigeonhole(14));
    RunResult r = runProgram(mpiCommand(2, {"-cpu-lim=1", cnf, dir.file("res")}), "", "", 60);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\n\ns UNKNOWN\n$"))) << r.out;
    EXPECT_EQ(readFile(dir.file("res")), "INDET\n");
}

// A process that dies ends the whole job with a failure and no answer line.
TEST(MpiProgram, KilledProcessEndsTheJobWithoutAnswer)
{
    SKIP_WITHOUT_MPI();
    TempDir dir;
    HardRun run(dir, 3, {});
    ASSERT_TRUE(run.started) << run.child->outputSoFar();
    ASSERT_EQ(run.ranks.size(), 3u);
    pid_t victim = -1;
    for (auto& p : run.ranks)
        if (p.second == 1) victim = p.first;
    ASSERT_GT(victim, 0);
    kill(victim, SIGKILL);
    RunResult r = run.child->wait(300);
    ASSERT_FALSE(r.timed_out);
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(hasAnswerLine(r.out)) << r.out;
    std::string res = readFile(dir.file("res"));
    EXPECT_TRUE(res.empty()) << res;
    for (auto& p : run.ranks) EXPECT_TRUE(endsWithin(p.first, 300000)) << "rank " << p.second;
}

//-------------------------------------------------------------------------------------------------
// Proofs: the parts of all processes combined by rank 0 into one proof, which the tests' own
// checker accepts; none for any other outcome, and no part left behind in the temporary
// directory (TMPDIR, set to the test's directory).

struct ProofCase {
    const char* formula;
    int processes, threads;
    int form;  // index into prooftest::kForms
    bool idle_rank0;  // the answer must come from another process
};

void PrintTo(const ProofCase& c, std::ostream* os)
{
    *os << c.formula << " np " << c.processes << " threads " << c.threads << " " << prooftest::kForms[c.form].name;
}

bool fileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The files in a directory, '.' and '..' left out.
std::vector<std::string> filesIn(const std::string& path)
{
    std::vector<std::string> names;
    DIR* d = opendir(path.c_str());
    if (d == nullptr) return names;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> proofArgs(const prooftest::Form& form, const std::string& path)
{
    std::vector<std::string> args = {"-proof=" + path};
    if (form.lrat) args.push_back("-lrat");
    if (!form.binary) args.push_back("-proof-text");
    return args;
}

class MpiProofs : public ::testing::TestWithParam<ProofCase> {};

TEST_P(MpiProofs, CombinedProofIsAccepted)
{
    SKIP_WITHOUT_MPI();
    const ProofCase& c = GetParam();
    const prooftest::Form& form = prooftest::kForms[c.form];
    TempDir dir;
    std::string cnf = std::string(TEST_DATA_DIR) + "/cnf/" + c.formula;
    std::vector<std::string> args = proofArgs(form, dir.file("proof"));
    args.insert(args.end(), {"-threads=" + std::to_string(c.threads), cnf, dir.file("res")});
    std::vector<std::string> launcher = {"-x", "TMPDIR=" + dir.path()};
    if (c.idle_rank0) launcher.insert(launcher.end(), {"-x", "BRIVANE_MPI_TEST_IDLE_RANK0=1"});
    RunResult r = runProgram(mpiCommand(c.processes, args, launcher), "", "", 300);
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.status, 20) << r.out << r.err;
    EXPECT_NE(r.out.find("\ns {UNSATISFIABLE}\n"), std::string::npos) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\nc proof: [0-9]+ parts? of [0-9]+ bytes \\([0-9]+ clauses\\), combined [0-9]+ "
                                                    "clauses \\(from [1-9][0-9]*\\) in [0-9]+ bytes, [0-9.]+ s \\([0-9.]+ s CPU\\)\n")))
        << r.out;
    if (c.idle_rank0) {
        EXPECT_TRUE(std::regex_search(r.out, std::regex("\nc answered by process [1-9]"))) << r.out;
    }
    prooftest::Verdict v = prooftest::check(readFile(cnf), readFile(dir.file("proof")), form);
    EXPECT_TRUE(v.valid) << v.error;
    EXPECT_TRUE(v.refutes);
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"proof", "res"}));
}

INSTANTIATE_TEST_SUITE_P(Table, MpiProofs,
                         ::testing::Values(ProofCase{"ph6.cnf", 2, 1, 2, false}, ProofCase{"add64.cnf", 2, 2, 2, false},
                                           ProofCase{"prime65537.cnf", 4, 1, 2, false},
                                           // The XOR step's definitions (RAT steps) in the winner's part.
                                           ProofCase{"prime65537.cnf", 4, 2, 2, false},
                                           ProofCase{"prime65537.cnf", 8, 2, 3, false}, ProofCase{"prime65537.cnf", 2, 4, 0, false},
                                           ProofCase{"add128.cnf", 4, 2, 2, false},
                                           ProofCase{"add32.cnf", 4, 2, 3, false}, ProofCase{"ph5.cnf", 2, 2, 0, false},
                                           ProofCase{"add16.cnf", 4, 1, 1, false}, ProofCase{"false.cnf", 2, 1, 2, false},
                                           ProofCase{"add32.cnf", 8, 1, 2, false},
                                           ProofCase{"prime65537.cnf", 3, 2, 2, true}),
                         [](const ::testing::TestParamInfo<ProofCase>& i) {
                             std::string f = i.param.formula;
                             f = f.substr(0, f.find('.'));
                             std::string form = prooftest::kForms[i.param.form].name;
                             for (char& ch : form)
                                 if (!isalnum((unsigned char)ch)) ch = '_';
                             return f + "_np" + std::to_string(i.param.processes) + "_t" + std::to_string(i.param.threads) + "_" +
                                    form + (i.param.idle_rank0 ? "_elsewhere" : "");
                         });

// -check-proof: every process checks its part while it is made, with the proof file or without
// one (then nothing is written at all). An unsatisfiable answer comes right after "c proof
// checked"; a model comes without it. Without a file a short share interval makes the processes
// import many of each other's clauses, which their checkers must take as their origins' clauses.
struct CheckCase {
    const char* formula;
    int processes, threads;
    int form;  // index into prooftest::kForms; -1: no proof file
    bool sat;
};

void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.formula << " np " << c.processes << " threads " << c.threads << " "
        << (c.form < 0 ? "no file" : prooftest::kForms[c.form].name);
}

class MpiCheckedProofs : public ::testing::TestWithParam<CheckCase> {};

TEST_P(MpiCheckedProofs, AnswerFollowsTheCheck)
{
    SKIP_WITHOUT_MPI();
    const CheckCase& c = GetParam();
    TempDir dir;
    std::string cnf = std::string(TEST_DATA_DIR) + "/cnf/" + c.formula;
    std::vector<std::string> args = {"-check-proof"};
    if (c.form < 0) args.push_back("-share-interval=0.01");
    if (c.form >= 0) {
        std::vector<std::string> p = proofArgs(prooftest::kForms[c.form], dir.file("proof"));
        args.insert(args.end(), p.begin(), p.end());
    }
    args.insert(args.end(), {"-threads=" + std::to_string(c.threads), cnf, dir.file("res")});
    RunResult r = runProgram(mpiCommand(c.processes, args, {"-x", "TMPDIR=" + dir.path()}), "", "", 300);
    ASSERT_FALSE(r.timed_out);
    if (c.sat) {
        EXPECT_EQ(r.status, 10) << r.out << r.err;
        EXPECT_NE(r.out.find("\ns {SATISFIABLE}\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("proof checked"), std::string::npos) << r.out;
        EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"res"}));
        return;
    }
    ASSERT_EQ(r.status, 20) << r.out << r.err;
    EXPECT_NE(r.out.find("\nc proof checked\ns {UNSATISFIABLE}\n"), std::string::npos) << r.out;
    EXPECT_EQ(readFile(dir.file("res")), "UNSAT\n");
    if (c.form < 0) {
        EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"res"}));
        return;
    }
    prooftest::Verdict v = prooftest::check(readFile(cnf), readFile(dir.file("proof")), prooftest::kForms[c.form]);
    EXPECT_TRUE(v.valid) << v.error;
    EXPECT_TRUE(v.refutes);
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"proof", "res"}));
}

INSTANTIATE_TEST_SUITE_P(Table, MpiCheckedProofs,
                         ::testing::Values(CheckCase{"add128.cnf", 2, 1, -1, false}, CheckCase{"add128.cnf", 2, 2, 2, false},
                                           CheckCase{"add128.cnf", 4, 1, 0, false}, CheckCase{"add128.cnf", 4, 2, -1, false},
                                           CheckCase{"prime4294967297.cnf", 4, 2, -1, false},
                                           CheckCase{"false.cnf", 2, 1, -1, false}, CheckCase{"prime1849.cnf", 2, 2, -1, true},
                                           CheckCase{"prime1849.cnf", 4, 1, 2, true}),
                         [](const ::testing::TestParamInfo<CheckCase>& i) {
                             std::string f = i.param.formula;
                             f = f.substr(0, f.find('.'));
                             std::string form = i.param.form < 0 ? "nofile" : prooftest::kForms[i.param.form].name;
                             for (char& ch : form)
                                 if (!isalnum((unsigned char)ch)) ch = '_';
                             return f + "_np" + std::to_string(i.param.processes) + "_t" + std::to_string(i.param.threads) + "_" + form;
                         });

#ifndef NDEBUG
// BRIVANE_PROOF_FAULT=k spoils the k-th step of process 1 only (the test build), which must
// answer (rank 0 does not search): the job ends with that step and process named, status 1, no
// answer, and no proof file.
TEST(MpiProgram, SpoiledStepOfOneProcessIsRefused)
{
    SKIP_WITHOUT_MPI();
    std::string cnf = std::string(TEST_DATA_DIR) + "/cnf/ph6.cnf";
    for (int threads : {1, 2})
        for (int k : {1, 7, 40})
            for (bool file : {false, true}) {
                SCOPED_TRACE("threads " + std::to_string(threads) + ", step " + std::to_string(k) + (file ? ", file" : ""));
                TempDir dir;
                std::vector<std::string> args = {"-check-proof", "-threads=" + std::to_string(threads)};
                if (file) args.insert(args.end(), {"-lrat", "-proof=" + dir.file("proof")});
                args.insert(args.end(), {cnf, dir.file("res")});
                std::vector<std::string> cmd =
                    mpiCommand(1, args, {"-x", "TMPDIR=" + dir.path(), "-x", "BRIVANE_MPI_TEST_IDLE_RANK0=1"});
                // A second application context: process 1, with the fault.
                cmd.insert(cmd.end(), {":", "-np", "1", "/usr/bin/env", "BRIVANE_PROOF_FAULT=" + std::to_string(k), BRIVANE_MPI_EXE});
                cmd.insert(cmd.end(), args.begin(), args.end());
                RunResult r = runProgram(cmd, "", "", 300);
                ASSERT_FALSE(r.timed_out);
                EXPECT_EQ(r.status, 1) << r.out << r.err;
                EXPECT_NE(r.out.find("\nc ERROR! Proof check failed in process 1 at step " + std::to_string(k) + " "),
                          std::string::npos)
                    << r.out;
                EXPECT_FALSE(hasAnswerLine(r.out)) << r.out;
                EXPECT_EQ(r.out.find("proof checked"), std::string::npos) << r.out;
                EXPECT_EQ(readFile(dir.file("res")), "");
                EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"res"}));
            }
}

// BRIVANE_PROOF_IMPORT_FAULT spoils, in the test build, the first clause process 0 imports as
// its checker sees it: that checker takes it as an axiom, and only the origin's confirmation at
// the end can find that the id names another clause. Rank 0 does not search, so every clause
// it imports comes from process 1, which answers. The formula takes process 1 seconds, so that
// clauses reach process 0 before the answer even on a loaded machine (with one that takes
// milliseconds the answer could come first, with nothing imported to refuse).
TEST(MpiProgram, ImportNotConfirmedByItsOriginIsRefused)
{
    SKIP_WITHOUT_MPI();
    std::string cnf = std::string(TEST_DATA_DIR) + "/cnf/prime4294967297.cnf";
    TempDir dir;
    std::vector<std::string> args = {"-check-proof", "-share-interval=0.001", "-threads=2", cnf, dir.file("res")};
    std::vector<std::string> cmd = mpiCommand(1, {}, {"-x", "TMPDIR=" + dir.path(), "-x", "BRIVANE_MPI_TEST_IDLE_RANK0=1"});
    cmd.pop_back();
    cmd.insert(cmd.end(), {"/usr/bin/env", "BRIVANE_PROOF_IMPORT_FAULT=1", BRIVANE_MPI_EXE});
    cmd.insert(cmd.end(), args.begin(), args.end());
    cmd.insert(cmd.end(), {":", "-np", "1", BRIVANE_MPI_EXE});
    cmd.insert(cmd.end(), args.begin(), args.end());
    RunResult r = runProgram(cmd, "", "", 300);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(std::regex_search(
        r.out, std::regex("\nc ERROR! Proof check failed: process 0 imported clause [0-9]+ from process 1, which derived another "
                          "clause with that id\\.\n")))
        << r.out;
    EXPECT_FALSE(hasAnswerLine(r.out)) << r.out;
    EXPECT_EQ(readFile(dir.file("res")), "");
}
#endif

// With -proof-parts the parts stay in the directory named; the separate command combines them
// into a proof as good as rank 0's.
TEST(MpiProgram, PartsInASharedDirectoryCombineOnTheirOwn)
{
    SKIP_WITHOUT_MPI();
    TempDir dir;
    std::string cnf = std::string(TEST_DATA_DIR) + "/cnf/prime65537.cnf";
    std::string parts = dir.file("parts");
    ASSERT_EQ(mkdir(parts.c_str(), 0777), 0);
    RunResult r = runProgram(
        mpiCommand(3, {"-lrat", "-proof=" + dir.file("p.lrat"), "-proof-parts=" + parts, "-threads=2", cnf, dir.file("res")}), "",
        "", 120);
    ASSERT_EQ(r.status, 20) << r.out << r.err;
    ASSERT_EQ(filesIn(parts), (std::vector<std::string>{"p.lrat.part0", "p.lrat.part1", "p.lrat.part2"}));
    prooftest::Verdict v = prooftest::checkLrat(readFile(cnf), readFile(dir.file("p.lrat")), true);
    EXPECT_TRUE(v.valid && v.refutes) << v.error;

    RunResult again = runProgram({BRIVANE_PROOF_COMBINE_EXE, "-lrat", "-proof-text", cnf, dir.file("again.lrat"),
                                  parts + "/p.lrat.part2", parts + "/p.lrat.part0", parts + "/p.lrat.part1"});
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    v = prooftest::checkLrat(readFile(cnf), readFile(dir.file("again.lrat")), false);
    EXPECT_TRUE(v.valid && v.refutes) << v.error;
    // Without the part of the answering process's partners the combination fails, and writes nothing.
    RunResult cut = runProgram({BRIVANE_PROOF_COMBINE_EXE, "-lrat", cnf, dir.file("cut.lrat"), parts + "/p.lrat.part1"});
    if (cut.status != 0) {
        EXPECT_FALSE(fileExists(dir.file("cut.lrat")));
        EXPECT_FALSE(fileExists(dir.file("cut.lrat.partial")));
    } else {
        v = prooftest::checkLrat(readFile(cnf), readFile(dir.file("cut.lrat")), true);
        EXPECT_TRUE(v.valid && v.refutes) << v.error;
    }
}

// A satisfiable answer, a stop and a killed process leave no proof file (nor a part), with the
// check or without it.
TEST(MpiProgram, NoProofWithoutARefutation)
{
    SKIP_WITHOUT_MPI();
    {
        TempDir dir;
        std::string cnf = std::string(TEST_DATA_DIR) + "/cnf/prime1849.cnf";
        RunResult r = runProgram(mpiCommand(2, {"-lrat", "-proof=" + dir.file("proof"), cnf, dir.file("res")},
                                            {"-x", "TMPDIR=" + dir.path()}),
                                 "", "", 120);
        EXPECT_EQ(r.status, 10) << r.out << r.err;
        EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"res"}));
    }
    for (bool check : {false, true})
    for (bool kill_one : {false, true}) {
        SCOPED_TRACE(std::string(kill_one ? "killed" : "interrupted") + (check ? ", checked" : ""));
        TempDir dir;
        writeFile(dir.file("proof"), "an earlier run's proof");
        std::vector<std::string> extra = {"-lrat", "-proof=" + dir.file("proof"), "-threads=2"};
        if (check) extra.push_back("-check-proof");
        HardRun run(dir, 2, extra, {"-x", "TMPDIR=" + dir.path()});
        ASSERT_TRUE(run.started) << run.child->outputSoFar();
        ASSERT_EQ(run.ranks.size(), 2u);
        if (kill_one) {
            for (auto& p : run.ranks)
                if (p.second == 1) kill(p.first, SIGKILL);
        } else
            run.child->sendSignal(SIGINT);
        RunResult r = run.child->wait(60);
        ASSERT_FALSE(r.timed_out);
        for (auto& p : run.ranks) EXPECT_TRUE(endsWithin(p.first, 10000)) << "rank " << p.second;
        EXPECT_FALSE(fileExists(dir.file("proof")));
        // Every part is unlinked as soon as it is open: not even a killed process leaves one.
        for (const std::string& f : filesIn(dir.path())) EXPECT_EQ(f.find("part"), std::string::npos) << f;
    }
}

// A proof to a device is written into it, not put in its place.
TEST(MpiProgram, ProofToADeviceLeavesTheDevice)
{
    SKIP_WITHOUT_MPI();
    TempDir dir;
    std::string cnf = std::string(TEST_DATA_DIR) + "/cnf/ph5.cnf";
    RunResult r = runProgram(mpiCommand(2, {"-lrat", "-proof=/dev/null", cnf, dir.file("res")}), "", "", 300);
    EXPECT_EQ(r.status, 20) << r.out << r.err;
    EXPECT_NE(r.out.find("\nc proof: "), std::string::npos) << r.out;
    struct stat st;
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_NE(access("/dev/null.partial", F_OK), 0);
}
