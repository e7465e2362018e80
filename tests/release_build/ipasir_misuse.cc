// Misuse of the C interface as the release build compiles it (assertions off): each call is
// refused and the solver stays sound. Runs under the sanitizers too, which would see any
// access out of bounds.
#include <gtest/gtest.h>

#include <climits>

#include "core/brivane.h"

#ifndef NDEBUG
#error "this test checks the interface compiled without assertions"
#endif

TEST(IpasirRelease, MisuseIsRefusedWithoutHarm)
{
    void* s = ipasir_init();
    EXPECT_EQ(ipasir_val(s, 1), 0);  // no solve yet
    EXPECT_EQ(ipasir_failed(s, 1), 0);
    ipasir_assume(s, 0);
    ipasir_assume(s, INT_MIN);
    ipasir_add(s, 1);
    ipasir_add(s, 1 << 30);  // beyond the largest variable
    ipasir_add(s, INT_MIN);  // spoils the clause being built: it is dropped when it ends
    EXPECT_EQ(ipasir_solve(s), 0);  // a clause is still open
    ipasir_add(s, 0);
    ipasir_add(s, -2);
    ipasir_add(s, 0);
    ASSERT_EQ(ipasir_solve(s), 10);
    EXPECT_EQ(ipasir_val(s, -2), -2);
    EXPECT_EQ(ipasir_val(s, 0), 0);
    EXPECT_EQ(ipasir_val(s, INT_MIN), 0);
    EXPECT_EQ(ipasir_val(s, INT_MAX), 0);  // never mentioned
    EXPECT_EQ(ipasir_failed(s, -2), 0);  // not in the UNSAT state
    // The dropped clause (1) never reached the solver: assuming -1 is consistent.
    ipasir_assume(s, -1);
    EXPECT_EQ(ipasir_solve(s), 10);
    ipasir_assume(s, 2);
    ASSERT_EQ(ipasir_solve(s), 20);
    EXPECT_EQ(ipasir_failed(s, 2), 1);
    EXPECT_EQ(ipasir_failed(s, 0), 0);
    EXPECT_EQ(ipasir_failed(s, INT_MIN), 0);
    EXPECT_EQ(ipasir_failed(s, INT_MAX), 0);
    EXPECT_EQ(ipasir_val(s, 2), 0);  // not in the SAT state
    ipasir_release(s);
}

TEST(IpasirRelease, AdditionsRefuseMisuse)
{
    void* s = ipasir_init();
    int32_t bad[2] = {1, 0}, out[4] = {7, 7, 7, 7}, count = 9;
    EXPECT_EQ(brivane_propagate(s, bad, 2, out, 4, &count), -1);  // 0 is not a literal
    EXPECT_EQ(count, 0);
    EXPECT_EQ(brivane_propagate(s, nullptr, 1, out, 4, &count), -1);
    EXPECT_EQ(brivane_propagate(s, bad, 1, nullptr, 4, &count), -1);
    EXPECT_EQ(brivane_propagate(s, bad, -1, out, 4, &count), -1);
    EXPECT_EQ(out[0], 7);
    brivane_phase(s, 0);
    brivane_phase(s, INT_MIN);
    brivane_unphase(s, 1 << 30);
    EXPECT_EQ(brivane_model(s, nullptr, 3), -1);
    EXPECT_EQ(brivane_read_dimacs(s, nullptr), 1);
    EXPECT_EQ(brivane_statistic(s, nullptr), -1);
    ipasir_add(s, 2);  // a clause left open
    EXPECT_EQ(brivane_propagate(s, bad, 1, out, 4, &count), -1);
    ipasir_add(s, 0);
    EXPECT_EQ(brivane_propagate(s, bad, 1, out, 4, &count), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(brivane_vars(s), 2);
    ASSERT_EQ(ipasir_solve(s), 10);
    EXPECT_EQ(brivane_statistic(s, "clauses"), 1);
    ipasir_release(s);
}
