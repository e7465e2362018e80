// A differential campaign for formula simplification, in one process: small generated formulas
// (random k-SAT of mixed clause lengths near the threshold, XOR constraints as clauses, chains of
// equivalences, gate definitions, duplicate and subsumed clauses) are solved under several
// settings of -preprocess, -inprocess and -extended, with and without Gaussian elimination; each
// answer is compared with brute force and each model (extended over the removed variables) is
// checked against the formula as generated. With --proofs the unsatisfiable formulas (and larger
// unsatisfiable ones whose answer is known by construction) are solved with a proof, the four
// forms by turn, checked by the test suite's checkers and, for DRAT, also by a backward checker.
//
//     simplify_campaign [--seed S] [--count N] [--proofs] [--setting NAME] [--family NAME]
//                       [--dump DIR] [--print]
//     simplify_campaign --check CNF PROOF FORM     (FORM: drat, drat-text, lrat, lrat-text)
//     simplify_campaign --self-test                (the backward checker on hand-made proofs)
//
// Formula i of a run is formula (S + i) whatever the count, so `--seed X --count 1 --print`
// replays formula X of any run. Prints one line per fault and a summary; exits 1 on a fault.
// --check runs the same checkers on a formula and a proof written by the program (exit 0 when
// the proof refutes the formula).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/drat_backward.h"
#include "core/Proof.h"
#include "core/Solver.h"
#include "support/brute_force.h"
#include "support/process.h"
#include "support/proof_check.h"
#include "support/random_cnf.h"

using namespace Ostrel;
using CnfClause = testcnf::Clause;
using testcnf::Cnf;
using testcnf::Rng;

