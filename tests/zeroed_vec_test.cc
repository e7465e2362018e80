// The zero-filled array behind the watch-list heads and the per-variable scores.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "mtl/ZeroedVec.h"

using namespace Ostrel;

TEST(ZeroedVec, NewElementsAreZeroAndWrittenOnesSurviveGrowth)
{
    ZeroedVec<uint64_t> v;
    EXPECT_EQ(v.size(), 0);
    v.growTo(10);
    for (int i = 0; i < 10; i++) ASSERT_EQ(v[i], 0u) << i;
    for (int i = 0; i < 10; i++) v[i] = 1000 + i;
    // Far past the first mapping, so that it has to be extended or moved.
    v.growTo(3000000);
    EXPECT_EQ(v.size(), 3000000);
    for (int i = 0; i < 10; i++) ASSERT_EQ(v[i], 1000u + i) << i;
    for (int i = 10; i < 3000000; i += 4099) ASSERT_EQ(v[i], 0u) << i;
    v[2999999] = 7;
    v.growTo(5);  // never shrinks
    EXPECT_EQ(v.size(), 3000000);
    EXPECT_EQ(v[2999999], 7u);
}

TEST(ZeroedVec, ClearForgetsTheValues)
{
    ZeroedVec<char> v;
    v.growTo(100000);
    for (int i = 0; i < 100000; i++) v[i] = 1;
    v.clear();
    EXPECT_EQ(v.size(), 0);
    v.growTo(100000);
    for (int i = 0; i < 100000; i++) ASSERT_EQ(v[i], 0) << i;
    v.clear(true);
    v.growTo(3);
    EXPECT_EQ(v[2], 0);
}

// Pages of the mapping that are resident, as the system reports them.
static size_t residentPages(const void* base, size_t bytes)
{
    size_t page = (size_t)sysconf(_SC_PAGESIZE);
    size_t n = (bytes + page - 1) / page;
    std::vector<unsigned char> in(n);
    if (mincore(const_cast<void*>(base), bytes, in.data()) != 0) return SIZE_MAX;
    size_t r = 0;
    for (unsigned char b : in) r += b & 1;
    return r;
}

TEST(ZeroedVec, PushedZerosCostNoMemoryAndOtherValuesAreKept)
{
    ZeroedVec<double> v;
    const int n = 1 << 20;  // 8 MB of doubles
    for (int i = 0; i < n; i++) v.push(0.0);
    ASSERT_EQ(v.size(), n);
    const double* base = v;
    EXPECT_EQ(residentPages(base, (size_t)n * sizeof(double)), 0u);

    // One write makes its page resident (a huge page at most, where the system uses them).
    v[n / 2] = 2.5;
    size_t after = residentPages(base, (size_t)n * sizeof(double));
    EXPECT_GE(after, 1u);
    EXPECT_LE(after, (size_t)(2 << 20) / (size_t)sysconf(_SC_PAGESIZE));

    // Values that are not all zero bytes are written, negative zero among them.
    v.push(-0.0);
    v.push(1e-300);
    v.push();
    EXPECT_TRUE(std::signbit(v[n]));
    EXPECT_EQ(v[n + 1], 1e-300);
    EXPECT_EQ(v[n + 2], 0.0);
    EXPECT_FALSE(std::signbit(v[n + 2]));
    EXPECT_EQ(v[n / 2], 2.5);
}
