// Two typical clients of the incremental interface, compared with brute force: a MaxSAT solver
// that lowers a bound on the falsified soft clauses through a unary counter and assumptions
// (clauses added between solves as the counter grows), and a backbone finder that tests each
// literal of a model under the opposite assumption.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/brivane.h"
#include "support/random_cnf.h"

using namespace testcnf;

namespace {

void add(void* s, const Clause& c)
{
    for (int l : c) ipasir_add(s, l);
    ipasir_add(s, 0);
}

int falsified(const std::vector<Clause>& soft, unsigned bits)
{
    int n = 0;
    for (const Clause& c : soft)
        if (std::none_of(c.begin(), c.end(), [&](int l) { return ((bits >> (std::abs(l) - 1)) & 1) == (l > 0 ? 1u : 0u); })) n++;
    return n;
}

// Minimum number of falsified soft clauses over all assignments of vars variables.
int bruteOptimum(int vars, const std::vector<Clause>& soft)
{
    int best = (int)soft.size();
    for (unsigned bits = 0; bits < (1u << vars); bits++) best = std::min(best, falsified(soft, bits));
    return best;
}

// Bound lowering: soft clause i gets a relaxation variable r_i; counter variable s(i, j) is
// implied when at least j of r_1..r_i are true, so assuming -s(m, k+1) allows at most k
// falsified soft clauses. The counter's rows are added one soft clause at a time between solves.
int maxsatByBoundLowering(int vars, const std::vector<Clause>& soft)
{
    void* s = ipasir_init();
    const int m = (int)soft.size();
    int next = vars + 1;
    std::vector<int> relax(m);
    std::vector<std::vector<int>> cnt(m + 1, std::vector<int>(m + 2, 0));  // cnt[i][j], j >= 1
    for (int i = 1; i <= m; i++) {
        relax[i - 1] = next++;
        Clause c = soft[i - 1];
        c.push_back(relax[i - 1]);
        add(s, c);
        for (int j = 1; j <= i; j++) cnt[i][j] = next++;
        add(s, {-relax[i - 1], cnt[i][1]});
        for (int j = 1; j < i; j++) {
            add(s, {-cnt[i - 1][j], cnt[i][j]});
            add(s, {-relax[i - 1], -cnt[i - 1][j], cnt[i][j + 1]});
        }
        // An early solve with the counter so far, as clients that build incrementally do.
        if (i % 7 == 0) {
            EXPECT_EQ(ipasir_solve(s), 10);
        }
    }
    int best = m;
    for (;;) {
        if (best == 0) break;
        ipasir_assume(s, -cnt[m][best]);  // at most best - 1 falsified
        int r = ipasir_solve(s);
        if (r == 20) {
            EXPECT_TRUE(ipasir_failed(s, -cnt[m][best]));
            break;
        }
        EXPECT_EQ(r, 10);
        if (r != 10) break;
        unsigned bits = 0;
        for (int v = 1; v <= vars; v++)
            if (ipasir_val(s, v) > 0) bits |= 1u << (v - 1);
        int cost = falsified(soft, bits);
        EXPECT_LT(cost, best) << "the model breaks the bound";
        if (cost >= best) break;
        best = cost;
    }
    ipasir_release(s);
    return best;
}

TEST(IncrementalClients, MaxSatOptimumByBoundLowering)
{
    for (uint64_t seed = 1; seed <= 150; seed++) {
        Rng rng(seed);
        int vars = 8 + (int)rng.below(7);
        Cnf f = randomKSat(rng, vars, (int)(vars * (5 + 3 * rng.unit())), 1 + (int)rng.below(3));
        ASSERT_EQ(maxsatByBoundLowering(vars, f.clauses), bruteOptimum(vars, f.clauses)) << "seed " << seed;
    }
}

TEST(IncrementalClients, BackboneByAssumptions)
{
    int backbones = 0;
    for (uint64_t seed = 1; seed <= 200; seed++) {
        Rng rng(seed);
        int vars = 10 + (int)rng.below(8);
        Cnf f = randomKSat(rng, vars, (int)(vars * (3.8 + 0.6 * rng.unit())), 3);
        std::vector<unsigned> models;
        for (unsigned bits = 0; bits < (1u << vars); bits++)
            if (falsified(f.clauses, bits) == 0) models.push_back(bits);
        void* s = ipasir_init();
        for (const Clause& c : f.clauses) add(s, c);
        int r = ipasir_solve(s);
        ASSERT_EQ(r, models.empty() ? 20 : 10) << "seed " << seed;
        if (r == 10) {
            std::vector<int> model(vars + 1);
            for (int v = 1; v <= vars; v++) model[v] = ipasir_val(s, v) > 0 ? v : -v;
            for (int v = 1; v <= vars; v++) {
                ipasir_assume(s, -model[v]);
                bool backbone = ipasir_solve(s) == 20;
                bool expected = std::all_of(models.begin(), models.end(), [&](unsigned b) { return ((b >> (v - 1)) & 1) == (model[v] > 0 ? 1u : 0u); });
                ASSERT_EQ(backbone, expected) << "seed " << seed << " variable " << v;
                backbones += backbone;
            }
        }
        ipasir_release(s);
    }
    EXPECT_GT(backbones, 0);
}

}  // namespace
