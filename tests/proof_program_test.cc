// Proofs written by the program: every bundled unsatisfiable formula in all four forms, checked
// by the independent checker of tests/support; gzip-compressed proofs hold the same bytes; the
// printed counts equal those of the run without a proof; the help block; the errors of the
// proof file; an interrupted run. (The formula with a long search: proof_long_test.cc.)
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "support/process.h"
#include "support/proof_check.h"
#include "support/proof_runs.h"
#include "support/random_cnf.h"

using prooftest::bundledUnsat;
using prooftest::checkBundled;
using prooftest::checkDrat;
using prooftest::checkLrat;
using prooftest::longSearch;
using prooftest::Verdict;

TEST(ProofProgram, BundledUnsatisfiableFormulasInEveryForm)
{
    TempDir dir;
    const std::vector<std::string> names = bundledUnsat();
    ASSERT_GE(names.size(), 10u);
    for (const std::string& name : names)
        if (!longSearch(name)) checkBundled(name, dir);
}

// Without -proof the output is that of the program as it was: the help shows the new block,
// whose lines follow all others.
TEST(ProofProgram, HelpShowsTheProofBlockLast)
{
    const RunResult r = runProgram({BRIVANE_EXE, "--help"});
    const size_t block = r.err.find("PROOF OPTIONS:");
    ASSERT_NE(block, std::string::npos) << r.err;
    EXPECT_LT(r.err.find("MAIN OPTIONS:"), block);
    EXPECT_LT(block, r.err.find("HELP OPTIONS:"));
    EXPECT_NE(r.err.find("  -proof        = <string> (default: none)\n"), std::string::npos);
    EXPECT_NE(r.err.find("  -lrat, -no-lrat"), std::string::npos);
    EXPECT_NE(r.err.find("  -proof-text, -no-proof-text"), std::string::npos);
}

TEST(ProofProgram, UnopenableProofFileEndsTheRunBeforeReading)
{
    TempDir dir;
    const std::string bad = dir.file("missing/dir/proof");
    // Standard input stays empty: a program that read it first would report an empty formula.
    const RunResult r = runProgram({BRIVANE_EXE, "-proof=" + bad}, "p cnf 1 2\n1 0\n-1 0\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "c This is Brivane.\nc ERROR! Could not open proof file: " + bad + "\n");
}

// A short proof fails when it is closed, a long one (over the buffer's size) during the search.
TEST(ProofProgram, FailedWriteEndsTheRunWithAnError)
{
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "needs /dev/full";
    for (const char* name : {"ph5.cnf", "prime4294967297.cnf"}) {
        const std::string path = std::string(TEST_DATA_DIR) + "/cnf/" + name;
        for (const char* form : {"-no-lrat", "-lrat"}) {
            const RunResult r = runProgram({BRIVANE_EXE, "-proof=/dev/full", form, path});
            EXPECT_EQ(r.status, 1) << name << " " << form << "\n" << r.out;
            const std::string error = "c ERROR! Could not write proof file: /dev/full\n";
            ASSERT_GE(r.out.size(), error.size()) << r.out;
            EXPECT_EQ(r.out.substr(r.out.size() - error.size()), error) << r.out;
            EXPECT_EQ(r.out.find("s {UNSATISFIABLE}"), std::string::npos) << r.out;
        }
    }
}

// An interrupted run leaves the steps derived so far, all valid, without the empty clause.
TEST(ProofProgram, InterruptedRunLeavesAWellFormedProof)
{
    TempDir dir;
    // Random 3-SAT at the threshold: far beyond one second of search.
    testcnf::Rng rng(5);
    writeFile(dir.file("hard.cnf"), testcnf::toDimacs(testcnf::randomKSat(rng, 700, 2982, 3)));
    for (bool lrat : {true, false}) {
        std::vector<std::string> args = {BRIVANE_EXE, "-cpu-lim=1", "-proof=" + dir.file("p")};
        if (lrat) args.push_back("-lrat");
        args.push_back(dir.file("hard.cnf"));
        const RunResult r = runProgram(args);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("s UNKNOWN"), std::string::npos);
        const std::string cnf = readFile(dir.file("hard.cnf"));
        const std::string proof = readFile(dir.file("p"));
        EXPECT_GT(proof.size(), 1000u);
        if (!lrat && kSanitized) continue;  // forward checking of a long DRAT proof is slow there
        const Verdict v = lrat ? checkLrat(cnf, proof, true) : checkDrat(cnf, proof, true);
        EXPECT_TRUE(v.valid) << v.error;
        EXPECT_FALSE(v.refutes);
    }
}

