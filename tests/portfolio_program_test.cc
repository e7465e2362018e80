// The program with -threads=N (N = 2..8) from outside: answers on the bundled formulas and on
// random ones against brute force (or, for formulas too large for it, every model checked and
// every refutation checked as a DRAT proof), DRAT and LRAT proofs of the whole portfolio, and
// the designed answer lines when it is stopped by SIGINT, the CPU limit or too little memory.
// GCC reports spurious uninitialised uses inside <regex> when the sanitizers are on.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/brute_force.h"
#include "support/cnf_check.h"
#include "support/process.h"
#include "support/proof_check.h"
#include "support/proof_runs.h"
#include "support/random_cnf.h"

using namespace testcnf;

namespace {

const std::string kRule = "c ===============================================================================\n";
// The line on the shared copy of the formula, after the search table (threads without a proof).
const std::string kSharedCopy = "(c portfolio: threads [01] to [0-9]+ share one copy of [0-9]+ binary, [0-9]+ ternary and [0-9]+ longer clauses\n)?";

bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string dataPath(const std::string& name) { return std::string(TEST_DATA_DIR) + "/cnf/" + name; }

// The bundled formulas with their recorded answers, without those whose search takes minutes.
std::vector<std::pair<std::string, std::string>> bundled()
{
    std::vector<std::pair<std::string, std::string>> rows;
    std::string answers = readFile(dataPath("answers.txt"));
    std::regex row(R"((\S+)\s+(SAT|UNSAT))");
    for (std::sregex_iterator it(answers.begin(), answers.end(), row), end; it != end; ++it) {
        std::string name = (*it)[1].str();
        if (name == "splr-unif-k3-r4.25-v360-c1530-S1293537826-039.cnf" || prooftest::longSearch(name)) continue;
        // Seconds in a release build, minutes under the sanitizers.
        if (kSanitized && (name == "splr-uf250-02.cnf" || name == "splr-sample.cnf")) continue;
        rows.emplace_back(name, (*it)[2].str());
    }
    return rows;
}

// Checks one finished run against the expected answer: status, answer line, result file, the
// model (against the clauses as written) and the portfolio's comment lines.
void expectAnswer(const RunResult& r, const std::string& cnf_path, const std::string& res_path, bool sat,
                  const std::string& what)
{
    ASSERT_FALSE(r.timed_out) << what;
    EXPECT_EQ(r.err, "") << what;
    const std::string res = readFile(res_path);
    // Level-0 propagation alone decides some formulas before any thread starts.
    if (r.out.find("c Solved by unit propagation\n") == std::string::npos) {
        EXPECT_TRUE(std::regex_search(r.out, std::regex("\nc portfolio: thread [0-9]+ of [0-9]+ answered \\(configuration [^)]+\\)\n"
                                                    "c portfolio: clauses exported [0-9]+ \\([0-9]+ literals\\), imported [0-9]+")))
            << what << r.out;
    }
    if (!sat) {
        EXPECT_EQ(r.status, 20) << what;
        EXPECT_TRUE(endsWith(r.out, "\ns {UNSATISFIABLE}\n")) << what << r.out;
        EXPECT_EQ(res, "UNSAT\n") << what;
        return;
    }
    EXPECT_EQ(r.status, 10) << what;
    EXPECT_TRUE(endsWith(r.out, "\nc solution checked against the original DIMACS file\n\ns {SATISFIABLE}\n")) << what << r.out;
    ASSERT_EQ(res.substr(0, 4), "SAT\n") << what;
    std::vector<int> model;
    std::string line = res.substr(4);
    for (size_t at = 0; at < line.size();) {
        size_t end = line.find_first_of(" \n", at);
        if (end == std::string::npos) end = line.size();
        if (end > at) model.push_back(std::stoi(line.substr(at, end - at)));
        at = end + 1;
    }
    ASSERT_FALSE(model.empty()) << what;
    EXPECT_EQ(model.back(), 0) << what;
    EXPECT_TRUE(modelSatisfies(readCnfClauses(cnf_path), model)) << what << res;
}

}  // namespace

