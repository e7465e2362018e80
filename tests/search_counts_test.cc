// The search is fixed step for step: on every bundled formula and option setting of
// data/counts.txt the program prints exactly the answer and the counts (restarts, conflicts,
// decisions, propagations, conflict literals) that the reference search printed. The table was
// written once by make_counts.py and is never edited to follow the code.
//
// The rows of the longest runs are left out by default (BRIVANE_ALL_COUNTS=1 runs them all),
// and more of them under the sanitizers, where the solver is several times slower.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

const char* const kCountNames[] = {"restarts", "conflicts", "decisions", "propagations", "conflict literals"};

struct Row {
    std::string file;
    std::vector<std::string> options;
    std::string answer;
    std::vector<unsigned long long> counts;  // in the order of kCountNames
};

void PrintTo(const Row& r, std::ostream* os)
{
    *os << r.file;
    for (const std::string& o : r.options) *os << ' ' << o;
}

std::vector<Row> readTable()
{
    std::vector<Row> rows;
    std::ifstream in(std::string(TEST_DATA_DIR) + "/counts.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Row r;
        std::string opts;
        fields >> r.file >> opts >> r.answer;
        if (opts != "-") {
            std::istringstream o(opts);
            std::string one;
            while (std::getline(o, one, ',')) r.options.push_back(one);
        }
        unsigned long long c;
        while (fields >> c) r.counts.push_back(c);
        rows.push_back(r);
    }
    return rows;
}

// Propagations stand for the run time: about 2-3 million per second in the optimised build,
// so the default keeps every row of up to about five seconds.
unsigned long long propagationBound()
{
    const char* all = std::getenv("BRIVANE_ALL_COUNTS");
    if (all && std::string(all) == "1") return ~0ull;
    return kSanitized ? 400000 : 12000000;
}

std::vector<Row> rowsToRun()
{
    std::vector<Row> run;
    for (const Row& r : readTable())
        if (r.counts.size() == 5 && r.counts[3] <= propagationBound()) run.push_back(r);
    return run;
}

// The value printed on the line "c <name> : ..." (the number may sit in braces), or -1.
long long printedCount(const std::string& out, const std::string& name)
{
    std::regex re("(^|\n)c " + name + " *: \\{? *([0-9]+)");
    std::smatch m;
    if (!std::regex_search(out, m, re)) return -1;
    return std::stoll(m[2]);
}

class SearchCounts : public ::testing::TestWithParam<Row> {};

}  // namespace

TEST(SearchCountsTable, CoversTheSettingsAndFormulas)
{
    std::vector<Row> rows = readTable();
    ASSERT_GE(rows.size(), 600u);
    std::vector<std::string> settings;
    for (const Row& r : rows) {
        ASSERT_EQ(r.counts.size(), 5u) << r.file;
        ASSERT_TRUE(r.answer == "SAT" || r.answer == "UNSAT") << r.file;
        std::string key;
        for (const std::string& o : r.options) key += o + ",";
        if (std::find(settings.begin(), settings.end(), key) == settings.end()) settings.push_back(key);
    }
    EXPECT_GE(settings.size(), 11u);
}

TEST_P(SearchCounts, SameAnswerAndCountsAsTheReference)
{
    const Row& r = GetParam();
    std::vector<std::string> args = {BRIVANE_EXE};
    args.insert(args.end(), r.options.begin(), r.options.end());
    args.push_back(std::string(TEST_DATA_DIR) + "/cnf/" + r.file);
    RunResult res = runProgram(args, "", "", 600);
    ASSERT_FALSE(res.timed_out);
    EXPECT_EQ(res.status, r.answer == "SAT" ? 10 : 20);
    EXPECT_NE(res.out.find(r.answer == "SAT" ? "s {SATISFIABLE}" : "s {UNSATISFIABLE}"), std::string::npos)
        << res.out;
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(printedCount(res.out, kCountNames[i]), (long long)r.counts[i]) << kCountNames[i];
}

INSTANTIATE_TEST_SUITE_P(Table, SearchCounts, ::testing::ValuesIn(rowsToRun()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             std::string name = std::to_string(info.index) + "_" + info.param.file;
                             for (const std::string& o : info.param.options) name += "_" + o;
                             for (char& c : name)
                                 if (!isalnum((unsigned char)c)) c = '_';
                             return name;
                         });
