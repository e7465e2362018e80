// The in-place quicksort and the indexed variable heap, with their exact tie behaviour.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "mtl/Heap.h"
#include "mtl/Sort.h"
#include "mtl/Vec.h"

using namespace Ostrel;

namespace {

struct Item {
    int key;
    int id;
};

// Compares keys only and logs every call, so the first comparison shows which algorithm ran.
struct KeyLt {
    std::vector<std::pair<int, int>>* log;  // (id of x, id of y) per call
    bool operator()(const Item& x, const Item& y)
    {
        if (log) log->push_back({x.id, y.id});
        return x.key < y.key;
    }
};

std::vector<int> idsOf(const vec<Item>& v)
{
    std::vector<int> ids;
    for (int i = 0; i < v.size(); i++) ids.push_back(v[i].id);
    return ids;
}

void fillItems(vec<Item>& v, const std::vector<int>& keys)
{
    for (int i = 0; i < (int)keys.size(); i++) v.push(Item{keys[i], i});
}

// Order of the solver's decision heaps: larger activity first.
struct ActivityLt {
    const vec<double>& activity;
    explicit ActivityLt(const vec<double>& a) : activity(a) {}
    bool operator()(int x, int y) const { return activity[x] > activity[y]; }
};

std::vector<int> drain(Heap<ActivityLt>& h)
{
    std::vector<int> out;
    while (!h.empty()) out.push_back(h.removeMin());
    return out;
}

}  // namespace

TEST(Sort, FifteenElementsUseSelectionSortSixteenPartitionAroundPositionEight)
{
    for (int n : {15, 16}) {
        std::vector<int> keys;
        for (int i = 0; i < n; i++) keys.push_back((i * 7) % n);  // a permutation of 0..n-1
        vec<Item> v;
        fillItems(v, keys);
        std::vector<std::pair<int, int>> log;
        sort(v, KeyLt{&log});
        ASSERT_FALSE(log.empty());
        if (n == 15)
            EXPECT_EQ(log[0], std::make_pair(1, 0)) << "selection sort first compares element 1 with element 0";
        else
            EXPECT_EQ(log[0], std::make_pair(0, 8)) << "quicksort first compares element 0 with the pivot at 16/2";
        for (int i = 0; i < n; i++) EXPECT_EQ(v[i].key, i);
    }
}

TEST(Sort, EqualElementsFifteenStayTheySixteenAreReversedByTheSwaps)
{
    // Selection sort never swaps equal elements (strictly-less test keeps the first as best).
    vec<Item> v15;
    fillItems(v15, std::vector<int>(15, 4));
    sort(v15, KeyLt{nullptr});
    std::vector<int> ident(15);
    for (int i = 0; i < 15; i++) ident[i] = i;
    EXPECT_EQ(idsOf(v15), ident);

    // Both quicksort scans stop on every equal element, so the first partition swaps the pairs
    // (0,15), (1,14), ..., (7,8) and stops with i = 8; both halves are then left alone.
    vec<Item> v16;
    fillItems(v16, std::vector<int>(16, 4));
    sort(v16, KeyLt{nullptr});
    std::vector<int> reversed(16);
    for (int i = 0; i < 16; i++) reversed[i] = 15 - i;
    EXPECT_EQ(idsOf(v16), reversed);
}

TEST(Sort, ManyEqualElementsTerminateAndSortedOutputMatchesReference)
{
    vec<int> same(200000, 3);
    sort(same);  // would run off the array or take quadratic time if the scans did not stop on equals
    EXPECT_EQ(same.size(), 200000);
    EXPECT_EQ(same[0], 3);
    EXPECT_EQ(same[199999], 3);

    std::mt19937 rng(12345);
    for (int n : {0, 1, 2, 3, 15, 16, 17, 31, 100, 1000, 5000}) {
        for (int range : {2, 10, 1000000}) {
            vec<int> v;
            std::vector<int> ref;
            for (int i = 0; i < n; i++) {
                int x = (int)(rng() % range) - range / 2;
                v.push(x);
                ref.push_back(x);
            }
            sort(v);
            std::sort(ref.begin(), ref.end());
            std::vector<int> got(n);
            for (int i = 0; i < n; i++) got[i] = v[i];
            EXPECT_EQ(got, ref) << "n=" << n << " range=" << range;
        }
    }
}

TEST(Sort, CustomOrderOnPlainArray)
{
    int a[20];
    for (int i = 0; i < 20; i++) a[i] = (i * 13) % 20;
    sort(a, 20, [](int x, int y) { return x > y; });
    for (int i = 0; i < 20; i++) EXPECT_EQ(a[i], 19 - i);
}