TEST(PortfolioProgram, BundledFormulasAnswerAsRecorded)
{
    TempDir dir;
    int k = 0;
    for (const auto& row : bundled()) {
        const int threads = 2 + k++ % 7;
        const std::string res = dir.file("res");
        RunResult r = runProgram({BRIVANE_EXE, "-threads=" + std::to_string(threads), dataPath(row.first), res});
        expectAnswer(r, dataPath(row.first), res, row.second == "SAT", row.first + " -threads=" + std::to_string(threads));
    }
}

// More threads than the machine has cores run (with -extended in every thread), and a comment
// line says so.
TEST(PortfolioProgram, MoreThreadsThanCoresRunAndSaySo)
{
    TempDir dir;
    const unsigned cores = std::thread::hardware_concurrency();
    ASSERT_GT(cores, 0u);
    const std::string threads = std::to_string(cores + 1);
    for (const auto& row : bundled()) {
        if (row.first != "splr-uf100-010.cnf" && row.first != "ph6.cnf") continue;
        const std::string res = dir.file("res");
        RunResult r = runProgram({BRIVANE_EXE, "-extended", "-threads=" + threads, dataPath(row.first), res});
        expectAnswer(r, dataPath(row.first), res, row.second == "SAT", row.first + " -threads=" + threads);
        EXPECT_NE(r.out.find("\nc portfolio: " + threads + " threads on " + std::to_string(cores) + " cores"), std::string::npos)
            << r.out;
    }
}

// The threads read the binary and ternary clauses from one shared copy, and a line counts
// it: 6 pigeons in 5 holes have 75 binary clauses (and 6 of 5 literals, too few to share), the
// three clauses over fresh variables are ternary. A proof turns the sharing off, and the line.
TEST(PortfolioProgram, SharedCopyLineCountsTheFormula)
{
    TempDir dir;
    Cnf f = testcnf::pigeonhole(6, 5);
    f.clauses.push_back({31, 32, 33});
    f.clauses.push_back({-31, 32, -33});
    f.clauses.push_back({31, -32, 34});
    f.vars = 34;
    writeFile(dir.file("f.cnf"), toDimacs(f));
    // Solver 0 reads the shared copy too unless its command line simplifies the formula; the
    // header counts the formula's clauses either way.
    const struct {
        const char* option;
        const char* line;
    } cases[] = {
        {"-verb=1", "\nc portfolio: threads 0 to 2 share one copy of 75 binary, 3 ternary and 0 longer clauses\n"},
        {"-inprocess", "\nc portfolio: threads 1 to 2 share one copy of 75 binary, 3 ternary and 0 longer clauses\n"},
    };
    for (const auto& c : cases) {
        RunResult r = runProgram({BRIVANE_EXE, "-threads=3", c.option, dir.file("f.cnf"), dir.file("res")});
        expectAnswer(r, dir.file("f.cnf"), dir.file("res"), false, c.option);
        EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Number of clauses:    {          84}"), std::string::npos) << r.out;
    }
    RunResult r = runProgram({BRIVANE_EXE, "-threads=3", "-proof=" + dir.file("proof"), dir.file("f.cnf"), dir.file("res")});
    EXPECT_EQ(r.out.find("share one copy"), std::string::npos) << r.out;
}

