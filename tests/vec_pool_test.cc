// The pool behind the watch lists: many arrays in shared pages, each behaving as a vector.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "mtl/VecPool.h"

using namespace Ostrel;

namespace {

struct Item {
    uint32_t a, b;
};

typedef VecPool<Item> Pool;

struct Lists {
    Pool pool;
    std::vector<Pool::Head> heads;
    explicit Lists(int n) : heads(n) {}
    PoolVec<Item> operator[](int i) { return PoolVec<Item>(pool, heads[i]); }
};

void expectSame(Lists& lists, const std::vector<std::vector<uint32_t>>& model)
{
    for (size_t k = 0; k < model.size(); k++) {
        PoolVec<Item> l = lists[k];
        ASSERT_EQ(l.size(), (int)model[k].size()) << "list " << k;
        ASSERT_GE(l.capacity(), l.size()) << "list " << k;
        if (l.size() == 0) continue;
        for (int i = 0; i < l.size(); i++) {
            ASSERT_EQ(l[i].a, model[k][i]) << "list " << k << " position " << i;
            ASSERT_EQ(l[i].b, ~model[k][i]) << "list " << k << " position " << i;
        }
    }
}

}  // namespace

// Random pushes, pops, shrinks, reservations and releases over many lists, some of which grow
// past the shared pages and fall back again, always agree with plain vectors.
TEST(VecPool, ManyListsBehaveAsVectors)
{
    const int n = 300;
    Lists lists(n);
    std::vector<std::vector<uint32_t>> model(n);
    std::mt19937 rng(12345);
    uint32_t next = 1;
    for (int round = 0; round < 200000; round++) {
        int k = rng() % n;
        // A few lists get long runs of pushes so that they leave the shared pages.
        if (k < 3 && rng() % 4 == 0) {
            int m = 500 + rng() % 2000;
            for (int i = 0; i < m; i++, next++) {
                lists[k].push(Item{next, ~next});
                model[k].push_back(next);
            }
            continue;
        }
        PoolVec<Item> l = lists[k];
        switch (rng() % 8) {
        case 0:
        case 1:
        case 2:
            l.push(Item{next, ~next});
            model[k].push_back(next++);
            break;
        case 3:
            if (!model[k].empty()) {
                l.pop();
                model[k].pop_back();
            }
            break;
        case 4: {
            int cut = model[k].empty() ? 0 : rng() % (model[k].size() + 1);
            l.shrink(cut);
            model[k].resize(model[k].size() - cut);
            break;
        }
        case 5: {
            int want = model[k].size() + rng() % 40;
            l.capacity(want);
            ASSERT_GE(l.capacity(), want);
            for (int i = (int)model[k].size(); i < want; i++, next++) {
                l.push_(Item{next, ~next});
                model[k].push_back(next);
            }
            break;
        }
        case 6:
            if (rng() % 16 == 0) {
                l.clear(true);
                model[k].clear();
                ASSERT_EQ(l.capacity(), 0);
            }
            break;
        case 7:
            l.clear();
            model[k].clear();
            break;
        }
        if (round % 20000 == 0) expectSame(lists, model);
    }
    expectSame(lists, model);
}

// Propagation walks one list by pointer while it appends to others.
TEST(VecPool, ArrayStaysInPlaceWhileOthersGrow)
{
    Lists lists(50);
    for (uint32_t i = 0; i < 7; i++) lists[0].push(Item{i, ~i});
    Item* before = lists[0].data();
    for (uint32_t round = 0; round < 3000; round++)
        for (int k = 1; k < 50; k++) lists[k].push(Item{round, ~round});
    EXPECT_EQ(lists[0].data(), before);
    for (uint32_t i = 0; i < 7; i++) EXPECT_EQ(before[i].a, i);
}

TEST(VecPool, SlotLeftByAGrowingArrayIsReused)
{
    Lists lists(2);
    for (uint32_t i = 0; i < 4; i++) lists[0].push(Item{i, ~i});
    ASSERT_EQ(lists[0].capacity(), 4);
    Item* old_slot = lists[0].data();
    lists[0].push(Item{4, ~4u});  // moves to a slot of 5
    EXPECT_NE(lists[0].data(), old_slot);
    lists[1].capacity(4);
    EXPECT_EQ(lists[1].data(), old_slot);
    for (uint32_t i = 0; i < 5; i++) EXPECT_EQ(lists[0][i].a, i);
}

// Appending one at a time, an array is at most one element larger than needed up to 16, then
// a quarter; past 1024 it has a block of its own that grows by half.
TEST(VecPool, AppendingGrowsBySmallSteps)
{
    Lists lists(1);
    std::vector<int> caps;
    for (uint32_t i = 0; i < 3000; i++) {
        lists[0].push(Item{i, ~i});
        if (caps.empty() || caps.back() != lists[0].capacity()) caps.push_back(lists[0].capacity());
    }
    std::vector<int> expected = {1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,   12,   13,   14,  15,
                                 16,  20,  25,  31,  38,  47,  58,  72,  90,  112, 140,  175,  218,  272, 340,
                                 425, 531, 663, 828, 1024, 1536, 2304, 3456};
    EXPECT_EQ(caps, expected);
    for (uint32_t i = 0; i < 3000; i++) ASSERT_EQ(lists[0][i].a, i);
}

// Shrinking keeps the slot, as a vector keeps its storage.
TEST(VecPool, ShrinkKeepsTheSlot)
{
    Lists lists(1);
    for (uint32_t i = 0; i < 40; i++) lists[0].push(Item{i, ~i});
    Item* slot = lists[0].data();
    int cap = lists[0].capacity();
    lists[0].shrink(38);
    EXPECT_EQ(lists[0].size(), 2);
    EXPECT_EQ(lists[0].capacity(), cap);
    EXPECT_EQ(lists[0].data(), slot);
    lists[0].clear(true);
    EXPECT_EQ(lists[0].capacity(), 0);
    EXPECT_EQ(lists[0].data(), nullptr);
}

TEST(VecPool, GrowthPastTheIntRangeThrows)
{
    Pool pool;
    Pool::Head h;
    EXPECT_THROW(pool.grow(h, (uint64_t)INT32_MAX + 1), OutOfMemoryException);
    EXPECT_EQ(h.ref, Pool::Ref_None);
    EXPECT_EQ(h.sz, 0u);
}