namespace {

//-------------------------------------------------------------------------------------------------
// Generators. Every formula has at most 20 variables (brute force decides it).

int lit(Rng& rng, int v) { return rng.chance(0.5) ? v : -v; }

std::vector<int> distinctVars(Rng& rng, int vars, int k)
{
    std::vector<int> vs;
    while ((int)vs.size() < k) {
        int v = 1 + (int)rng.below(vars);
        if (std::find(vs.begin(), vs.end(), v) == vs.end()) vs.push_back(v);
    }
    return vs;
}

CnfClause randomClause(Rng& rng, int vars, int k)
{
    CnfClause c;
    for (int v : distinctVars(rng, vars, std::min(k, vars))) c.push_back(lit(rng, v));
    return c;
}

// The 2^(k-1) clauses of x1 + ... + xk = rhs, each forbidding one assignment of the wrong
// parity; with drop >= 0 that clause is left out (then the clauses are no constraint).
void addXor(Cnf& f, Rng& rng, const std::vector<int>& vs, bool rhs, int drop = -1)
{
    const int k = (int)vs.size();
    std::vector<CnfClause> out;
    for (unsigned a = 0; a < (1u << k); a++) {
        if ((__builtin_popcount(a) & 1) == (int)rhs) continue;  // a satisfies the constraint
        CnfClause c;
        for (int j = 0; j < k; j++) c.push_back((a >> j) & 1 ? -vs[j] : vs[j]);
        out.push_back(c);
    }
    if (drop >= 0) out.erase(out.begin() + drop % out.size());
    for (CnfClause& c : out) {
        for (size_t j = c.size(); j > 1; j--) std::swap(c[j - 1], c[rng.below((uint32_t)j)]);
        f.clauses.push_back(c);
    }
}

// Random clauses until their weight (the share of assignments each forbids, in bits) reaches
// `bits` per variable; 3-SAT at its threshold is about 0.82 bits per variable.
void addRandomClauses(Cnf& f, Rng& rng, int vars, double bits, const std::vector<int>& weights)
{
    int total = 0;
    for (int w : weights) total += w;
    double sum = 0;
    while (sum < bits * vars) {
        int r = (int)rng.below(total), k = 1;
        while (r >= weights[k - 1]) r -= weights[k - 1], k++;
        f.clauses.push_back(randomClause(rng, vars, k));
        sum += -std::log2(1.0 - std::ldexp(1.0, -k));
    }
}

void shuffleClauses(Cnf& f, Rng& rng)
{
    for (size_t i = f.clauses.size(); i > 1; i--) std::swap(f.clauses[i - 1], f.clauses[rng.below((uint32_t)i)]);
}

// Duplicates, supersets (subsumed clauses) and clauses that strengthen by self-subsumption.
void addRedundancy(Cnf& f, Rng& rng)
{
    const int n = (int)f.clauses.size();
    if (n == 0) return;
    const int extra = 1 + (int)rng.below(1 + n / 4);
    for (int e = 0; e < extra; e++) {
        CnfClause c = f.clauses[rng.below(n)];
        switch (rng.below(3)) {
            case 0:  // duplicate, literals reordered
                std::reverse(c.begin(), c.end());
                break;
            case 1: {  // superset
                int v = 1 + (int)rng.below(f.vars);
                if (std::find(c.begin(), c.end(), v) == c.end() && std::find(c.begin(), c.end(), -v) == c.end())
                    c.push_back(lit(rng, v));
                break;
            }
            default:  // one literal flipped: resolves with the original to a stronger clause
                if (!c.empty()) c[rng.below((uint32_t)c.size())] *= -1;
                break;
        }
        f.clauses.push_back(c);
    }
}

Cnf genRandomMixed(Rng& rng)
{
    Cnf f;
    f.vars = 5 + (int)rng.below(16);
    static const std::vector<int> profiles[] = {{1, 4, 8, 4, 2}, {0, 6, 6, 1, 0}, {1, 2, 6, 6, 5}, {0, 0, 1, 0, 0}};
    const std::vector<int>& w = profiles[rng.below(4)];
    addRandomClauses(f, rng, f.vars, 0.55 + 0.5 * rng.unit(), w);
    return f;
}

Cnf genSmallNoisy(Rng& rng) { return testcnf::randomSmallCnf(rng); }

// 3-SAT at the threshold with 17-20 variables: the longest searches brute force can still
// decide, so that rounds during the search come often.
Cnf genThreshold(Rng& rng)
{
    const int vars = 17 + (int)rng.below(4);
    return testcnf::randomKSat(rng, vars, (int)(vars * (4.0 + 0.6 * rng.unit())), 3);
}

// A chain of XOR constraints over overlapping windows, sometimes split into pieces through
// auxiliary variables (as a Tseitin encoding of a long parity does), with a few random clauses.
Cnf genXorChain(Rng& rng)
{
    Cnf f;
    const int base = 6 + (int)rng.below(10);
    f.vars = base;
    std::vector<bool> hidden(21);
    for (int v = 1; v <= 20; v++) hidden[v] = rng.chance(0.5);
    const bool consistent = rng.chance(0.5);
    int v = 1;
    while (v < base) {
        int k = 2 + (int)rng.below(4);
        std::vector<int> vs;
        for (int j = 0; j < k && v + j <= base; j++) vs.push_back(v + j);
        if (vs.size() < 2) break;
        bool rhs = false;
        for (int x : vs) rhs ^= hidden[x];
        if (!consistent && rng.chance(0.3)) rhs = !rhs;
        if (vs.size() >= 4 && f.vars < 20 && rng.chance(0.5)) {
            // a + b + c + d = r as a + b + t = 0 and t + c + d = r.
            int t = ++f.vars;
            hidden[t] = hidden[vs[0]] ^ hidden[vs[1]];
            addXor(f, rng, {vs[0], vs[1], t}, false);
            std::vector<int> rest = {t};
            rest.insert(rest.end(), vs.begin() + 2, vs.end());
            addXor(f, rng, rest, rhs);
        } else {
            addXor(f, rng, vs, rhs);
        }
        v += std::max(1, k - 1 - (int)rng.below(2));
    }
    // Close the chain, sometimes inconsistently.
    if (rng.chance(0.5)) {
        bool rhs = hidden[1] ^ hidden[base];
        if (!consistent) rhs = !rhs;
        addXor(f, rng, {1, base}, rhs);
    }
    const int extra = (int)rng.below(4);
    for (int e = 0; e < extra; e++) f.clauses.push_back(randomClause(rng, f.vars, 2 + (int)rng.below(3)));
    shuffleClauses(f, rng);
    return f;
}

// A dense random parity system (about as many equations as variables, so that both answers
// come), sometimes with one clause of an equation left out (then it is no constraint and must
// not be taken for one), with a few random clauses.
Cnf genParitySystem(Rng& rng)
{
    Cnf f;
    f.vars = 6 + (int)rng.below(13);
    const int eqs = f.vars - 3 + (int)rng.below(6);
    std::vector<bool> hidden(f.vars + 1);
    for (int v = 1; v <= f.vars; v++) hidden[v] = rng.chance(0.5);
    const bool planted = rng.chance(0.4);
    for (int e = 0; e < eqs; e++) {
        int k = 2 + (int)rng.below(std::min(6, f.vars - 1));
        std::vector<int> vs = distinctVars(rng, f.vars, k);
        bool rhs = rng.chance(0.5);
        if (planted) {
            rhs = false;
            for (int x : vs) rhs ^= hidden[x];
        }
        addXor(f, rng, vs, rhs, rng.chance(0.05) ? (int)rng.below(64) : -1);
    }
    if (rng.chance(0.3)) {
        const int extra = 1 + (int)rng.below(3);
        for (int e = 0; e < extra; e++) f.clauses.push_back(randomClause(rng, f.vars, 2 + (int)rng.below(3)));
    }
    shuffleClauses(f, rng);
    return f;
}

// Wide parity constraints (6-8 variables, 32-128 clauses each: the widest Gaussian
// elimination takes) over 9-14 variables.
Cnf genWideParity(Rng& rng)
{
    Cnf f;
    f.vars = 9 + (int)rng.below(6);
    const int eqs = f.vars - 1 + (int)rng.below(5);
    for (int e = 0; e < eqs; e++)
        addXor(f, rng, distinctVars(rng, f.vars, 6 + (int)rng.below(3)), rng.chance(0.5), rng.chance(0.05) ? (int)rng.below(128) : -1);
    shuffleClauses(f, rng);
    return f;
}

// Chains and cycles of equivalences with random signs (sometimes closing on a contradiction),
// over random 3-clauses on the same variables.
Cnf genEquivalences(Rng& rng)
{
    Cnf f;
    f.vars = 6 + (int)rng.below(15);
    const int chains = 1 + (int)rng.below(3);
    for (int c = 0; c < chains; c++) {
        const int len = 2 + (int)rng.below(6);
        std::vector<int> vs = distinctVars(rng, f.vars, std::min(len, f.vars));
        std::vector<int> ls;
        for (int v : vs) ls.push_back(lit(rng, v));
        for (size_t j = 0; j + 1 < ls.size(); j++) {
            f.clauses.push_back({-ls[j], ls[j + 1]});
            if (rng.chance(0.85)) f.clauses.push_back({ls[j], -ls[j + 1]});
        }
        if (rng.chance(0.4)) {  // a cycle of implications, back to the first
            int last = ls.back(), first = rng.chance(0.8) ? ls[0] : -ls[0];
            f.clauses.push_back({-last, first});
        }
    }
    addRandomClauses(f, rng, f.vars, 0.3 + 0.5 * rng.unit(), {0, 1, 4, 1, 0});
    shuffleClauses(f, rng);
    return f;
}

// Gate definitions (AND/OR of 2-4 inputs, if-then-else, XOR of two) over a few inputs, with
// constraints on the outputs; sometimes a miter of two copies (one perhaps with a changed gate).
Cnf genGates(Rng& rng)
{
    Cnf f;
    const int inputs = 3 + (int)rng.below(5);
    f.vars = inputs;
    struct Gate {
        int type;
        std::vector<int> in;
        int out;
    };
    std::vector<Gate> gates;
    const int count = 2 + (int)rng.below(std::max(1, 18 - inputs) / 2);
    auto define = [&](Cnf& g, const Gate& x) {
        const int o = x.out;
        switch (x.type) {
            case 0: {  // AND
                CnfClause big = {o};
                for (int a : x.in) g.clauses.push_back({-o, a}), big.push_back(-a);
                g.clauses.push_back(big);
                break;
            }
            case 1: {  // OR
                CnfClause big = {-o};
                for (int a : x.in) g.clauses.push_back({o, -a}), big.push_back(a);
                g.clauses.push_back(big);
                break;
            }
            case 2: {  // ITE(c, t, e)
                int c = x.in[0], t = x.in[1], e = x.in[2];
                g.clauses.push_back({-c, -t, o});
                g.clauses.push_back({-c, t, -o});
                g.clauses.push_back({c, -e, o});
                g.clauses.push_back({c, e, -o});
                if (rng.chance(0.5)) g.clauses.push_back({-t, -e, o}), g.clauses.push_back({t, e, -o});
                break;
            }
            default: {  // XOR
                int a = x.in[0], b = x.in[1];
                g.clauses.push_back({-o, a, b});
                g.clauses.push_back({-o, -a, -b});
                g.clauses.push_back({o, -a, b});
                g.clauses.push_back({o, a, -b});
                break;
            }
        }
    };
    for (int i = 0; i < count && f.vars < 20; i++) {
        Gate x;
        x.type = (int)rng.below(4);
        int width = x.type == 2 ? 3 : x.type == 3 ? 2 : 2 + (int)rng.below(3);
        width = std::min(width, f.vars);
        if (x.type == 2 && width < 3) x.type = 0;
        for (int v : distinctVars(rng, f.vars, width)) x.in.push_back(lit(rng, v));
        x.out = ++f.vars;
        gates.push_back(x);
        define(f, x);
    }
    if (rng.chance(0.35) && 2 * f.vars - inputs <= 20) {
        // A second copy over the same inputs; the outputs of the last gates must differ.
        const int shift = f.vars - inputs;
        const bool change = rng.chance(0.5);
        for (size_t i = 0; i < gates.size(); i++) {
            Gate y = gates[i];
            for (int& a : y.in)
                if (std::abs(a) > inputs) a += a > 0 ? shift : -shift;
            y.out += shift;
            if (change && i + 1 == gates.size() && y.type < 2) y.type ^= 1;
            define(f, y);
        }
        int o1 = gates.back().out, o2 = o1 + shift;
        f.vars += shift;
        f.clauses.push_back({o1, o2});
        f.clauses.push_back({-o1, -o2});
    } else {
        const int constraints = 1 + (int)rng.below(4);
        for (int c = 0; c < constraints; c++) {
            CnfClause cl;
            const int k = 1 + (int)rng.below(3);
            for (int j = 0; j < k; j++) cl.push_back(lit(rng, inputs + 1 + (int)rng.below(f.vars - inputs)));
            f.clauses.push_back(cl);
        }
        addRandomClauses(f, rng, f.vars, 0.2 * rng.unit(), {0, 1, 3, 1, 0});
    }
    shuffleClauses(f, rng);
    return f;
}

struct Family {
    const char* name;
    std::function<Cnf(Rng&)> gen;
};

const std::vector<Family>& families()
{
    static const std::vector<Family> all = {
        {"random", genRandomMixed},   {"noisy", genSmallNoisy}, {"xor-chain", genXorChain},
        {"parity", genParitySystem}, {"equiv", genEquivalences}, {"gates", genGates}, {"threshold", genThreshold},
        {"wide-parity", genWideParity},
    };
    return all;
}

// Formula `seed`: its family by the seed, a quarter with duplicates and subsumed clauses added.
Cnf formula(int family, Rng& rng)
{
    Cnf f = families()[family].gen(rng);
    if (rng.chance(0.25)) addRedundancy(f, rng);
    return f;
}

//-------------------------------------------------------------------------------------------------
// Settings. The interval of rounds during the search is drawn per formula: 1..50, half of the
// time 1..4 (small formulas take few conflicts).

struct Setting {
    const char* name;
    std::vector<std::pair<const char*, double> > options;
    bool interval;  // add inprocess-int from the formula's draw
};

const std::vector<Setting>& settings()
{
    static const std::vector<Setting> all = {
        {"pre", {{"preprocess", 1}}, false},
        {"pre+in", {{"preprocess", 1}, {"inprocess", 1}, {"rfirst", 1}}, true},
        {"pre+in-gauss", {{"preprocess", 1}, {"inprocess", 1}, {"rfirst", 1}, {"simp-gauss", 0}}, true},
        {"pre+in+chrono", {{"preprocess", 1}, {"inprocess", 1}, {"rfirst", 1}, {"chrono", 0}, {"confl-to-chrono", -1}}, true},
        {"gauss-only", {{"preprocess", 1}, {"inprocess", 1}, {"simp-probe", 0}, {"simp-subst", 0}, {"simp-elim", 0}, {"simp-subsume", 0}}, true},
        {"extended", {{"extended", 1}}, false},
        {"extended-gauss", {{"extended", 1}, {"simp-gauss", 0}}, false},
        {"extended+in+chrono", {{"extended", 1}, {"inprocess", 1}, {"rfirst", 1}, {"chrono", 0}, {"confl-to-chrono", -1}}, true},
        {"in-only-tight", {{"inprocess", 1}, {"elim-lits", 0}, {"elim-occ", 3}, {"elim-len", 4}, {"simp-effort", 2}}, true},
    };
    return all;
}

Lit litOf(int d) { return d > 0 ? mkLit(d - 1) : ~mkLit(-d - 1); }

bool configure(Solver& S, const Setting& s, int interval)
{
    for (const auto& o : s.options)
        if (!S.setOption(o.first, o.second)) return std::fprintf(stderr, "option %s refused\n", o.first), false;
    if (s.interval && !S.setOption("inprocess-int", interval)) return false;
    return true;
}

lbool solve(Solver& S, const Cnf& f)
{
    while (S.nVars() < f.vars) S.newVar();
    vec<Lit> lits;
    for (const CnfClause& c : f.clauses) {
        lits.clear();
        for (int d : c) lits.push(litOf(d));
        S.addClause_(lits);
    }
    return S.okay() && S.simplify() ? S.solveLimited(vec<Lit>()) : l_False;
}

const char* name(lbool b) { return b == l_True ? "SAT" : b == l_False ? "UNSAT" : "UNKNOWN"; }

struct Totals {
    uint64_t formulas = 0, solves = 0, sat = 0, unsat = 0, faults = 0;
    uint64_t removed = 0, rounds = 0, xors = 0, xor_facts = 0;
    uint64_t proofs = 0, backward = 0, proof_faults = 0, lemmas_checked = 0, lemmas_rat = 0;
    std::vector<uint64_t> per_family = std::vector<uint64_t>(families().size(), 0);
};

std::string dumpDir;

void fault(Totals& t, uint64_t seed, const std::string& what, const Cnf& f)
{
    t.faults++;
    std::printf("FAULT seed %llu: %s\n", (unsigned long long)seed, what.c_str());
    std::fflush(stdout);
    if (!dumpDir.empty()) {
        std::ofstream out(dumpDir + "/seed-" + std::to_string(seed) + ".cnf");
        out << "c " << what << "\n" << testcnf::toDimacs(f);
    }
}

// Solves f with a proof in the given form and checks it (forward checker of the form, and the
// backward checker for DRAT). Returns the answer; faults are counted in t.
lbool proofRun(const Cnf& f, const Setting& s, int interval, const prooftest::Form& form, uint64_t seed, Totals& t,
               const std::string& dir)
{
    const std::string path = dir + "/proof";
    lbool answer;
    {
        Proof proof;
        if (!proof.open(path.c_str(), form.lrat, form.binary)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            std::exit(2);
        }
        Solver S;
        if (!configure(S, s, interval)) std::exit(2);
        S.setProof(&proof);
        answer = solve(S, f);
        proof.close();
    }
    if (answer != l_False) return answer;
    const std::string cnf = testcnf::toDimacs(f), bytes = readFile(path);
    t.proofs++;
    const prooftest::Verdict v = prooftest::check(cnf, bytes, form);
    const std::string where = std::string(s.name) + ", " + form.name;
    if (!(v.valid && v.refutes)) {
        t.proof_faults++;
        fault(t, seed, "proof rejected (" + where + "): " + v.error, f);
    }
    if (!form.lrat) {
        t.backward++;
        std::string error;
        dratcheck::Stats st;
        const bool accepted = dratcheck::checkBackward(cnf, bytes, form.binary, &error, &st);
        t.lemmas_checked += st.checked;
        t.lemmas_rat += st.rat;
        if (!accepted) {
            t.proof_faults++;
            fault(t, seed, "proof rejected by the backward checker (" + where + "): " + error, f);
        }
    }
    return answer;
}

// Larger unsatisfiable formulas for the proof runs, answer known by construction.
Cnf largeUnsat(Rng& rng, int kind)
{
    switch (kind) {
        case 0:
            return testcnf::parityOnGraph(rng, 8 + 2 * (int)rng.below(8), true);
        case 1:
            {
            const int pigeons = 4 + (int)rng.below(3);
            return testcnf::pigeonhole(pigeons, pigeons - 1);
        }
        default: {  // an inconsistent parity system over 30-60 variables, as clauses
            Cnf f;
            f.vars = 30 + (int)rng.below(31);
            // A cycle of 3-XORs whose sum is 1: x_i + x_{i+1} + y_i with the y summing oddly.
            const int n = f.vars / 2;
            bool total = false;
            for (int i = 1; i <= n; i++) {
                bool rhs = rng.chance(0.5);
                if (i == n) rhs = !total;
                else total ^= rhs;
                int a = i, b = i % n + 1;
                std::vector<int> e = {a, b};
                if (i % 2 == 0 && n + i / 2 <= f.vars) e.push_back(n + i / 2), addXor(f, rng, {n + i / 2}, false);
                addXor(f, rng, e, rhs);
            }
            addRandomClauses(f, rng, f.vars, 0.2, {0, 0, 1, 0, 0});
            shuffleClauses(f, rng);
            return f;
        }
    }
}

int checkFiles(const std::string& cnf_path, const std::string& proof_path, const std::string& form_name)
{
    static const char* names[4] = {"drat", "drat-text", "lrat", "lrat-text"};
    int k = 0;
    while (k < 4 && form_name != names[k]) k++;
    if (k == 4) return std::fprintf(stderr, "unknown proof form %s\n", form_name.c_str()), 2;
    const prooftest::Form& form = prooftest::kForms[k];
    const std::string cnf = readFile(cnf_path), proof = readFile(proof_path);
    const prooftest::Verdict v = prooftest::check(cnf, proof, form);
    std::printf("%s checker: %s%s\n", form.lrat ? "LRAT" : "forward DRAT", v.valid && v.refutes ? "refutes" : "rejected: ",
                v.valid && v.refutes ? "" : (v.valid ? "no empty clause" : v.error.c_str()));
    bool ok = v.valid && v.refutes;
    if (!form.lrat) {
        std::string error;
        dratcheck::Stats st;
        const bool b = dratcheck::checkBackward(cnf, proof, form.binary, &error, &st);
        std::printf("backward DRAT checker: %s%s (%ld lemmas, %ld checked, %ld by RAT)\n", b ? "refutes" : "rejected: ",
                    b ? "" : error.c_str(), st.lemmas, st.checked, st.rat);
        ok = ok && b;
    }
    return ok ? 0 : 1;
}

// The backward checker on hand-made proofs, so that a checker accepting everything cannot pass
// for one: each case with the verdict it must give, in both forms.
int selfTest()
{
    const std::string square = "p cnf 2 4\n1 2 0\n-1 2 0\n1 -2 0\n-1 -2 0\n";
    struct Case {
        const char* name;
        std::string cnf, proof;
        bool refutes;
    };
    const Case cases[] = {
        {"RUP lemmas", square, "2 0\n0\n", true},
        {"two RUP lemmas", square, "2 0\n1 0\n0\n", true},
        {"deletion before use", square, "d 1 2 0\n2 0\n0\n", false},
        {"deletion of an absent clause", square, "d 1 0\n2 0\n0\n", false},
        {"no empty clause", square, "2 0\n", false},
        {"a lemma neither RUP nor RAT, used", "p cnf 2 2\n1 2 0\n-1 -2 0\n", "1 0\n0\n", false},
        {"an unused lemma that is neither RUP nor RAT", "p cnf 4 5\n1 2 0\n-1 2 0\n1 -2 0\n-1 -2 0\n-3 4 0\n",
         "3 0\n2 0\n0\n", true},
        {"the same lemma, used", "p cnf 3 4\n1 2 0\n-1 2 0\n-1 -2 0\n-3 1 0\n", "3 0\n1 0\n0\n", false},
    };
    int bad = 0;
    for (const Case& c : cases)
        for (int binary = 0; binary < 2; binary++) {
            std::string proof = c.proof;
            if (binary) {
                // The text steps in the binary form: 'a' or 'd', variable-length literals, 0.
                std::string out;
                std::istringstream in(c.proof);
                std::string line;
                while (std::getline(in, line)) {
                    std::istringstream ls(line);
                    std::string tok;
                    bool first = true;
                    while (ls >> tok) {
                        if (first) out += tok == "d" ? 'd' : 'a';
                        first = false;
                        if (tok == "d") continue;
                        const long v = std::strtol(tok.c_str(), nullptr, 10);
                        uint64_t x = v == 0 ? 0 : 2 * (uint64_t)std::labs(v) + (v < 0);
                        do {
                            unsigned char b = x & 0x7f;
                            x >>= 7;
                            out += (char)(x ? (b | 0x80) : b);
                        } while (x);
                    }
                }
                proof = out;
            }
            std::string error;
            const bool got = dratcheck::checkBackward(c.cnf, proof, binary, &error);
            if (got != c.refutes) {
                bad++;
                std::printf("self-test %s (%s): %s, expected %s (%s)\n", c.name, binary ? "binary" : "text",
                            got ? "accepted" : "rejected", c.refutes ? "acceptance" : "rejection", error.c_str());
            }
        }
    std::printf("backward checker self-test: %d of %d cases wrong\n", bad, (int)(2 * sizeof(cases) / sizeof(cases[0])));
    return bad ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--check") return checkFiles(argv[2], argv[3], argv[4]);
    if (argc == 2 && std::string(argv[1]) == "--self-test") return selfTest();
    uint64_t first = 1, count = 1000;
    bool proofs = false, print = false;
    std::string only_setting, only_family;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) std::fprintf(stderr, "%s needs a value\n", a.c_str()), std::exit(2);
            return argv[++i];
        };
        if (a == "--seed") first = std::strtoull(next().c_str(), nullptr, 10);
        else if (a == "--count") count = std::strtoull(next().c_str(), nullptr, 10);
        else if (a == "--proofs") proofs = true;
        else if (a == "--print") print = true;
        else if (a == "--setting") only_setting = next();
        else if (a == "--family") only_family = next();
        else if (a == "--dump") dumpDir = next();
        else {
            std::fprintf(stderr,
                         "usage: %s [--seed S] [--count N] [--proofs] [--setting NAME] [--family NAME] [--dump DIR] [--print]\n",
                         argv[0]);
            return 2;
        }
    }
    Totals t;
    TempDir tmp;
    const uint64_t last = first + count;
    for (uint64_t seed = first; seed < last; seed++) {
        Rng rng(seed * 0x2545F4914F6CDD1DULL + 0x5eed);
        const int family = (int)(seed % families().size());
        if (!only_family.empty() && only_family != families()[family].name) continue;
        const int interval = 1 + (int)rng.below(rng.chance(0.5) ? 4 : 50);
        const bool large = proofs && seed % 10 == 0;
        const Cnf f = large ? largeUnsat(rng, (int)(seed / 10 % 3)) : formula(family, rng);
        if (print) std::printf("c family %s, inprocess-int %d\n%s", large ? "large-unsat" : families()[family].name, interval,
                               testcnf::toDimacs(f).c_str());
        const bool expected = large ? false : testcnf::bruteForceSatisfiable(f);
        t.formulas++;
        t.per_family[family]++;
        (expected ? t.sat : t.unsat)++;
        for (size_t k = 0; k < settings().size(); k++) {
            const Setting& s = settings()[k];
            if (!only_setting.empty() && only_setting != s.name) continue;
            if (proofs) {
                // Proofs: the unsatisfiable ones, with and without rounds during the search and
                // with -extended, one form each by turn.
                if (expected) continue;
                const prooftest::Form& form = prooftest::kForms[(seed + k) % 4];
                const lbool got = proofRun(f, s, interval, form, seed, t, tmp.path());
                t.solves++;
                if (got != l_False)
                    fault(t, seed, std::string(s.name) + ": " + name(got) + ", expected UNSAT", f);
                continue;
            }
            Solver S;
            if (!configure(S, s, interval)) return 2;
            const lbool got = solve(S, f);
            t.solves++;
            t.removed += S.simp_stats.eliminated + S.simp_stats.substituted;
            t.rounds += S.simp_rounds;
            t.xors += S.simp_stats.xors;
            t.xor_facts += S.simp_stats.xor_facts;
            if (got != (expected ? l_True : l_False)) {
                fault(t, seed, std::string(s.name) + ": " + name(got) + ", brute force " + (expected ? "SAT" : "UNSAT"), f);
                continue;
            }
            if (got == l_True) {
                std::vector<testcnf::Value> m;
                for (int v = 0; v < S.model.size(); v++)
                    m.push_back(S.model[v] == l_True ? testcnf::Value::True
                                                     : S.model[v] == l_False ? testcnf::Value::False : testcnf::Value::Undef);
                int failed = -1;
                if (!testcnf::satisfiesAll(f, m, &failed))
                    fault(t, seed, std::string(s.name) + ": the model falsifies clause " + std::to_string(failed + 1), f);
            }
        }
    }
    std::printf("seeds %llu..%llu: %llu formulas (%llu sat, %llu unsat), %llu solves, %llu faults; ", (unsigned long long)first,
                (unsigned long long)(last - 1), (unsigned long long)t.formulas, (unsigned long long)t.sat,
                (unsigned long long)t.unsat, (unsigned long long)t.solves, (unsigned long long)t.faults);
    if (proofs)
        std::printf("%llu proofs checked (%llu also backward: %llu lemmas checked, %llu needed RAT), %llu rejected\n",
                    (unsigned long long)t.proofs, (unsigned long long)t.backward, (unsigned long long)t.lemmas_checked,
                    (unsigned long long)t.lemmas_rat, (unsigned long long)t.proof_faults);
    else
        std::printf("%llu variables removed, %llu rounds during the search, %llu XOR constraints found, %llu facts derived\n",
                    (unsigned long long)t.removed, (unsigned long long)t.rounds, (unsigned long long)t.xors,
                    (unsigned long long)t.xor_facts);
    std::printf("per family:");
    for (size_t i = 0; i < families().size(); i++) std::printf(" %s %llu", families()[i].name, (unsigned long long)t.per_family[i]);
    std::printf("\n");
    return t.faults ? 1 : 0;
}
