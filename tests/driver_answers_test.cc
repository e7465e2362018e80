// Every bundled formula gives its known answer through the program, and every satisfiable
// answer's result file holds a model that satisfies the formula as written.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

// Under the sanitizers the solver runs several times slower; there the few hardest formulas
// stop at this CPU limit and count as skipped (the optimised test build decides them all).
const int kSanitizedCpuLimit = 60;

struct Formula {
    std::string file;
    bool sat;
};

void PrintTo(const Formula& f, std::ostream* os) { *os << f.file << (f.sat ? " SAT" : " UNSAT"); }

std::vector<Formula> knownAnswers()
{
    std::vector<Formula> all;
    std::ifstream f(std::string(TEST_DATA_DIR) + "/cnf/answers.txt");
    std::string name, answer;
    while (f >> name >> answer) all.push_back({name, answer == "SAT"});
    return all;
}

// The clauses of a DIMACS text: comment and header lines skipped, clauses end at 0.
std::vector<std::vector<int>> readClauses(const std::string& text)
{
    std::vector<std::vector<int>> clauses;
    std::vector<int> current;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == 'c' || line[start] == 'p' || line[start] == '%') continue;
        std::istringstream nums(line);
        long v;
        while (nums >> v) {
            if (v == 0) {
                clauses.push_back(current);
                current.clear();
            } else
                current.push_back((int)v);
        }
    }
    return clauses;
}

class KnownAnswer : public ::testing::TestWithParam<Formula> {};

}  // namespace

TEST(KnownAnswers, TableIsComplete)
{
    std::vector<Formula> all = knownAnswers();
    ASSERT_GE(all.size(), 70u);
    for (const Formula& f : all) EXPECT_NO_THROW(readFile(std::string(TEST_DATA_DIR) + "/cnf/" + f.file)) << f.file;
}

TEST_P(KnownAnswer, SolvesAndTheModelHolds)
{
    const Formula& f = GetParam();
    const std::string path = std::string(TEST_DATA_DIR) + "/cnf/" + f.file;
    TempDir dir;
    std::vector<std::string> args = {BRIVANE_EXE, path, dir.file("res")};
    if (kSanitized) args.insert(args.begin() + 1, "-cpu-lim=" + std::to_string(kSanitizedCpuLimit));
    // The real-time limit only guards against a hang: the hardest formula takes minutes of
    // CPU time, and several times that in real time on a machine loaded with other work.
    RunResult r = runProgram(args, "", "", 3000);
    ASSERT_FALSE(r.timed_out);
    std::string result = readFile(dir.file("res"));
    if (kSanitized && r.status == 0 && result == "INDET\n")
        GTEST_SKIP() << f.file << ": not decided within " << kSanitizedCpuLimit << " CPU seconds under the sanitizers";

    if (!f.sat) {
        EXPECT_EQ(r.status, 20) << r.out << r.err;
        EXPECT_EQ(result, "UNSAT\n");
        EXPECT_NE(r.out.find("\ns {UNSATISFIABLE}\n"), std::string::npos) << r.out;
        return;
    }

    EXPECT_EQ(r.status, 10) << r.out << r.err;
    EXPECT_NE(r.out.find("\ns {SATISFIABLE}\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("is not satisfied"), std::string::npos) << r.out;
    ASSERT_EQ(result.substr(0, 4), "SAT\n");
    ASSERT_GE(result.size(), 7u);
    ASSERT_EQ(result.substr(result.size() - 3), " 0\n");

    std::vector<int> value;  // by DIMACS number: 1 true, -1 false, 0 absent
    std::istringstream model(result.substr(4));
    long lit;
    while (model >> lit && lit != 0) {
        size_t v = (size_t)std::labs(lit);
        if (value.size() <= v) value.resize(v + 1, 0);
        ASSERT_EQ(value[v], 0) << "variable " << v << " appears twice";
        value[v] = lit > 0 ? 1 : -1;
    }
    EXPECT_EQ(lit, 0);
    EXPECT_FALSE(model >> lit) << "text after the terminating 0";

    std::vector<std::vector<int>> clauses = readClauses(readFile(path));
    for (size_t i = 0; i < clauses.size(); i++) {
        bool sat = false;
        for (int l : clauses[i]) {
            size_t v = (size_t)std::abs(l);
            if (v < value.size() && value[v] == (l > 0 ? 1 : -1)) sat = true;
        }
        EXPECT_TRUE(sat) << f.file << ": clause " << i + 1 << " is not satisfied by the result file";
    }
}

INSTANTIATE_TEST_SUITE_P(Bundled, KnownAnswer, ::testing::ValuesIn(knownAnswers()),
                         [](const ::testing::TestParamInfo<Formula>& info) {
                             std::string name;
                             for (char c : info.param.file.substr(0, info.param.file.size() - 4))
                                 name += std::isalnum((unsigned char)c) ? c : '_';
                             return name;
                         });
