// Proofs of unsatisfiability from the solver library. Every proof the solver writes is checked
// by the independent checker of tests/support (forward RUP for DRAT, hints for LRAT), in both
// forms, over random small formulas in each option setting of the differential tests and
// medium formulas that take the search through reductions, vivification and collections; the
// counts with a proof equal those without. The checker must reject broken proofs.
// (tests/proof_program_test.cc runs the program on the bundled formulas.)
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/Proof.h"
#include "core/Solver.h"
#include "support/brute_force.h"
#include "support/process.h"
#include "support/proof_check.h"
#include "support/random_cnf.h"

using namespace Ostrel;
using prooftest::checkDrat;
using prooftest::checkLrat;
using prooftest::kForms;
using prooftest::Form;
using prooftest::Step;
using prooftest::Verdict;
using prooftest::check;
using testcnf::Cnf;
using testcnf::Rng;

namespace {

// The option settings of the differential tests.
const int kConfigs = 6;
const char* const kConfigNames[kConfigs] = {"defaults", "chrono=0 confl-to-chrono=-1", "ccmin-mode=0 phase-saving=0",
                                            "ccmin-mode=1 phase-saving=1 rnd-init", "gc-frac=0.01 rfirst=1",
                                            "extended modes modes-int=10"};

void configure(Solver& S, int config, uint64_t seed)
{
    switch (config) {
        case 1: S.chrono = 0, S.confl_to_chrono = -1; break;
        case 2: S.ccmin_mode = 0, S.phase_saving = 0; break;
        case 3:
            S.ccmin_mode = 1, S.phase_saving = 1, S.rnd_init_act = true, S.random_seed = 1 + (double)(seed % 1000003);
            break;
        case 4: S.garbage_frac = 0.01, S.restart_first = 1; break;
        case 5:
            EXPECT_TRUE(S.setOption("extended", 1) && S.setOption("modes", 1) && S.setOption("modes-int", 10));
            break;
        default: break;
    }
}

struct Counts {
    uint64_t starts, conflicts, decisions, propagations, tot_literals;
    bool operator==(const Counts& o) const
    {
        return starts == o.starts && conflicts == o.conflicts && decisions == o.decisions &&
               propagations == o.propagations && tot_literals == o.tot_literals;
    }
};

struct Solved {
    lbool answer;
    Counts counts;
    std::string proof;  // the file's bytes
    int collections;
};

// Counts the collections, so that a test can tell that the ids went through one.
struct CountingSolver : Solver {
    int collections = 0;
    void garbageCollect() override
    {
        collections++;
        Solver::garbageCollect();
    }
};

// Decides f as the program does, writing a proof to path unless path is empty.
Solved solve(const Cnf& f, int config, uint64_t seed, const std::string& path, bool lrat, bool binary)
{
    CountingSolver S;
    configure(S, config, seed);
    Proof proof;
    if (!path.empty()) {
        EXPECT_TRUE(proof.open(path.c_str(), lrat, binary));
        S.setProof(&proof);
    }
    for (int v = 0; v < f.vars; v++) S.newVar(true, true);
    vec<Lit> lits;
    for (const testcnf::Clause& c : f.clauses) {
        lits.clear();
        for (int lit : c) lits.push(lit > 0 ? mkLit(lit - 1) : ~mkLit(-lit - 1));
        S.addClause_(lits);
    }
    Solved r;
    r.answer = S.simplify() ? S.solveLimited(vec<Lit>()) : l_False;
    r.counts = {S.starts, S.conflicts, S.decisions, S.propagations, S.tot_literals};
    r.collections = S.collections;
    if (!path.empty()) {
        EXPECT_TRUE(proof.close());
        r.proof = readFile(path);
    }
    return r;
}

// Solves f in every form; each proof must check (refuting exactly when the answer is UNSAT),
// the binary and text forms must hold the same steps, and the counts must equal those of the
// run without a proof.
int checkAllForms(const Cnf& f, int config, uint64_t seed, const TempDir& dir, const std::string& what)
{
    int collections = 0;
    const std::string cnf = testcnf::toDimacs(f);
    const Solved plain = solve(f, config, seed, "", false, true);
    std::vector<Step> steps[4];
    for (int k = 0; k < 4; k++) {
        const Form& form = kForms[k];
        const Solved r = solve(f, config, seed, dir.file("proof"), form.lrat, form.binary);
        EXPECT_EQ(toInt(r.answer), toInt(plain.answer)) << form.name << ", " << what;
        EXPECT_TRUE(r.counts == plain.counts) << "counts differ with a " << form.name << " proof, " << what;
        const Verdict v = check(cnf, r.proof, form);
        EXPECT_TRUE(v.valid) << form.name << ": " << v.error << "\n" << what;
        EXPECT_EQ(v.refutes, r.answer == l_False) << form.name << ", " << what;
        EXPECT_TRUE(prooftest::parseProof(r.proof, form.binary, form.lrat, steps[k], nullptr));
        collections += r.collections;
    }
    EXPECT_EQ(prooftest::textProof(steps[0], false), prooftest::textProof(steps[1], false)) << what;
    EXPECT_EQ(prooftest::textProof(steps[2], true), prooftest::textProof(steps[3], true)) << what;
    return collections;
}

}  // namespace

