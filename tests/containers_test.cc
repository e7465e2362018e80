// The growable vector, the value types (Var, Lit, lbool, CRef) and remove().
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "core/Solver.h"
#include "core/SolverTypes.h"
#include "mtl/Alg.h"
#include "mtl/Vec.h"

using namespace Ostrel;

namespace {

// Records every distinct capacity a vector passes through while elements are pushed one by one.
template <class T>
std::vector<int> capacitiesWhilePushing(int pushes)
{
    vec<T> v;
    std::vector<int> caps;
    for (int i = 0; i < pushes; i++) {
        v.push(T());
        if (caps.empty() || caps.back() != v.capacity()) caps.push_back(v.capacity());
    }
    return caps;
}

}  // namespace

TEST(Vec, EmptyHasNoStorageAndFirstPushAllocatesTwo)
{
    vec<int> v;
    EXPECT_EQ(v.size(), 0);
    EXPECT_EQ(v.capacity(), 0);
    EXPECT_EQ((int*)v, nullptr);
    v.push(7);
    EXPECT_EQ(v.capacity(), 2);
    EXPECT_NE((int*)v, nullptr);
}

TEST(Vec, CapacitySequenceIsTheSameForEveryElementSize)
{
    const std::vector<int> expected = {2, 4, 8, 14, 22, 34, 52, 80, 122, 184, 278};
    EXPECT_EQ(capacitiesWhilePushing<char>(278), expected);
    EXPECT_EQ(capacitiesWhilePushing<int>(278), expected);
    EXPECT_EQ(capacitiesWhilePushing<double>(278), expected);
    EXPECT_EQ(capacitiesWhilePushing<Lit>(278), expected);
}

TEST(Vec, LargeRequestGrowsStraightToIt)
{
    vec<int> v;
    v.capacity(101);  // (101 - 0 + 1) rounded down to even beats (0/2 + 2)
    EXPECT_EQ(v.capacity(), 102);
    v.capacity(103);  // now half the capacity plus two wins: 102 + 52
    EXPECT_EQ(v.capacity(), 154);
    v.capacity(10);  // already enough: nothing happens
    EXPECT_EQ(v.capacity(), 154);
}

TEST(Vec, CapacityOverflowThrowsWithoutTouchingStorage)
{
    vec<char> empty;
    EXPECT_THROW(empty.capacity(INT_MAX), OutOfMemoryException);
    EXPECT_EQ(empty.capacity(), 0);
    EXPECT_EQ((char*)empty, nullptr);
    EXPECT_THROW(empty.growTo(INT_MAX), OutOfMemoryException);
    EXPECT_EQ(empty.size(), 0);

    vec<int> v;
    v.push(41);
    v.push(42);
    int* before = v;
    EXPECT_THROW(v.capacity(INT_MAX), OutOfMemoryException);  // rounds up to 2^31
    EXPECT_THROW(v.growTo(INT_MAX), OutOfMemoryException);
    EXPECT_EQ((int*)v, before);
    EXPECT_EQ(v.capacity(), 2);
    ASSERT_EQ(v.size(), 2);
    EXPECT_EQ(v[0], 41);
    EXPECT_EQ(v[1], 42);
}

TEST(Vec, ClearKeepsStorageClearTrueReleasesIt)
{
    vec<int> v;
    for (int i = 0; i < 10; i++) v.push(i);
    int* storage = v;
    int cap = v.capacity();

    v.clear();
    EXPECT_EQ(v.size(), 0);
    EXPECT_EQ(v.capacity(), cap);
    for (int i = 0; i < 10; i++) v.push(100 + i);
    EXPECT_EQ((int*)v, storage);  // reused, no reallocation
    EXPECT_EQ(v.capacity(), cap);
    EXPECT_EQ(v[9], 109);

    v.clear(true);
    EXPECT_EQ(v.size(), 0);
    EXPECT_EQ(v.capacity(), 0);
    EXPECT_EQ((int*)v, nullptr);
    v.push(1);
    EXPECT_EQ(v.capacity(), 2);
}