// The lines on each thread add up to the portfolio's totals, and the imported clauses take part
// in the conflict analyses of a search long enough to share (10 pigeons, 9 holes).
TEST(PortfolioProgram, ThreadLinesAddUpToTheTotals)
{
    TempDir dir;
    writeFile(dir.file("php.cnf"), toDimacs(testcnf::pigeonhole(10, 9)));
    RunResult r = runProgram({BRIVANE_EXE, "-threads=4", dir.file("php.cnf"), dir.file("res")});
    expectAnswer(r, dir.file("php.cnf"), dir.file("res"), false, "php 10/9");
    std::smatch m;
    auto number = [&](int i) { return std::stoull(m[i].str()); };
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("\nc portfolio: clauses exported ([0-9]+) \\([0-9]+ literals\\), imported ([0-9]+) "
                                                       "\\(duplicates ([0-9]+), dropped [0-9]+\\)\n"
                                                       "c portfolio: conflicts in all threads ([0-9]+)\n"
                                                       "c portfolio: imported clauses in conflict analysis ([0-9]+) times "
                                                       "\\(([0-9]+) clauses\\), in ([0-9]+) of the conflicts\n")))
        << r.out;
    const uint64_t exported = number(1), imported = number(2), duplicates = number(3), conflicts = number(4),
                   uses = number(5), used = number(6), using_conflicts = number(7);
    uint64_t sum[7] = {};
    std::regex thread_line("c portfolio: thread ([0-9]+) \\([^)]+\\): conflicts ([0-9]+), exported ([0-9]+) \\(duplicates ([0-9]+)\\), "
                           "imported ([0-9]+), in analysis ([0-9]+) times \\(([0-9]+) clauses, ([0-9]+) conflicts\\)\n");
    int lines = 0;
    for (std::sregex_iterator it(r.out.begin(), r.out.end(), thread_line), end; it != end; ++it, ++lines) {
        m = *it;
        EXPECT_EQ(number(1), (uint64_t)lines);
        for (int i = 0; i < 7; i++) sum[i] += number(i + 2);
        // A clause is counted once however often it is used, and never beyond those imported.
        EXPECT_LE(number(7), number(5)) << m[0];
        EXPECT_LE(number(7), number(6)) << m[0];
        EXPECT_LE(number(8), number(2)) << m[0];
        EXPECT_LE(number(8), number(6)) << m[0];
    }
    EXPECT_EQ(lines, 4) << r.out;
    EXPECT_EQ(sum[0], conflicts);
    EXPECT_EQ(sum[1], exported);
    EXPECT_EQ(sum[2], duplicates);
    EXPECT_EQ(sum[3], imported);
    EXPECT_EQ(sum[4], uses);
    EXPECT_EQ(sum[5], used);
    EXPECT_EQ(sum[6], using_conflicts);
    EXPECT_GT(imported, 0u) << r.out;
    EXPECT_GT(used, 0u) << r.out;
}

// Small formulas against brute force; most are decided before any restart, so sharing rarely
// takes part: the next test covers it.
TEST(PortfolioProgram, SmallRandomFormulasAgreeWithBruteForce)
{
    TempDir dir;
    for (int i = 0; i < 120; i++) {
        Rng rng(0x7a2e0000 + (uint64_t)i);
        Cnf f = randomSmallCnf(rng);
        f.vars = maxVarUsed(f);
        const std::string cnf = dir.file("f.cnf"), res = dir.file("res");
        writeFile(cnf, toDimacs(f));
        const std::string threads = std::to_string(2 + i % 7);
        RunResult r = runProgram({BRIVANE_EXE, "-threads=" + threads, cnf, res});
        expectAnswer(r, cnf, res, bruteForceSatisfiable(f), "formula " + std::to_string(i) + " -threads=" + threads + "\n" + toDimacs(f));
    }
}

// Random 3-SAT near the threshold, large enough for restarts and sharing: a satisfiable answer
// is checked by its model, an unsatisfiable one by the DRAT proof the run wrote; both answers
// must occur.
TEST(PortfolioProgram, ThresholdFormulasCheckedByModelOrProof)
{
    TempDir dir;
    int sat = 0, unsat = 0;
    uint64_t shared = 0;
    for (int i = 0; i < 24; i++) {
        Rng rng(0x3a7e0000 + (uint64_t)i);
        Cnf f = randomKSat(rng, 110, 470, 3);
        const std::string cnf = dir.file("f.cnf"), res = dir.file("res"), proof = dir.file("p");
        writeFile(cnf, toDimacs(f));
        const std::string threads = std::to_string(2 + i % 7);
        RunResult r = runProgram({BRIVANE_EXE, "-threads=" + threads, "-proof=" + proof, cnf, res});
        const std::string what = "formula " + std::to_string(i) + " -threads=" + threads;
        ASSERT_TRUE(r.status == 10 || r.status == 20) << what << r.out << r.err;
        expectAnswer(r, cnf, res, r.status == 10, what);
        std::smatch m;
        if (std::regex_search(r.out, m, std::regex("imported ([0-9]+)"))) shared += std::stoull(m[1].str());
        if (r.status == 10) {
            sat++;
            continue;
        }
        unsat++;
        prooftest::Verdict v = prooftest::checkDrat(toDimacs(f), readFile(proof), true);
        EXPECT_TRUE(v.valid && v.refutes) << what << ": " << v.error;
    }
    EXPECT_GT(sat, 0);
    EXPECT_GT(unsat, 0);
    EXPECT_GT(shared, 0u) << "no clause was ever imported";
}