//=================================================================================================
// Proofs of the solver.

TEST(Proof, RandomSmallFormulasInEveryOptionSetting)
{
    TempDir dir;
    int unsat = 0;
    const int count = kSanitized ? 400 : 3000;
    for (int i = 0; i < count; i++) {
        const uint64_t seed = 7100000 + (uint64_t)i;
        Rng rng(seed);
        const Cnf f = testcnf::randomSmallCnf(rng);
        const int config = i % kConfigs;
        unsat += !testcnf::bruteForceSatisfiable(f);
        checkAllForms(f, config, seed, dir,
                      "formula " + std::to_string(i) + " (" + kConfigNames[config] + "):\n" + testcnf::toDimacs(f));
        if (HasFailure()) return;
    }
    EXPECT_GT(unsat, count / 4);  // the sample is not mostly satisfiable
}

// Long enough for restarts, tier reviews, reductions, vivification and collections.
TEST(Proof, MediumFormulasInEveryOptionSetting)
{
    TempDir dir;
    std::vector<std::pair<std::string, Cnf>> formulas;
    formulas.push_back({"pigeonhole 7 into 6", testcnf::pigeonhole(7, 6)});
    {
        Rng rng(11);
        formulas.push_back({"parity on 24 vertices, odd", testcnf::parityOnGraph(rng, 24, true)});
    }
    {
        Rng rng(12);
        formulas.push_back({"random 3-SAT 60 x 330", testcnf::randomKSat(rng, 60, 330, 3)});
    }
    int collections = 0;
    for (const auto& named : formulas)
        for (int config = 0; config < kConfigs; config++) {
            if (kSanitized && config != 4) continue;
            collections += checkAllForms(named.second, config, 99, dir, named.first + " (" + kConfigNames[config] + ")");
            if (HasFailure()) return;
        }
    EXPECT_GT(collections, 0);
}

//=================================================================================================
// The checker rejects broken proofs.

namespace {

// (1 2) (1 -2) (-1 3) (-1 -3), variable 4 unused: unit propagation alone finds nothing; "1 0"
// then "0" refutes.
const std::string kFormula = "p cnf 4 4\n1 2 0\n1 -2 0\n-1 3 0\n-1 -3 0\n";

}  // namespace