TEST(Vec, GrowToAddsDefaultOrPadElementsOnlyWhenLarger)
{
    vec<int> v;
    v.push(5);
    v.push(6);
    v.push(7);
    v.growTo(2);
    EXPECT_EQ(v.size(), 3);
    v.growTo(3, 99);
    EXPECT_EQ(v.size(), 3);
    EXPECT_EQ(v[2], 7);

    v.growTo(6);
    ASSERT_EQ(v.size(), 6);
    EXPECT_EQ(v[0], 5);
    EXPECT_EQ(v[3], 0);
    EXPECT_EQ(v[5], 0);

    v.growTo(8, -3);
    ASSERT_EQ(v.size(), 8);
    EXPECT_EQ(v[5], 0);
    EXPECT_EQ(v[6], -3);
    EXPECT_EQ(v[7], -3);

    // Default elements of the other instances: Lit 0, lbool l_True, empty inner vector.
    vec<Lit> lits(2);
    EXPECT_EQ(lits[1].x, 0);
    vec<lbool> vals(2);
    EXPECT_EQ(vals[1].raw(), 0);
    vec<vec<int>> nested(3);
    EXPECT_EQ(nested[2].size(), 0);
    EXPECT_EQ(nested[2].capacity(), 0);
    vec<double> pad(4, 2.5);
    EXPECT_EQ(pad.size(), 4);
    EXPECT_EQ(pad[3], 2.5);
}

TEST(Vec, ShrinkPopAndLast)
{
    vec<int> v;
    for (int i = 0; i < 6; i++) v.push(i);
    int cap = v.capacity();
    v.shrink(2);
    EXPECT_EQ(v.size(), 4);
    EXPECT_EQ(v.last(), 3);
    v.pop();
    EXPECT_EQ(v.last(), 2);
    EXPECT_EQ(v.capacity(), cap);
    v.push_(9);  // room is there: no growth
    EXPECT_EQ(v.last(), 9);
    EXPECT_EQ(v.capacity(), cap);
}

TEST(Vec, MoveToHandsOverStorageAndEmptiesSource)
{
    vec<int> src, dst;
    for (int i = 0; i < 5; i++) src.push(i * 10);
    for (int i = 0; i < 30; i++) dst.push(-1);  // freed by moveTo (the sanitizer build sees a leak otherwise)
    int* storage = src;
    int cap = src.capacity();

    src.moveTo(dst);
    EXPECT_EQ(src.size(), 0);
    EXPECT_EQ(src.capacity(), 0);
    EXPECT_EQ((int*)src, nullptr);
    EXPECT_EQ((int*)dst, storage);
    EXPECT_EQ(dst.capacity(), cap);
    ASSERT_EQ(dst.size(), 5);
    EXPECT_EQ(dst[4], 40);
}

TEST(Vec, CopyToReplacesContentKeepsSource)
{
    vec<int> src, dst;
    for (int i = 0; i < 3; i++) src.push(i + 1);
    for (int i = 0; i < 10; i++) dst.push(-1);
    int* dst_storage = dst;
    int dst_cap = dst.capacity();

    src.copyTo(dst);
    ASSERT_EQ(dst.size(), 3);
    EXPECT_EQ(dst[0], 1);
    EXPECT_EQ(dst[2], 3);
    EXPECT_EQ((int*)dst, dst_storage);  // cleared, not freed: enough room already
    EXPECT_EQ(dst.capacity(), dst_cap);
    ASSERT_EQ(src.size(), 3);
    EXPECT_NE((int*)src, (int*)dst);

    // An empty source empties the destination and keeps its storage.
    vec<int> none;
    none.copyTo(dst);
    EXPECT_EQ(dst.size(), 0);
    EXPECT_EQ(dst.capacity(), dst_cap);
}

TEST(Alg, RemoveTakesOnlyTheFirstEqualElementAndKeepsOrder)
{
    vec<int> v;
    for (int x : {4, 7, 1, 7, 9}) v.push(x);
    remove(v, 7);
    ASSERT_EQ(v.size(), 4);
    EXPECT_EQ(v[0], 4);
    EXPECT_EQ(v[1], 1);
    EXPECT_EQ(v[2], 7);
    EXPECT_EQ(v[3], 9);
    remove(v, 9);  // the last one
    EXPECT_EQ(v.size(), 3);
    EXPECT_EQ(v.last(), 7);
    EXPECT_TRUE(find(v, 1));
    EXPECT_FALSE(find(v, 9));
}

TEST(Alg, RemoveOnWatchListMatchesClauseReferenceOnly)
{
    typedef Solver::Watcher W;
    Lit b = mkLit(3);
    vec<W> ws;
    ws.push(W(10, b));
    ws.push(W(20, b));  // same blocker, other clause
    ws.push(W(30, mkLit(1)));
    ws.push(W(20, mkLit(2)));  // second watcher of clause 20

    remove(ws, W(20, mkLit(0)));  // the blocker given here plays no part
    ASSERT_EQ(ws.size(), 3);
    EXPECT_EQ(ws[0].cref, 10u);
    EXPECT_EQ(ws[1].cref, 30u);
    EXPECT_EQ(ws[2].cref, 20u);
    EXPECT_EQ(ws[2].blocker, mkLit(2));
    EXPECT_EQ(ws[0].blocker, b);
}