// One proof for all four threads, in every form, on the bundled unsatisfiable formulas.
TEST(PortfolioProgram, ProofsOfFourThreadsCheck)
{
    TempDir dir;
    for (const std::string& name : prooftest::bundledUnsat()) {
        if (prooftest::longSearch(name)) continue;
        const std::string cnf = readFile(dataPath(name));
        for (const prooftest::Form& form : prooftest::kForms) {
            std::vector<std::string> args = {BRIVANE_EXE, "-threads=4", "-proof=" + dir.file("p")};
            if (form.lrat) args.push_back("-lrat");
            if (!form.binary) args.push_back("-proof-text");
            args.push_back(dataPath(name));
            RunResult r = runProgram(args);
            ASSERT_EQ(r.status, 20) << name << " " << form.name << r.out << r.err;
            prooftest::Verdict v = prooftest::check(cnf, readFile(dir.file("p")), form);
            EXPECT_TRUE(v.valid && v.refutes) << name << " " << form.name << ": " << v.error;
        }
    }
}

//-------------------------------------------------------------------------------------------------
// Stopping.

namespace {

std::string pigeonhole(int holes)
{
    Cnf f = testcnf::pigeonhole(holes + 1, holes);
    return toDimacs(f);
}

const std::string kStatsThenUnknown =
    "c CPU time              : \\{[0-9.e+-]+\\} s\n"
    "c portfolio: no thread of 8 answered\n"
    "c portfolio: clauses exported [0-9]+ \\([0-9]+ literals\\), imported [0-9]+ \\(duplicates [0-9]+, dropped [0-9]+\\)\n"
    "c portfolio: conflicts in all threads [0-9]+\n"
    "c portfolio: imported clauses in conflict analysis [0-9]+ times \\([0-9]+ clauses\\), in [0-9]+ of the conflicts\n"
    "(c portfolio: thread [0-9]+ \\([^)]+\\): conflicts [0-9]+, exported [0-9]+ \\(duplicates [0-9]+\\), imported [0-9]+, "
    "in analysis [0-9]+ times \\([0-9]+ clauses, [0-9]+ conflicts\\)\n){8}"
    "\ns UNKNOWN\n$";

}  // namespace

// SIGINT (or SIGTERM, a harness's stop) as soon as the search has begun (some threads may
// still be loading): all stop.
TEST(PortfolioProgram, InterruptStopsAllThreads)
{
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        TempDir dir;
        writeFile(dir.file("php.cnf"), pigeonhole(14));
        // On a terminal the header of the search comes out when it is printed, not at the end.
        ChildProcess child({BRIVANE_EXE, "-threads=8", dir.file("php.cnf"), dir.file("res")}, "", /*stdout_tty=*/true);
        ASSERT_TRUE(child.waitForOutput("[ Search Statistics ]", 600)) << child.outputSoFar();
        child.sendSignal(sig);
        RunResult r = child.wait(600);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(std::regex_search(r.out, std::regex(kRule + kSharedCopy + "c restarts[^\n]*\n(c [^\n]*\n){4}" + kStatsThenUnknown))) << r.out;
        EXPECT_EQ(readFile(dir.file("res")), "INDET\n");
    }
}

// The CPU limit counts the whole process: eight threads reach one second together.
TEST(PortfolioProgram, CpuLimitStopsAllThreads)
{
    TempDir dir;
    writeFile(dir.file("php.cnf"), pigeonhole(14));
    RunResult r = runProgram({BRIVANE_EXE, "-threads=8", "-cpu-lim=1", dir.file("php.cnf"), dir.file("res")}, "", "", 120);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(std::regex_search(r.out, std::regex(kStatsThenUnknown))) << r.out;
    EXPECT_EQ(readFile(dir.file("res")), "INDET\n");
}