TEST(ProofChecker, HandWrittenProofs)
{
    struct Case {
        const char* what;
        bool lrat;
        std::string proof;
        bool valid, refutes;
    };
    const Case cases[] = {
        {"DRAT", false, "1 0\n0\n", true, true},
        {"DRAT with a deletion and a comment", false, "c x\n1 0\nd 1 2 0\n0\n", true, true},
        {"DRAT, dropped clause", false, "0\n", false, false},
        {"DRAT, wrong literal", false, "4 0\n0\n", false, false},
        {"DRAT, deletion of an absent clause", false, "1 0\nd 2 3 0\n0\n", false, false},
        {"DRAT without the empty clause", false, "1 0\n", true, false},
        {"DRAT, the needed clause deleted", false, "1 0\nd 1 0\n0\n", false, false},
        {"LRAT", true, "5 1 0 1 2 0\n6 0 5 3 4 0\n", true, true},
        {"LRAT with deletions", true, "5 1 0 1 2 0\n5 d 1 2 0\n6 0 5 3 4 0\n", true, true},
        {"LRAT, dropped hint", true, "5 1 0 1 2 0\n6 0 5 3 0\n", false, false},
        {"LRAT, first hint dropped", true, "5 1 0 2 0\n6 0 5 3 4 0\n", false, false},
        {"LRAT, dropped clause", true, "6 0 5 3 4 0\n", false, false},
        {"LRAT, wrong literal", true, "5 2 0 1 2 0\n6 0 5 3 4 0\n", false, false},
        {"LRAT, hint after the conflict", true, "5 1 0 1 2 3 0\n6 0 5 3 4 0\n", false, false},
        {"LRAT, satisfied hint", true, "5 1 0 3 1 2 0\n6 0 5 3 4 0\n", false, false},
        {"LRAT, id not fresh", true, "4 1 0 1 2 0\n6 0 4 3 4 0\n", false, false},
        {"LRAT, hint of a deleted clause", true, "5 1 0 1 2 0\n5 d 3 0\n6 0 5 3 4 0\n", false, false},
        {"LRAT, deletion naming another id", true, "5 1 0 1 2 0\n4 d 1 0\n6 0 5 3 4 0\n", false, false},
    };
    for (const Case& c : cases) {
        const Verdict v = c.lrat ? checkLrat(kFormula, c.proof, false) : checkDrat(kFormula, c.proof, false);
        EXPECT_EQ(v.valid, c.valid) << c.what << ": " << v.error;
        EXPECT_EQ(v.refutes, c.refutes) << c.what;
    }
}

// RAT steps (the definitions of extension variables): the pivot is the first literal, every
// clause with its negation must be answered (LRAT: named by a negative hint), each resolvent
// refuted or a tautology. The formula (1 2) is satisfiable; variable 3 is new.
TEST(ProofChecker, RatSteps)
{
    const std::string formula = "p cnf 3 1\n1 2 0\n";
    struct Case {
        const char* what;
        bool lrat;
        std::string proof;
        bool valid;
    };
    const Case cases[] = {
        {"DRAT, a definition", false, "3 -1 0\n-3 1 0\n", true},
        {"DRAT, the pivot not first", false, "-1 3 0\n", false},
        {"DRAT, a resolvent not RUP", false, "3 -1 0\n-3 2 0\n", false},
        {"LRAT, a definition", true, "2 3 -1 0 0\n3 -3 1 0 -2 0\n", true},
        {"LRAT, a candidate not named", true, "2 3 -1 0 0\n3 -3 1 0 0\n", false},
        {"LRAT, a resolvent not refuted", true, "2 3 -1 0 0\n3 -3 2 0 -2 0\n", false},
        {"LRAT, a named clause without the negated pivot", true, "2 3 -1 0 -1 0\n", false},
        {"LRAT, the pivot not first", true, "2 -1 3 0 -1 0\n", false},
    };
    for (const Case& c : cases) {
        const Verdict v = c.lrat ? checkLrat(formula, c.proof, false) : checkDrat(formula, c.proof, false);
        EXPECT_EQ(v.valid, c.valid) << c.what << ": " << v.error;
        EXPECT_FALSE(v.refutes) << c.what;
    }
}

