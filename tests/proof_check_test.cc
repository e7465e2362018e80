// The checker that runs beside the search (-check-proof): its verdicts on hand-made steps, the
// program's runs with it (alone, with threads, with the extended engine), steps spoiled on
// purpose in the test build, and the library's option in an incremental session.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ProofChecker.h"
#include "core/brivane.h"
#include "support/process.h"
#include "support/proof_runs.h"

using Ostrel::ProofChecker;

namespace {

struct Step {
    char kind;  // 'i' input, 'a' derived, 'd' deletion
    uint64_t id;
    std::vector<int> lits;
    std::vector<int64_t> hints;  // negative: a RAT witness group's clause
};

struct CheckerCase {
    const char* what;
    std::vector<Step> steps;
    bool accepted;
    const char* reason;  // part of the refusal's reason
};

ProofChecker& feed(ProofChecker& c, const std::vector<Step>& steps)
{
    for (const Step& s : steps) {
        if (s.kind == 'i') c.input(s.id, s.lits.data(), (int)s.lits.size());
        if (s.kind == 'd') c.remove(s.id);
        if (s.kind != 'a') continue;
        std::vector<uint64_t> h;
        for (int64_t x : s.hints) h.push_back(x < 0 ? (uint64_t)-x | ProofChecker::kNegative : (uint64_t)x);
        c.add(s.id, s.lits.data(), (int)s.lits.size(), h.data(), (int)h.size());
    }
    return c;
}

// (1 2) (1 -2) (-1 2) (-1 -2): units 1 and then the empty clause.
const std::vector<Step> kSquare = {{'i', 1, {1, 2}, {}}, {'i', 2, {1, -2}, {}}, {'i', 3, {-1, 2}, {}}, {'i', 4, {-1, -2}, {}}};

std::vector<Step> square(std::vector<Step> more)
{
    std::vector<Step> s = kSquare;
    s.insert(s.end(), more.begin(), more.end());
    return s;
}

const CheckerCase kCases[] = {
    {"refutation", square({{'a', 10, {1}, {1, 2}}, {'a', 11, {}, {10, 3, 4}}}), true, ""},
    {"hints in the other order", square({{'a', 10, {1}, {2, 1}}}), true, ""},
    {"missing hint", square({{'a', 10, {1}, {1}}}), false, "without a conflict"},
    {"hint of no clause", square({{'a', 10, {1}, {1, 9}}}), false, "names no clause"},
    {"non-unit hint", square({{'a', 10, {}, {1, 2}}}), false, "not unit"},
    {"satisfied hint", square({{'a', 10, {1, 2}, {2, 1}}}), false, "satisfied"},
    {"deleted clause as hint", square({{'d', 2, {}, {}}, {'a', 10, {1}, {1, 2}}}), false, "names no clause"},
    {"deletion of nothing", square({{'d', 7, {}, {}}}), false, "not there"},
    {"id used twice", square({{'a', 3, {1}, {1, 2}}}), false, "same id"},
    // x3 = x1 xor x2 defined on a fresh variable: the first two clauses have no resolution
    // partner, the last two resolve only to tautologies with them.
    {"definition of a fresh variable",
     square({{'a', 10, {-3, 1, 2}, {}}, {'a', 11, {-3, -1, -2}, {}}, {'a', 12, {3, -1, 2}, {-10, -11}}, {'a', 13, {3, 1, -2}, {-10, -11}}}),
     true, ""},
    {"RAT step without a witness", square({{'a', 10, {-3, 1}, {}}, {'a', 11, {3, 2}, {-1}}}), false, "no witness"},
    {"RAT witness that leaves no conflict", square({{'a', 10, {-3, 1}, {}}, {'a', 11, {3, 2}, {-10}}}), false, "leaves no conflict"},
};

TEST(ProofChecker, VerdictsOnHandMadeSteps)
{
    for (const CheckerCase& k : kCases) {
        ProofChecker c;
        const bool ok = feed(c, k.steps).finish();
        EXPECT_EQ(ok, k.accepted) << k.what << ": " << c.reason();
        if (!k.accepted) {
            EXPECT_NE(c.reason().find(k.reason), std::string::npos) << k.what << ": " << c.reason();
        }
    }
}

TEST(ProofChecker, EmptyClauseIsReportedOnlyWhenAccepted)
{
    ProofChecker good;
    ASSERT_TRUE(feed(good, square({{'a', 10, {1}, {1, 2}}, {'a', 11, {}, {10, 3, 4}}})).finish());
    EXPECT_TRUE(good.refuted());
    ProofChecker partial;
    ASSERT_TRUE(feed(partial, square({{'a', 10, {1}, {1, 2}}})).finish());
    EXPECT_FALSE(partial.refuted());
    ProofChecker bad;
    EXPECT_FALSE(feed(bad, square({{'a', 10, {1}, {1, 2}}, {'a', 11, {}, {10, 3}}})).finish());
    EXPECT_FALSE(bad.refuted());
    EXPECT_EQ(bad.failedStep(), 2u);
    EXPECT_EQ(bad.failedId(), 11u);
}

// More steps than the queue holds at once: the writer waits for the checker, and nothing is lost.
TEST(ProofChecker, LongStreamThroughTheBoundedQueue)
{
    ProofChecker c;
    const int n = 400000;
    std::vector<int> lits;
    // Inputs (i, i+1) for a chain and (-n) at the end: units n, n-1, ... derived backwards.
    for (int i = 1; i < n; i++) {
        const int clause[2] = {-i, i + 1};
        c.input((uint64_t)i, clause, 2);
    }
    const int first = 1, last = -n;
    c.input((uint64_t)n, &first, 1);
    c.input((uint64_t)n + 1, &last, 1);
    // Unit i+1 from unit i and the chain clause i.
    uint64_t unit = n;
    for (int i = 1; i < n; i++) {
        const int u = i + 1;
        const uint64_t h[2] = {unit, (uint64_t)i};
        c.add((uint64_t)(n + 1 + i), &u, 1, h, 2);
        unit = (uint64_t)(n + 1 + i);
    }
    const uint64_t h[2] = {unit, (uint64_t)n + 1};
    c.add((uint64_t)(3 * n), nullptr, 0, h, 2);
    ASSERT_TRUE(c.finish()) << c.reason();
    EXPECT_TRUE(c.refuted());
}

std::string cnf(const std::string& name) { return std::string(TEST_DATA_DIR) + "/cnf/" + name; }

// The line before the answer, and the answer.
void expectCheckedAnswer(const RunResult& r, const std::string& what)
{
    const size_t at = r.out.find("c proof checked\ns {UNSATISFIABLE}\n");
    EXPECT_NE(at, std::string::npos) << what << "\n" << r.out;
    EXPECT_EQ(r.status, 20) << what;
}

TEST(ProofCheckProgram, UnsatisfiableAnswersAreCheckedFirst)
{
    TempDir dir;
    const std::vector<std::vector<std::string>> settings = {
        {}, {"-threads=3"}, {"-extended"}, {"-preprocess", "-inprocess"}, {"-proof=" + dir.file("p.lrat"), "-lrat"}};
    std::vector<std::string> names;
    for (const std::string& name : prooftest::bundledUnsat())
        if (!prooftest::longSearch(name)) names.push_back(name);
    ASSERT_GE(names.size(), 10u);
    for (const std::vector<std::string>& setting : settings)
        for (const std::string& name : names) {
            std::vector<std::string> args = {BRIVANE_EXE, "-check-proof"};
            args.insert(args.end(), setting.begin(), setting.end());
            args.push_back(cnf(name));
            expectCheckedAnswer(runProgram(args), name + " " + (setting.empty() ? "" : setting[0]));
        }
}

TEST(ProofCheckProgram, ModelsAndRefutationByUnitsAndBadForms)
{
    const RunResult sat = runProgram({BRIVANE_EXE, "-check-proof", cnf("prime121.cnf")});
    EXPECT_EQ(sat.status, 10);
    EXPECT_EQ(sat.out.find("proof checked"), std::string::npos) << sat.out;
    // Refuted while reading: the empty clause comes from the units.
    expectCheckedAnswer(runProgram({BRIVANE_EXE, "-check-proof"}, "p cnf 2 3\n1 0\n-1 2 0\n-2 0\n"), "units");
    // A DRAT file holds no hints to check.
    const RunResult drat = runProgram({BRIVANE_EXE, "-check-proof", "-proof=/dev/null", cnf("ph4.cnf")});
    EXPECT_EQ(drat.status, 1);
    EXPECT_NE(drat.out.find("c ERROR! -check-proof checks LRAT proofs"), std::string::npos) << drat.out;
}

#ifndef NDEBUG
// BRIVANE_PROOF_FAULT=k spoils the k-th derived step in the test build: the run ends with the
// step named and no answer.
TEST(ProofCheckProgram, SpoiledStepIsRefused)
{
    for (const char* threads : {"-threads=1", "-threads=2"})
        for (int k : {1, 7, 40}) {
            const RunResult r = runProgram({"/usr/bin/env", "BRIVANE_PROOF_FAULT=" + std::to_string(k), BRIVANE_EXE,
                                            "-check-proof", threads, cnf("ph6.cnf")});
            EXPECT_EQ(r.status, 1) << k << " " << threads << "\n" << r.out;
            EXPECT_NE(r.out.find("c ERROR! Proof check failed at step " + std::to_string(k) + " "), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find("s {"), std::string::npos) << r.out;
        }
}
#endif

// The library's option: an incremental session whose last solve refutes the formula.
TEST(ProofCheckLibrary, IncrementalSessionEndsWithACheckedRefutation)
{
    void* s = ipasir_init();
    ASSERT_EQ(brivane_set_option(s, "check-proof", 1), 1);
    double v = 0;
    ASSERT_EQ(brivane_get_option(s, "check-proof", &v), 1);
    EXPECT_EQ(v, 1);
    // Pigeons 1..5 in holes 1..4, variable 4*(p-1)+h; added pigeon by pigeon.
    auto var = [](int p, int h) { return 4 * (p - 1) + h; };
    for (int p = 1; p <= 5; p++) {
        for (int h = 1; h <= 4; h++) ipasir_add(s, var(p, h));
        ipasir_add(s, 0);
        for (int q = 1; q < p; q++)
            for (int h = 1; h <= 4; h++) ipasir_add(s, -var(p, h)), ipasir_add(s, -var(q, h)), ipasir_add(s, 0);
        if (p < 5) {
            ipasir_assume(s, var(p, 1));
            EXPECT_EQ(ipasir_solve(s), 10) << p;
            EXPECT_EQ(ipasir_solve(s), 10) << p;
        }
    }
    EXPECT_EQ(ipasir_solve(s), 20);
    EXPECT_EQ(ipasir_solve(s), 20);
    // Once used, the option is fixed.
    EXPECT_EQ(brivane_set_option(s, "check-proof", 0), 0);
    ipasir_release(s);
}

}  // namespace
