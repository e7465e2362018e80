// The combination of proof parts (parallel/ProofCombine.*) on parts made by hand: hints that
// cross parts in any order, pruning, renumbering, the fallback to another empty clause, and
// the refusals. The proofs are checked by the tests' own checker.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "parallel/ProofCombine.h"
#include "support/process.h"
#include "support/proof_check.h"

using namespace Ostrel;

namespace {

// The four clauses over x1, x2: ids 1..4.
const char* const kFormula = "p cnf 2 4\n1 2 0\n1 -2 0\n-1 2 0\n-1 -2 0\n";
const uint64_t kInputs = 4;

struct Part {
    ProofPartWriter writer;
    std::string path;
    Part(const TempDir& dir, int rank, int processes) : writer(kInputs, rank, processes), path(dir.file("part" + std::to_string(rank)))
    {
        EXPECT_TRUE(writer.openPart(path));
    }
    uint64_t add(std::vector<int> lits, std::vector<uint64_t> hints)
    {
        std::vector<Lit> ls;
        for (int x : lits) ls.push_back(mkLit(std::abs(x) - 1, x < 0));
        return writer.add(ls.data(), (int)ls.size(), hints.data(), (int)hints.size());
    }
    std::string bytes()
    {
        EXPECT_TRUE(writer.finish());
        return readFile(path);
    }
};

}  // namespace

TEST(ProofCombine, HintsAcrossPartsArePrunedOrderedAndRenumbered)
{
    TempDir dir;
    Part p0(dir, 0, 2), p1(dir, 1, 2);
    uint64_t unused = p0.add({1}, {1, 2});      // id 5, never needed
    uint64_t neg = p0.add({-1}, {3, 4});        // id 7
    uint64_t pos = p1.add({1}, {1, 2});         // id 6
    EXPECT_EQ(unused, 5u);
    EXPECT_EQ(neg, 7u);
    EXPECT_EQ(pos, 6u);
    p1.add({2}, {3, pos});                      // id 8, not needed
    p0.add({}, {pos, neg});                     // id 9: leans on part 1's clause 6
    std::vector<std::string> parts = {p0.bytes(), p1.bytes()};
    for (const prooftest::Form& form : prooftest::kForms) {
        SCOPED_TRACE(form.name);
        std::string out = dir.file(std::string("proof") + (form.binary ? "b" : "t") + (form.lrat ? "l" : "d"));
        CombineResult r = combineProof(kInputs, parts, out, form.lrat, form.binary);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.part_clauses, 5u);
        EXPECT_EQ(r.kept, 3u);
        EXPECT_EQ(r.parts_used, 2u);
        prooftest::Verdict v = prooftest::check(kFormula, readFile(out), form);
        EXPECT_TRUE(v.valid) << v.error;
        EXPECT_TRUE(v.refutes);
        if (form.lrat && !form.binary) {
            // Three additions numbered 5, 6, 7 (the empty clause last), deletions after last use.
            std::vector<prooftest::Step> steps;
            ASSERT_TRUE(prooftest::parseProof(readFile(out), false, true, steps, nullptr));
            std::vector<int64_t> added;
            for (const auto& s : steps)
                if (!s.deletion) added.push_back(s.id);
            EXPECT_EQ(added, (std::vector<int64_t>{5, 6, 7}));
        }
        EXPECT_NE(access((out + ".partial").c_str(), F_OK), 0);
    }
}

TEST(ProofCombine, AnEmptyClauseWithAMissingHintGivesWayToAnother)
{
    TempDir dir;
    Part p0(dir, 0, 2), p1(dir, 1, 2);
    p0.add({-1}, {3, 4});   // id 5
    p0.add({}, {5, 1000});  // id 7: 1000 is in no part
    uint64_t pos = p1.add({1}, {1, 2});
    uint64_t neg = p1.add({-1}, {3, 4});
    p1.add({}, {pos, neg});
    std::vector<std::string> parts = {p0.bytes(), p1.bytes()};
    CombineResult r = combineProof(kInputs, parts, dir.file("p"), true, true);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.parts_used, 1u);
    prooftest::Verdict v = prooftest::checkLrat(kFormula, readFile(dir.file("p")), true);
    EXPECT_TRUE(v.valid && v.refutes) << v.error;

    // Without part 1 nothing refutes: no proof, no temporary file.
    r = combineProof(kInputs, {parts[0]}, dir.file("q"), true, true);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(access(dir.file("q").c_str(), F_OK), 0);
    EXPECT_NE(access(dir.file("q.partial").c_str(), F_OK), 0);
}

TEST(ProofCombine, RefusesPartsWithoutARefutationOrWithAnIdTwice)
{
    TempDir dir;
    Part a(dir, 0, 1);
    a.add({-1}, {3, 4});
    std::string no_empty = a.bytes();
    EXPECT_FALSE(combineProof(kInputs, {no_empty}, dir.file("p"), true, true).ok);
    // The same part twice: every id comes twice.
    Part b(dir, 1, 2);
    uint64_t pos = b.add({1}, {1, 2});
    b.add({}, {pos, 1});
    std::string twice = b.bytes();
    CombineResult r = combineProof(kInputs, {twice, twice}, dir.file("p"), true, true);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("twice"), std::string::npos) << r.error;
    EXPECT_NE(access(dir.file("p").c_str(), F_OK), 0);
}