// Binary forms of the same proofs: literal 1 is 2, -2 is 5, id 5 is 10.
TEST(ProofChecker, BinaryForms)
{
    const std::string drat("a\x02\x00" "d\x02\x04\x00" "a\x00", 9);
    EXPECT_TRUE(checkDrat(kFormula, drat, true).refutes);
    const std::string lrat("a\x0a\x02\x00\x02\x04\x00" "a\x0c\x00\x0a\x06\x08\x00", 14);
    EXPECT_TRUE(checkLrat(kFormula, lrat, true).refutes);
    const std::string lrat_dropped("a\x0a\x02\x00\x02\x04\x00" "a\x0c\x00\x0a\x06\x00", 13);
    EXPECT_FALSE(checkLrat(kFormula, lrat_dropped, true).valid);
    EXPECT_FALSE(checkDrat(kFormula, std::string("a\x02", 2), true).valid);  // truncated
}

// Mutations of a real proof: the checker must notice each of them.
TEST(ProofChecker, RejectsMutatedSolverProofs)
{
    TempDir dir;
    const Cnf f = testcnf::pigeonhole(5, 4);
    const std::string cnf = testcnf::toDimacs(f);
    const int vars = f.vars;

    const Solved lrat = solve(f, 0, 1, dir.file("p.lrat"), true, false);
    std::vector<Step> steps;
    ASSERT_TRUE(prooftest::parseProof(lrat.proof, false, true, steps, nullptr));
    ASSERT_TRUE(checkLrat(cnf, prooftest::textProof(steps, true), false).refutes);

    int additions = 0;
    for (size_t k = 0; k < steps.size(); k++) {
        if (steps[k].deletion) continue;
        additions++;
        // Without its last hint (the falsified clause) no addition reaches its conflict.
        std::vector<Step> m = steps;
        m[k].ids.pop_back();
        EXPECT_FALSE(checkLrat(cnf, prooftest::textProof(m, true), false).valid) << "hint dropped at step " << k;
        // A literal replaced by a fresh variable leaves some hint not unit.
        if (!steps[k].lits.empty()) {
            m = steps;
            m[k].lits[0] = vars + 1;
            EXPECT_FALSE(checkLrat(cnf, prooftest::textProof(m, true), false).valid) << "literal changed at step " << k;
        }
    }
    EXPECT_GT(additions, 10);
    // A dropped clause that a later step cites.
    for (size_t k = 0; k + 1 < steps.size(); k++) {
        if (steps[k].deletion) continue;
        bool cited = false;
        for (size_t j = k + 1; j < steps.size(); j++)
            for (int64_t id : steps[j].ids) cited |= !steps[j].deletion && id == steps[k].id;
        if (!cited) continue;
        std::vector<Step> m = steps;
        m.erase(m.begin() + (long)k);
        EXPECT_FALSE(checkLrat(cnf, prooftest::textProof(m, true), false).valid) << "clause dropped at step " << k;
    }

    // DRAT: without the learnt clauses the empty clause does not follow by propagation.
    const Solved drat = solve(f, 0, 1, dir.file("p.drat"), false, false);
    ASSERT_TRUE(prooftest::parseProof(drat.proof, false, false, steps, nullptr));
    ASSERT_TRUE(checkDrat(cnf, drat.proof, false).refutes);
    std::vector<Step> only_empty;
    for (const Step& s : steps)
        if (s.lits.empty() && !s.deletion) only_empty.push_back(s);
    ASSERT_EQ(only_empty.size(), 1u);
    EXPECT_FALSE(checkDrat(cnf, prooftest::textProof(only_empty, false), false).valid);
    // With one literal replaced by a fresh variable the first learnt clause is no longer RUP
    // (every literal of a first-UIP clause takes part in its derivation).
    for (size_t k = 0; k < steps.size(); k++)
        if (!steps[k].deletion && !steps[k].lits.empty()) {
            std::vector<Step> m = steps;
            m[k].lits[0] = vars + 1;
            EXPECT_FALSE(checkDrat(cnf, prooftest::textProof(m, false), false).valid);
            break;
        }
}

