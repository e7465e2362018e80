// Proofs written by the program: every bundled unsatisfiable formula in all four forms, checked
// by the independent checker of tests/support; gzip-compressed proofs hold the same bytes; the
// printed counts equal those of the run without a proof; the help block; the errors of the
// proof file; an interrupted run.
#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include <regex>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/proof_check.h"
#include "support/random_cnf.h"

using prooftest::checkDrat;
using prooftest::checkLrat;
using prooftest::Step;
using prooftest::Verdict;

namespace {

struct Form {
    bool lrat, binary;
    const char* name;
};
const Form kForms[] = {{false, true, "binary DRAT"}, {false, false, "text DRAT"}, {true, true, "binary LRAT"}, {true, false, "text LRAT"}};

Verdict check(const std::string& cnf, const std::string& proof, const Form& form)
{
    return form.lrat ? checkLrat(cnf, proof, form.binary) : checkDrat(cnf, proof, form.binary);
}

// The statistics lines whose counts must not change (the rates and times may).
std::string countsOf(const std::string& out)
{
    static const std::regex line(R"(^c (restarts|conflicts|decisions|propagations|conflict literals)\s*: \{?\s*(\d+))");
    std::string counts;
    size_t pos = 0;
    while (pos < out.size()) {
        size_t eol = out.find('\n', pos);
        if (eol == std::string::npos) eol = out.size();
        std::string l = out.substr(pos, eol - pos);
        std::smatch m;
        if (std::regex_search(l, m, line)) counts += m[1].str() + "=" + m[2].str() + " ";
        pos = eol + 1;
    }
    return counts;
}

std::string gunzip(const std::string& path)
{
    gzFile g = gzopen(path.c_str(), "rb");
    std::string out;
    if (g == nullptr) return out;
    char buf[65536];
    int n;
    while ((n = gzread(g, buf, sizeof buf)) > 0) out.append(buf, (size_t)n);
    gzclose(g);
    return out;
}

std::vector<std::string> bundledUnsat()
{
    std::vector<std::string> names;
    std::string answers = readFile(std::string(TEST_DATA_DIR) + "/cnf/answers.txt");
    std::regex row(R"((\S+)\s+UNSAT)");
    for (std::sregex_iterator it(answers.begin(), answers.end(), row), end; it != end; ++it)
        names.push_back((*it)[1].str());
    return names;
}

}  // namespace

// A formula whose search is long (many conflicts) is checked in the two binary forms only, and
// not compressed: the text forms and compression are covered by the others.
TEST(ProofProgram, BundledUnsatisfiableFormulasInEveryForm)
{
    TempDir dir;
    const std::vector<std::string> names = bundledUnsat();
    ASSERT_GE(names.size(), 10u);
    for (const std::string& name : names) {
        const std::string path = std::string(TEST_DATA_DIR) + "/cnf/" + name;
        const std::string cnf = readFile(path);
        const RunResult plain = runProgram({BRIVANE_EXE, path});
        ASSERT_EQ(plain.status, 20) << name;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(plain.out, m, std::regex(R"(c conflicts\s*: \{(\d+))"))) << plain.out;
        const bool long_search = std::stol(m[1].str()) > 20000;
        if (long_search && kSanitized) continue;

        for (const Form& form : kForms) {
            if (long_search && !form.binary) continue;
            std::vector<std::string> args = {BRIVANE_EXE, "-proof=" + dir.file("p")};
            if (form.lrat) args.push_back("-lrat");
            if (!form.binary) args.push_back("-proof-text");
            args.push_back(path);
            const RunResult r = runProgram(args);
            ASSERT_EQ(r.status, 20) << name << ", " << form.name << "\n" << r.out;
            EXPECT_EQ(countsOf(r.out), countsOf(plain.out)) << name << ", " << form.name;
            const std::string proof = readFile(dir.file("p"));
            const Verdict v = check(cnf, proof, form);
            EXPECT_TRUE(v.valid) << name << ", " << form.name << ": " << v.error;
            EXPECT_TRUE(v.refutes) << name << ", " << form.name;
            if (long_search) continue;

            // The compressed proof holds the same bytes.
            args[1] = "-proof=" + dir.file("p.gz");
            ASSERT_EQ(runProgram(args).status, 20) << name;
            const std::string raw = readFile(dir.file("p.gz"));
            ASSERT_GE(raw.size(), 2u);
            EXPECT_EQ((unsigned char)raw[0], 0x1f);
            EXPECT_EQ((unsigned char)raw[1], 0x8b);
            EXPECT_TRUE(gunzip(dir.file("p.gz")) == proof) << name << ", " << form.name;
        }
    }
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

TEST(ProofProgram, FailedWriteEndsTheRunWithAnError)
{
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "needs /dev/full";
    const std::string path = std::string(TEST_DATA_DIR) + "/cnf/ph5.cnf";
    for (const char* form : {"-no-lrat", "-lrat"}) {
        const RunResult r = runProgram({BRIVANE_EXE, "-proof=/dev/full", form, path});
        EXPECT_EQ(r.status, 1) << form << "\n" << r.out;
        EXPECT_NE(r.out.find("c ERROR! Could not write proof file: /dev/full\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("s {UNSATISFIABLE}"), std::string::npos) << r.out;
    }
}

// An interrupted run leaves the steps derived so far, all valid, without the empty clause.
TEST(ProofProgram, InterruptedRunLeavesAWellFormedProof)
{
    TempDir dir;
    writeFile(dir.file("hard.cnf"), testcnf::toDimacs(testcnf::pigeonhole(11, 10)));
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