TEST(Lbool, EqualityTable)
{
    // Rows: the byte of a (2 and 3 are both undefined); columns l_True, l_False, l_Undef.
    const bool table[4][3] = {
        {true, false, false},
        {false, true, false},
        {false, false, true},
        {false, false, true},
    };
    const lbool cols[3] = {l_True, l_False, l_Undef};
    for (int a = 0; a < 4; a++)
        for (int b = 0; b < 3; b++) {
            lbool x((uint8_t)a);
            EXPECT_EQ(x == cols[b], table[a][b]) << "a=" << a << " b=" << b;
            EXPECT_EQ(x != cols[b], !table[a][b]) << "a=" << a << " b=" << b;
        }
    // An undefined right-hand side with byte 3 equals any undefined value and nothing else.
    EXPECT_TRUE(l_Undef == lbool((uint8_t)3));
    EXPECT_TRUE(lbool((uint8_t)3) == lbool((uint8_t)3));
    EXPECT_FALSE(l_True == lbool((uint8_t)3));
    EXPECT_FALSE(l_False == lbool((uint8_t)3));
}

TEST(Lbool, XorWithSign)
{
    EXPECT_TRUE((l_True ^ true) == l_False);
    EXPECT_TRUE((l_False ^ true) == l_True);
    EXPECT_TRUE((l_True ^ false) == l_True);
    lbool u = l_Undef ^ true;
    EXPECT_EQ(u.raw(), 3);
    EXPECT_TRUE(u == l_Undef);
    EXPECT_FALSE(u == l_True);
    EXPECT_FALSE(u == l_False);
    EXPECT_TRUE((u ^ true) == l_Undef);
    EXPECT_EQ((u ^ true).raw(), 2);

    // Assigning a literal true stores sign(p); reading it back through p gives l_True.
    Lit neg = mkLit(4, true);
    lbool stored((uint8_t)sign(neg));
    EXPECT_TRUE((stored ^ sign(neg)) == l_True);
    EXPECT_TRUE((stored ^ sign(~neg)) == l_False);

    EXPECT_EQ(lbool().raw(), 0);
    EXPECT_EQ(lbool((uint8_t)3).raw(), 3);
}

TEST(Lit, Encoding)
{
    EXPECT_EQ(mkLit(0).x, 0);
    EXPECT_EQ(mkLit(0, true).x, 1);
    EXPECT_EQ(mkLit(5).x, 10);
    EXPECT_EQ(mkLit(5, true).x, 11);
    EXPECT_EQ((~mkLit(5)).x, 11);
    EXPECT_EQ((~mkLit(5, true)).x, 10);
    EXPECT_EQ(~~mkLit(7), mkLit(7));

    for (Var v : {0, 1, 2, 1000, (1 << 30) - 1}) {
        for (bool s : {false, true}) {
            Lit p = mkLit(v, s);
            EXPECT_EQ(var(p), v);
            EXPECT_EQ(sign(p), s);
            EXPECT_EQ(var(~p), v);
            EXPECT_EQ(sign(~p), !s);
        }
    }
    // The largest literal code: negative literal of variable 2^30 - 1.
    EXPECT_EQ(mkLit((1 << 30) - 1, true).x, INT_MAX);

    // Sorting order: by variable, positive before negative.
    EXPECT_TRUE(mkLit(2) < mkLit(2, true));
    EXPECT_TRUE(mkLit(2, true) < mkLit(3));
    EXPECT_TRUE(mkLit(3) != mkLit(3, true));
}

TEST(Lit, Sentinels)
{
    EXPECT_EQ(lit_Undef.x, -2);
    EXPECT_EQ(lit_Error.x, -1);
    EXPECT_EQ(lit_Undef, mkLit(var_Undef));
    EXPECT_EQ(lit_Error, mkLit(var_Undef, true));
    EXPECT_EQ(~lit_Undef, lit_Error);
    EXPECT_EQ(var(lit_Undef), -1);
    EXPECT_EQ(var(lit_Error), -1);
    EXPECT_FALSE(sign(lit_Undef));
    EXPECT_TRUE(sign(lit_Error));
    EXPECT_EQ(CRef_Undef, 4294967295u);
    EXPECT_EQ(sizeof(Lit), 4u);
    EXPECT_EQ(sizeof(lbool), 1u);
}