TEST(Heap, EqualActivitiesNeverSwapRemovalOrderFollowsPositions)
{
    vec<double> act(7, 1.0);
    Heap<ActivityLt> h{ActivityLt(act)};
    for (int v = 0; v < 7; v++) h.insert(v);
    // Inserting equal keys moves nothing: the heap array is the insertion order.
    for (int i = 0; i < 7; i++) EXPECT_EQ(h[i], i);
    // removeMin puts the last element on top, and it stays there (a tie is not "less").
    EXPECT_EQ(drain(h), (std::vector<int>{0, 6, 5, 4, 3, 2, 1}));
}

TEST(Heap, EqualChildrenTheLeftOneIsTaken)
{
    // Top 0 weakest after a change; children 1 and 2 tie: the left child rises.
    vec<double> act(3, 5.0);
    Heap<ActivityLt> h{ActivityLt(act)};
    for (int v = 0; v < 3; v++) h.insert(v);
    act[0] = 1.0;
    h.increase(0);
    EXPECT_EQ(h[0], 1);
    EXPECT_EQ(h[1], 0);
    EXPECT_EQ(h[2], 2);
}

TEST(Heap, OrdersByActivityAndRepositionsAfterChanges)
{
    std::mt19937 rng(7);
    vec<double> act;
    for (int v = 0; v < 300; v++) act.push((double)(rng() % 50));  // many ties
    Heap<ActivityLt> h{ActivityLt(act)};
    for (int v = 299; v >= 0; v--) h.insert(v);
    EXPECT_EQ(h.size(), 300);

    act[123] = 1000.0;  // grew: moves towards the top
    h.decrease(123);
    EXPECT_EQ(h[0], 123);
    act[123] = -1.0;  // fell: moves away from the top
    h.increase(123);
    EXPECT_NE(h[0], 123);

    std::vector<int> order = drain(h);
    ASSERT_EQ(order.size(), 300u);
    EXPECT_EQ(order.back(), 123);
    for (size_t i = 1; i < order.size(); i++) EXPECT_GE(act[order[i - 1]], act[order[i]]) << "at " << i;
    for (int v = 0; v < 300; v++) EXPECT_FALSE(h.inHeap(v));
}

TEST(Heap, InsertGrowsIndicesWithAbsentEntries)
{
    vec<double> act(20, 0.0);
    act[10] = 3.0;
    Heap<ActivityLt> h{ActivityLt(act)};
    for (int v = 0; v < 3; v++) h.insert(v);
    EXPECT_FALSE(h.inHeap(3));
    EXPECT_FALSE(h.inHeap(10));  // beyond indices: simply not in the heap

    h.insert(10);
    EXPECT_TRUE(h.inHeap(10));
    for (int v = 3; v < 10; v++) EXPECT_FALSE(h.inHeap(v)) << v;
    EXPECT_FALSE(h.inHeap(11));
    EXPECT_EQ(h[0], 10);  // largest activity rose to the top
    EXPECT_EQ(h.size(), 4);

    // The new entries were -1, so these inserts pass the not-yet-in-heap check.
    for (int v = 3; v < 10; v++) h.insert(v);
    EXPECT_EQ(h.size(), 11);
    EXPECT_EQ(h.removeMin(), 10);
}

TEST(Heap, RemoveMinOfSingleElement)
{
    vec<double> act(5, 0.0);
    Heap<ActivityLt> h{ActivityLt(act)};
    h.insert(4);
    EXPECT_EQ(h.removeMin(), 4);
    EXPECT_TRUE(h.empty());
    EXPECT_EQ(h.size(), 0);
    EXPECT_FALSE(h.inHeap(4));
    h.insert(4);  // may come back
    EXPECT_TRUE(h.inHeap(4));
}

TEST(Heap, BuildReplacesContent)
{
    vec<double> act;
    for (double a : {1.0, 9.0, 3.0, 7.0, 5.0, 2.0}) act.push(a);
    Heap<ActivityLt> h{ActivityLt(act)};
    for (int v = 0; v < 6; v++) h.insert(v);

    vec<int> none;
    h.build(none);
    EXPECT_TRUE(h.empty());
    for (int v = 0; v < 6; v++) EXPECT_FALSE(h.inHeap(v)) << v;

    vec<int> some;
    for (int v : {0, 2, 4, 5}) some.push(v);
    h.build(some);
    EXPECT_EQ(h.size(), 4);
    EXPECT_FALSE(h.inHeap(1));
    EXPECT_FALSE(h.inHeap(3));
    EXPECT_EQ(drain(h), (std::vector<int>{4, 2, 5, 0}));

    // Build from equal activities: percolateDown never moves a tie, the list order stays.
    vec<double> flat(5, 2.0);
    Heap<ActivityLt> g{ActivityLt(flat)};
    for (int v = 0; v < 5; v++) g.insert(v);
    vec<int> list;
    for (int v : {3, 1, 4, 0, 2}) list.push(v);
    g.build(list);
    for (int i = 0; i < 5; i++) EXPECT_EQ(g[i], list[i]);
}