// A limit that holds a few copies of the solver but not eight: fewer threads start, a comment
// line says so, and the answer is still right.
TEST(PortfolioProgram, MemoryLimitStartsOnlyTheThreadsThatFit)
{
    if (kSanitized) GTEST_SKIP() << "the sanitizers need more address space than the limit allows";
    TempDir dir;
    // An implication chain: satisfiable, found at once, but with many variables to hold.
    const int n = 400000;
    std::string s = "p cnf " + std::to_string(n) + " " + std::to_string(n) + "\n1 0\n";
    for (int v = 1; v < n; v++) s += "-" + std::to_string(v) + " " + std::to_string(v + 1) + " 0\n";
    writeFile(dir.file("chain.cnf"), s);
    RunResult r = runProgram({BRIVANE_EXE, "-threads=8", "-mem-lim=400", dir.file("chain.cnf"), dir.file("res")});
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("\nc Memory limit: ([0-9]+) of 8 threads fit \\(about [0-9]+ MB each\\); starting \\1\\.\n")))
        << r.out;
    int fit = std::stoi(m[1].str());
    EXPECT_GE(fit, 1);
    EXPECT_LT(fit, 8);
    expectAnswer(r, dir.file("chain.cnf"), dir.file("res"), true, "chain");
    EXPECT_NE(r.out.find("of " + std::to_string(fit) + " answered"), std::string::npos) << r.out;
}

// The estimate of a further thread counts what it holds itself: on a formula of binary
// clauses, which the threads share, it is far below that of a run with a proof (where every
// thread loads the whole formula), so many more threads start under the same limit.
TEST(PortfolioProgram, MemoryEstimateCountsWhatTheThreadsShare)
{
    if (kSanitized) GTEST_SKIP() << "the sanitizers need more address space than the limit allows";
    TempDir dir;
    Rng rng(5);
    const int n = 3000, m = 1500000;
    std::string s = "p cnf " + std::to_string(n) + " " + std::to_string(m) + "\n";
    for (int i = 0; i < m; i++) {
        int a = 1 + (int)(rng.next() % n), b = 1 + (int)(rng.next() % n);
        if (a == b) b = a % n + 1;
        s += std::to_string(a) + " " + std::to_string(b) + " 0\n";  // all true satisfies it
    }
    writeFile(dir.file("bin.cnf"), s);
    auto estimate = [&](const std::vector<std::string>& extra, int& fit) {
        std::vector<std::string> cmd = {BRIVANE_EXE, "-threads=64", "-mem-lim=700"};
        cmd.insert(cmd.end(), extra.begin(), extra.end());
        cmd.insert(cmd.end(), {dir.file("bin.cnf"), dir.file("res")});
        RunResult r = runProgram(cmd);
        expectAnswer(r, dir.file("bin.cnf"), dir.file("res"), true, "binary");
        std::smatch mt;
        if (!std::regex_search(r.out, mt, std::regex("\nc Memory limit: ([0-9]+) of 64 threads fit \\(about ([0-9]+) MB each\\)")))
            return (ADD_FAILURE() << r.out), 0.0;
        fit = std::stoi(mt[1].str());
        return std::stod(mt[2].str());
    };
    int fit_shared = 0, fit_proof = 0;
    double shared = estimate({}, fit_shared), alone = estimate({"-proof=" + dir.file("proof")}, fit_proof);
    EXPECT_LT(2 * shared, alone);
    EXPECT_GT(fit_shared, fit_proof);
}

// Too little memory wherever it runs out (reading, loading, a thread's search): the designed
// out-of-memory answer, never a crash.
TEST(PortfolioProgram, TinyMemoryLimitAnswersUnknown)
{
    if (kSanitized) GTEST_SKIP() << "the sanitizers need more address space than the limit allows";
    TempDir dir;
    Rng rng(11);
    writeFile(dir.file("big.cnf"), toDimacs(randomKSat(rng, 200000, 1000000, 3)));
    for (int mb : {0, 10, 30, 50}) {
        SCOPED_TRACE(mb);
        RunResult r = runProgram({BRIVANE_EXE, "-threads=8", "-mem-lim=" + std::to_string(mb), dir.file("big.cnf"), dir.file("res")});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(endsWith(r.out, kRule + "s UNKNOWN\n")) << r.out;
        std::string res;
        try {
            res = readFile(dir.file("res"));
        } catch (std::runtime_error&) {
        }
        EXPECT_EQ(res, "");
    }
}
