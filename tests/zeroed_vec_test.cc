// The zero-filled array behind the watch-list heads.
#include <gtest/gtest.h>

#include <cstdint>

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