namespace {

// A Tseitin formula on a w x h grid: a variable per edge; at each vertex the sum of its edges'
// variables is its charge, and the charges sum to 1 (unsatisfiable) or 0.
std::string tseitinGrid(int w, int h, bool odd)
{
    std::vector<std::vector<int> > incident((size_t)(w * h));
    int edges = 0;
    for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++) {
            if (c + 1 < w) ++edges, incident[(size_t)(r * w + c)].push_back(edges), incident[(size_t)(r * w + c + 1)].push_back(edges);
            if (r + 1 < h) ++edges, incident[(size_t)(r * w + c)].push_back(edges), incident[(size_t)((r + 1) * w + c)].push_back(edges);
        }
    std::vector<int> charge(incident.size());
    int total = 0;
    for (size_t v = 0; v < charge.size(); v++) total += charge[v] = (v * 7 % 3) == 0;
    if (total % 2 != (odd ? 1 : 0)) charge[0] ^= 1;
    std::string body;
    int clauses = 0;
    for (size_t v = 0; v < incident.size(); v++) {
        const std::vector<int>& es = incident[v];
        for (unsigned bits = 0; bits < (1u << es.size()); bits++) {
            if ((int)(__builtin_popcount(bits) & 1) == charge[v]) continue;
            for (size_t i = 0; i < es.size(); i++) body += std::to_string((bits >> i) & 1 ? -es[i] : es[i]) + " ";
            body += "0\n";
            clauses++;
        }
    }
    return "p cnf " + std::to_string(edges) + " " + std::to_string(clauses) + "\n" + body;
}

}  // namespace

// -extended keeps the XOR step under a proof: a Tseitin grid is refuted before any conflict,
// with a proof that checks in every form, also from two threads, and under -check-proof; with
// an even charge the formula is satisfiable and the proof of what was derived still checks.
TEST(ProofProgram, ExtendedRefutesTseitinGridsWithAProof)
{
    TempDir dir;
    for (bool odd : {true, false}) {
        const std::string cnf = tseitinGrid(12, 10, odd);
        const std::string path = dir.file(odd ? "grid-odd.cnf" : "grid-even.cnf");
        writeFile(path, cnf);
        for (const prooftest::Form& form : prooftest::kForms)
            for (const char* threads : {"-threads=1", "-threads=2"}) {
                const std::string proof = dir.file("grid.proof");
                std::vector<std::string> args = {BRIVANE_EXE, "-extended", threads, "-proof=" + proof, path};
                if (form.lrat) args.push_back("-lrat");
                if (!form.binary) args.push_back("-proof-text");
                const RunResult r = runProgram(args);
                const std::string what = std::string(form.name) + " " + threads + (odd ? " odd" : " even");
                EXPECT_EQ(r.status, odd ? 20 : 10) << what << "\n" << r.out;
                if (odd && std::string(threads) == "-threads=1") {
                    EXPECT_NE(r.out.find("c conflicts             : {0 "), std::string::npos) << what << "\n" << r.out;
                }
                const Verdict v = prooftest::check(cnf, readFile(proof), form);
                EXPECT_TRUE(v.valid && v.refutes == odd) << what << ": " << v.error;
            }
        // The built-in checker takes the same steps (RAT definitions included).
        const RunResult r = runProgram({BRIVANE_EXE, "-extended", "-check-proof", path});
        EXPECT_EQ(r.status, odd ? 20 : 10) << r.out;
        if (odd) {
            EXPECT_NE(r.out.find("c proof checked\ns {UNSATISFIABLE}"), std::string::npos) << r.out;
        }
    }
}
