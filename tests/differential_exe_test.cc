// The program against an independent decider: small random formulas are written to files and
// solved by the executable (with a result file, under several option settings); the answer
// line, the exit status and the result file must match the brute-force answer, and every
// model in a result file must satisfy the formula as generated.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/brute_force.h"
#include "support/process.h"
#include "support/random_cnf.h"

using namespace testcnf;

namespace {

// Option sets the runs are spread over.
const std::vector<std::vector<std::string>> kOptionSets = {
    {},
    {"-verb=0"},
    {"-chrono=0", "-confl-to-chrono=-1"},
    {"-ccmin-mode=0", "-phase-saving=0", "-verb=2"},
    {"-ccmin-mode=1", "-rnd-init", "-rnd-seed=7", "-gc-frac=0.01"},
};

bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string joined(const std::vector<std::string>& args)
{
    std::string s;
    for (const std::string& a : args) s += (s.empty() ? "" : " ") + a;
    return s;
}

}  // namespace

TEST(DifferentialExe, SmallRandomFormulasAgreeWithBruteForce)
{
    const int count = 400;
    int sat = 0;
    TempDir dir;
    for (int i = 0; i < count; i++) {
        const uint64_t seed = 0xe7e00000 + (uint64_t)i;
        Rng rng(seed);
        Cnf f = randomSmallCnf(rng);
        f.vars = maxVarUsed(f);  // header and clauses agree, so the reader warns of nothing

        const bool expected = bruteForceSatisfiable(f);
        sat += expected;

        const std::string cnf = dir.file("f" + std::to_string(i) + ".cnf");
        const std::string res = dir.file("f" + std::to_string(i) + ".res");
        writeFile(cnf, toDimacs(f));
        const std::vector<std::string>& opts = kOptionSets[i % kOptionSets.size()];
        std::vector<std::string> args = {BRIVANE_EXE};
        args.insert(args.end(), opts.begin(), opts.end());
        args.push_back(cnf);
        args.push_back(res);

        RunResult r = runProgram(args);
        const std::string what = "formula " + std::to_string(i) + " (seed " + std::to_string(seed) + ", options \"" +
                                 joined(opts) + "\"):\n" + toDimacs(f) + "stdout:\n" + r.out + "stderr:\n" + r.err;
        ASSERT_FALSE(r.timed_out) << what;
        EXPECT_EQ(r.err, "") << what;
        const std::string result = readFile(res);

        if (!expected) {
            ASSERT_EQ(r.status, 20) << what;
            EXPECT_TRUE(endsWith(r.out, "\ns {UNSATISFIABLE}\n")) << what;
            EXPECT_EQ(result, "UNSAT\n") << what;
            continue;
        }

        ASSERT_EQ(r.status, 10) << what;
        EXPECT_TRUE(endsWith(r.out, "\ns {SATISFIABLE}\n")) << what;
        if (opts != std::vector<std::string>{"-verb=0"}) {
            EXPECT_NE(r.out.find("\nc solution checked against the original DIMACS file\n"), std::string::npos) << what;
            EXPECT_EQ(r.out.find("is not satisfied"), std::string::npos) << what;
        }

        ASSERT_EQ(result.substr(0, 4), "SAT\n") << what;
        std::vector<Value> model;
        std::string error;
        ASSERT_TRUE(parseModelLine(result.substr(4), &model, &error)) << error << "; " << what << "result:\n" << result;
        // Every variable the formula mentions has a value: all are decision variables.
        ASSERT_EQ((int)model.size(), f.vars) << what << "result:\n" << result;
        for (int v = 0; v < f.vars; v++) ASSERT_NE(model[v], Value::Undef) << "variable " << v + 1 << "; " << what;
        int failed = -1;
        EXPECT_TRUE(satisfiesAll(f, model, &failed)) << "clause " << failed + 1 << " is not satisfied; " << what;
    }
    std::printf("cross-checked %d small formulas through the program: %d satisfiable, %d unsatisfiable\n", count, sat,
                count - sat);
    EXPECT_GT(sat, count / 4);
    EXPECT_GT(count - sat, count / 4);
}
