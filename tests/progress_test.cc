// -progress: rows in the search table at 1000, 2000, 4000, ... conflicts (and by the clock, which
// these tests do not count on), a summary after the frame, one row series for a portfolio, the
// library's option; without it the transcript is the designed one.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/Solver.h"
#include "support/process.h"
#include "support/random_cnf.h"
#include "support/solver_builder.h"

namespace {

using namespace Ostrel;
using solver_builder::loadCnf;

const std::string kRowHeader = "c | Conflicts |";

bool isRow(const std::string& line)
{
    return line.size() == 81 && line.rfind("c | ", 0) == 0 && line.find('%') != std::string::npos;
}

// The conflict counts of the rows, in order.
std::vector<unsigned long long> rowConflicts(const std::string& text)
{
    std::vector<unsigned long long> r;
    for (const std::string& line : splitLines(text))
        if (isRow(line)) r.push_back(std::stoull(line.substr(4, 9)));
    return r;
}

bool contains(const std::vector<unsigned long long>& v, unsigned long long x)
{
    for (unsigned long long y : v)
        if (y == x) return true;
    return false;
}

// The transcript without what depends on the clock: rates, times and the clock's rows.
std::string withoutTimes(const std::string& out)
{
    std::string r;
    for (const std::string& line : splitLines(out)) {
        if (line.find("/sec") != std::string::npos || line.find("time") != std::string::npos) continue;
        r += line + "\n";
    }
    return r;
}

std::string readAll(FILE* f)
{
    std::string r;
    rewind(f);
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) r.append(buf, n);
    return r;
}

// A conflict budget: the rows of the series up to it, each at its exact count, none after it,
// in the frame's width, and the summary after them. The search itself is unchanged.
TEST(Progress, LibraryRowsAtTheSeriesUpToTheBudget)
{
    const testcnf::Cnf f = testcnf::pigeonhole(11, 10);
    Solver with, without;
    loadCnf(with, f);
    loadCnf(without, f);
    ASSERT_TRUE(with.setOption("progress", 1));
    double v = 0;
    ASSERT_TRUE(with.getOption("progress", v));
    EXPECT_EQ(v, 1);
    EXPECT_EQ(with.progress_state.out, stderr);  // the library's default
    FILE* out = tmpfile();
    ASSERT_NE(out, nullptr);
    with.progress_state.out = out;
    with.setConflictBudget(10000), without.setConflictBudget(10000);
    vec<Lit> none;
    EXPECT_EQ(with.solveLimited(none), l_Undef);
    EXPECT_EQ(without.solveLimited(none), l_Undef);
    const std::string text = readAll(out);
    fclose(out);

    std::vector<unsigned long long> rows = rowConflicts(text);
    for (unsigned long long at : {1000ull, 2000ull, 4000ull, 8000ull}) EXPECT_TRUE(contains(rows, at)) << at << "\n" << text;
    EXPECT_FALSE(contains(rows, 16000ull));
    for (size_t i = 0; i < rows.size(); i++) {
        EXPECT_LE(rows[i], 10000u);
        if (i > 0) {
            EXPECT_LT(rows[i - 1], rows[i]);
        }
    }
    // Outside the program's frame the rows have a header of their own.
    EXPECT_EQ(text.rfind(kRowHeader, 0), 0u) << text;
    EXPECT_NE(text.find("c progress: restarts "), std::string::npos) << text;
    EXPECT_NE(text.find("c progress: memory "), std::string::npos) << text;
    EXPECT_EQ(text.find("conflicts in"), std::string::npos) << "a solver on its own shares nothing\n" << text;

    EXPECT_EQ(with.conflicts, without.conflicts);
    EXPECT_EQ(with.decisions, without.decisions);
    EXPECT_EQ(with.propagations, without.propagations);
    EXPECT_EQ(with.starts, without.starts);

    // Turned off again: no row in the next solve.
    FILE* again = tmpfile();
    with.progress_state.out = again;
    ASSERT_TRUE(with.setOption("progress", 0));
    with.setConflictBudget(2000);
    with.solveLimited(none);
    EXPECT_EQ(readAll(again), "");
    fclose(again);
}

// The program: rows inside the designed frame, the summary after it; the same run without the
// option prints the designed transcript, which is the other with the progress lines taken out.
TEST(Progress, ProgramRowsInsideTheFrame)
{
    const std::string path = std::string(TEST_DATA_DIR) + "/cnf/add128.cnf";  // 4470 conflicts
    const RunResult on = runBrivane({"-progress", path});
    const RunResult off = runBrivane({path});
    ASSERT_EQ(on.status, 20) << on.out;
    ASSERT_EQ(off.status, 20) << off.out;

    std::vector<unsigned long long> rows = rowConflicts(on.out);
    for (unsigned long long at : {1000ull, 2000ull, 4000ull}) EXPECT_TRUE(contains(rows, at)) << at << "\n" << on.out;
    EXPECT_TRUE(rowConflicts(off.out).empty()) << off.out;
    EXPECT_EQ(off.out.find("progress"), std::string::npos) << off.out;

    // Every row lies between the frame's header and its closing rule.
    const std::vector<std::string> lines = splitLines(on.out);
    int header = -1, rule = -1;
    for (int i = 0; i < (int)lines.size(); i++) {
        if (lines[i].rfind(kRowHeader, 0) == 0) header = i;
        if (header >= 0 && i > header + 2 && lines[i].rfind("c ====", 0) == 0 && rule < 0) rule = i;
    }
    ASSERT_GE(header, 0) << on.out;
    ASSERT_GT(rule, header) << on.out;
    for (int i = 0; i < (int)lines.size(); i++)
        if (isRow(lines[i])) {
            EXPECT_TRUE(i > header + 2 && i < rule) << i << "\n" << on.out;
        }
    ASSERT_LT(rule + 1, (int)lines.size());
    EXPECT_EQ(lines[rule + 1].rfind("c progress: ", 0), 0u) << on.out;

    std::string stripped;
    for (const std::string& line : lines)
        if (!isRow(line) && line.rfind("c progress: ", 0) != 0) stripped += line + "\n";
    EXPECT_EQ(withoutTimes(stripped), withoutTimes(off.out));
    EXPECT_EQ(on.err, off.err);

    // At -verb=0 there is no frame and no row.
    const RunResult quiet = runBrivane({"-progress", "-verb=0", path});
    EXPECT_EQ(quiet.out, runBrivane({"-verb=0", path}).out);
}

// A portfolio prints one series of rows for all its threads (solver 0's, with the conflicts
// of all threads), and the sharing in the summary. Stopped by CPU time on a formula no thread
// answers in time.
TEST(Progress, PortfolioOneSeriesForAllThreads)
{
    TempDir dir;
    const std::string path = dir.file("php.cnf");
    writeFile(path, testcnf::toDimacs(testcnf::pigeonhole(13, 12)));
    const RunResult r = runBrivane({"-progress", "-threads=3", "-cpu-lim=6", path});
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<unsigned long long> rows = rowConflicts(r.out);
    ASSERT_FALSE(rows.empty()) << r.out;
    for (size_t i = 1; i < rows.size(); i++) EXPECT_LT(rows[i - 1], rows[i]) << r.out;
    // The first row comes at solver 0's 1000th conflict: all threads together have at least as many.
    EXPECT_GE(rows[0], 1000u) << r.out;
    EXPECT_NE(r.out.find(" threads; clauses exported "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("c progress: restarts "), std::string::npos) << r.out;
}

}  // namespace
