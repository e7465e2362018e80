// The word arena and the clause record: growth, sizes, header bit layout, relocation, shrinking.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/SolverTypes.h"
#include "mtl/Alloc.h"

using namespace Ostrel;

namespace {

typedef RegionAllocator<uint32_t> Arena;

// The raw word at r, read through the arena rather than through the clause record.
uint32_t word(ClauseAllocator& ca, CRef r) { return static_cast<Arena&>(ca)[r]; }

// The header bits that belong to a field; the others are unused and left as they were.
const uint32_t kWord0Fields = 0x7FFFFFFFu;  // mark, learnt, has_extra, reloced, lbd: bits 0..30
const uint32_t kWord1Fields = 0x07FFFFFFu;  // max, removable: bits 0..26
const uint32_t kWord3Fields = 0x00000001u;  // simplified: bit 0
uint32_t w0(ClauseAllocator& ca, CRef r) { return word(ca, r) & kWord0Fields; }
uint32_t w1(ClauseAllocator& ca, CRef r) { return word(ca, r + 1) & kWord1Fields; }
uint32_t w3(ClauseAllocator& ca, CRef r) { return word(ca, r + 3) & kWord3Fields; }

void makeLits(vec<Lit>& lits, int n, int first_var = 0)
{
    lits.clear();
    for (int i = 0; i < n; i++) lits.push(mkLit(first_var + i, i % 2 == 1));
}

uint32_t floatBits(float f)
{
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

}  // namespace

TEST(Arena, CapacitySequenceFromStartCapacityZero)
{
    Arena a(0);
    EXPECT_EQ(a.capacity(), 0u);
    EXPECT_EQ(a.size(), 0u);
    std::vector<uint32_t> caps;
    for (int i = 0; i < 764; i++) {
        EXPECT_EQ(a.alloc(1), (uint32_t)i);
        if (caps.empty() || caps.back() != a.capacity()) caps.push_back(a.capacity());
    }
    EXPECT_EQ(caps, (std::vector<uint32_t>{2, 4, 8, 14, 24, 40, 66, 108, 176, 288, 470, 764}));
    EXPECT_EQ(a.size(), 764u);

    // One large request climbs several steps at once and stops at the first that fits.
    Arena b(0);
    b.alloc(100);
    EXPECT_EQ(b.capacity(), 108u);
}

TEST(Arena, StartCapacityIsRoundedUpAlongTheSequence)
{
    EXPECT_EQ(Arena(14).capacity(), 14u);
    EXPECT_EQ(Arena(15).capacity(), 24u);
    EXPECT_EQ(Arena(1048576).capacity(), 1114192u);
    ClauseAllocator solver_arena;  // the solver's own
    EXPECT_EQ(solver_arena.capacity(), 1114192u);
    EXPECT_EQ(solver_arena.size(), 0u);
    EXPECT_FALSE(solver_arena.extra_clause_field);
    ClauseAllocator collector_arena(40);
    EXPECT_EQ(collector_arena.capacity(), 40u);
}

TEST(Arena, GrowthPastTheLastCapacityWrapsAndThrows)
{
    // 4280241450 is the last capacity of the sequence below 2^32; the step after it wraps.
    // Both requests fail while climbing, before any memory is asked for.
    EXPECT_THROW(Arena(4280241451u), OutOfMemoryException);
    EXPECT_THROW(Arena(UINT32_MAX), OutOfMemoryException);
    EXPECT_THROW(ClauseAllocator(4280241451u), OutOfMemoryException);
}

TEST(ClauseArena, ProblemAndLearntClauseSizesShowInWasted)
{
    ClauseAllocator ca(0);
    vec<Lit> lits;
    makeLits(lits, 3);
    CRef p = ca.alloc(lits, false);
    EXPECT_EQ(p, 0u);
    EXPECT_EQ(ca.size(), 7u);  // 4 + 3
    CRef l = ca.alloc(lits, true);
    EXPECT_EQ(l, 7u);
    EXPECT_EQ(ca.size(), 16u);  // + 4 + 3 + 2

    ca.free(p);
    EXPECT_EQ(ca.wasted(), 7u);
    ca.free(l);
    EXPECT_EQ(ca.wasted(), 16u);
    ca[p].mark(1);  // freeing does not touch the record; the caller marks it
    EXPECT_EQ(ca[p].size(), 3);
    EXPECT_EQ(ca[l].size(), 3);

    for (int n : {1, 2, 10}) {
        makeLits(lits, n);
        uint32_t before = ca.size(), wasted = ca.wasted();
        CRef r = ca.alloc(lits, n == 10);
        uint32_t words = 4 + n + (n == 10 ? 2 : 0);
        EXPECT_EQ(ca.size() - before, words) << n;
        EXPECT_EQ((uint32_t)ClauseAllocator::words(n, n == 10, false), words);
        ca.free(r);
        EXPECT_EQ(ca.wasted() - wasted, words) << n;
    }
}

TEST(ClauseArena, ProblemClauseWithExtraFieldGetsItsAbstraction)
{
    ClauseAllocator ca(0);
    ca.extra_clause_field = true;
    vec<Lit> lits;
    lits.push(mkLit(1));
    lits.push(mkLit(33, true));  // 33 mod 32 = 1: same bit
    lits.push(mkLit(4));
    CRef r = ca.alloc(lits, false);
    EXPECT_EQ(ca.size(), 8u);  // 4 + 3 + 1
    EXPECT_TRUE(ca[r].has_extra());
    EXPECT_FALSE(ca[r].learnt());
    EXPECT_EQ(word(ca, r + 7), (1u << 1) | (1u << 4));
    ca.free(r);
    EXPECT_EQ(ca.wasted(), 8u);
}

TEST(ClauseArena, FreshRecordFields)
{
    ClauseAllocator ca(0);
    vec<Lit> lits;
    makeLits(lits, 4, 5);
    CRef p = ca.alloc(lits);
    CRef l = ca.alloc(lits, true);
    for (CRef r : {p, l}) {
        const Clause& c = ca[r];
        EXPECT_EQ(c.size(), 4);
        EXPECT_EQ(c.mark(), 0u);
        EXPECT_FALSE(c.reloced());
        EXPECT_EQ(c.lbd(), 0);
        EXPECT_EQ(c.max(), 0);
        EXPECT_TRUE(c.removable());
        EXPECT_FALSE(c.simplified());
        for (int i = 0; i < 4; i++) EXPECT_EQ(c[i], lits[i]);
        EXPECT_EQ(c.last(), lits[3]);
        EXPECT_EQ(((const Lit*)c)[2], lits[2]);
    }
    EXPECT_FALSE(ca[p].learnt());
    EXPECT_FALSE(ca[p].has_extra());
    EXPECT_TRUE(ca[l].learnt());
    EXPECT_TRUE(ca[l].has_extra());
    EXPECT_EQ(ca[l].activity(), 0.0f);
    EXPECT_EQ(ca[l].touched(), 0u);
    EXPECT_EQ(ca.lea(l), &ca[l]);
}

TEST(ClauseArena, HeaderBitLayout)
{
    ClauseAllocator ca(0);
    vec<Lit> lits;
    makeLits(lits, 3, 7);
    CRef r = ca.alloc(lits, true);
    Clause& c = ca[r];

    // Word 0 of a fresh learnt clause: learnt (bit 2) and has_extra (bit 3) only.
    EXPECT_EQ(w0(ca, r), 0x0000000Cu);
    // Word 1: removable (bit 26) starts set; max 0.
    EXPECT_EQ(w1(ca, r), 1u << 26);
    EXPECT_EQ(word(ca, r + 2), 3u);
    EXPECT_EQ(w3(ca, r), 0u);

    c.set_lbd((1 << 26) - 1);  // all 26 bits: 5..30
    EXPECT_EQ(w0(ca, r), 0x7FFFFFE0u | 0xCu);
    c.set_lbd(5);
    EXPECT_EQ(w0(ca, r), (5u << 5) | 0xCu);
    c.mark(3);
    EXPECT_EQ(w0(ca, r), (5u << 5) | 0xCu | 3u);
    c.mark(2);
    EXPECT_EQ(w0(ca, r) & 3u, 2u);

    c.set_max((1 << 26) - 1);  // bits 0..25
    EXPECT_EQ(w1(ca, r), 0x03FFFFFFu | (1u << 26));
    c.removable(false);
    EXPECT_EQ(w1(ca, r), 0x03FFFFFFu);
    c.set_max(9);
    EXPECT_EQ(w1(ca, r), 9u);

    c.setSimplified(true);
    EXPECT_EQ(w3(ca, r), 1u);

    // Literals follow the header as their codes; activity and touched follow the literals.
    for (int i = 0; i < 3; i++) EXPECT_EQ(word(ca, r + 4 + i), (uint32_t)lits[i].x);
    c.activity() = 1.5f;
    c.touched() = 0xDEADBEEFu;
    EXPECT_EQ(word(ca, r + 7), floatBits(1.5f));
    EXPECT_EQ(word(ca, r + 8), 0xDEADBEEFu);

    // relocate sets bit 4 and stores the new reference in the first literal word.
    c.relocate(12345);
    EXPECT_EQ(w0(ca, r) & (1u << 4), 1u << 4);
    EXPECT_EQ(word(ca, r + 4), 12345u);
    EXPECT_EQ(c.relocation(), 12345u);
}

TEST(ClauseArena, SettersKeepOnlyTheLow26Bits)
{
    ClauseAllocator ca(0);
    vec<Lit> lits;
    makeLits(lits, 2);
    Clause& c = ca[ca.alloc(lits, true)];
    c.mark(3);
    c.set_lbd(1 << 26);
    EXPECT_EQ(c.lbd(), 0);
    EXPECT_EQ(c.mark(), 3u);  // neighbours untouched
    EXPECT_TRUE(c.learnt());
    c.set_lbd((1 << 26) + 5);
    EXPECT_EQ(c.lbd(), 5);
    c.set_max(1 << 26);
    EXPECT_EQ(c.max(), 0);
    EXPECT_TRUE(c.removable());
    c.set_max((1 << 27) + 3);
    EXPECT_EQ(c.max(), 3);
}

TEST(ClauseArena, RelocMovesOnceAndForwardsOtherHolders)
{
    ClauseAllocator from(0), to(0);
    vec<Lit> lits;
    makeLits(lits, 5, 2);
    CRef pad = from.alloc(lits);  // so that old and new references differ
    (void)pad;
    CRef learnt = from.alloc(lits, true);
    Clause& c = from[learnt];
    c.mark(2);
    c.set_lbd(6);
    c.set_max(44);
    c.removable(false);
    c.setSimplified(true);
    c.activity() = 3.25f;
    c.touched() = 901;

    CRef holder1 = learnt, holder2 = learnt;
    from.reloc(holder1, to);
    uint32_t after_first = to.size();
    from.reloc(holder2, to);
    EXPECT_EQ(holder1, holder2);
    EXPECT_EQ(to.size(), after_first);  // one copy only
    EXPECT_EQ(after_first, 4u + 5 + 2);
    EXPECT_NE(holder1, learnt);
    EXPECT_TRUE(from[learnt].reloced());
    EXPECT_EQ(from[learnt].relocation(), holder1);

    const Clause& d = to[holder1];
    EXPECT_TRUE(d.learnt());
    EXPECT_FALSE(d.reloced());
    ASSERT_EQ(d.size(), 5);
    for (int i = 0; i < 5; i++) EXPECT_EQ(d[i], lits[i]);
    EXPECT_EQ(d.mark(), 2u);
    EXPECT_EQ(d.lbd(), 6);
    EXPECT_FALSE(d.removable());
    EXPECT_TRUE(d.simplified());
    EXPECT_EQ(d.max(), 0);  // not carried over
    EXPECT_EQ(to[holder1].activity(), 3.25f);
    EXPECT_EQ(to[holder1].touched(), 901u);

    // A problem clause keeps its literals and mark; nothing else is carried.
    CRef prob = from.alloc(lits);
    from[prob].mark(1);
    from[prob].set_lbd(3);
    CRef h = prob;
    from.reloc(h, to);
    EXPECT_FALSE(to[h].learnt());
    EXPECT_FALSE(to[h].has_extra());
    EXPECT_EQ(to[h].mark(), 1u);
    EXPECT_EQ(to[h].lbd(), 0);
    EXPECT_EQ(to[h][4], lits[4]);
    EXPECT_EQ(to.size(), after_first + 4 + 5);
}

TEST(ClauseArena, ShrinkMovesTheExtraWordsDown)
{
    ClauseAllocator ca(0);
    vec<Lit> lits;
    makeLits(lits, 10, 1);
    CRef r = ca.alloc(lits, true);
    ca[r].activity() = 7.5f;
    ca[r].touched() = 4242;
    uint32_t size_before = ca.size();

    ca[r].shrink(3);
    const Clause& c = ca[r];
    ASSERT_EQ(c.size(), 7);
    for (int i = 0; i < 7; i++) EXPECT_EQ(c[i], lits[i]);
    EXPECT_EQ(ca[r].activity(), 7.5f);
    EXPECT_EQ(ca[r].touched(), 4242u);
    EXPECT_EQ(word(ca, r + 4 + 7), floatBits(7.5f));
    EXPECT_EQ(word(ca, r + 5 + 7), 4242u);
    EXPECT_EQ(ca.size(), size_before);  // the words given up stay inside the clause
    EXPECT_EQ(ca.wasted(), 0u);
    ca.free(r);
    EXPECT_EQ(ca.wasted(), 13u);  // 4 + 7 + 2

    // A problem clause has no extra word: shrinking only drops literals.
    CRef p = ca.alloc(lits);
    ca[p].shrink(10);
    EXPECT_EQ(ca[p].size(), 0);
    ca.free(p);
    EXPECT_EQ(ca.wasted(), 13u + 4);
}

TEST(ClauseArena, MoveToHandsOverEverything)
{
    ClauseAllocator a(0), b(0);
    a.extra_clause_field = true;
    vec<Lit> lits;
    makeLits(lits, 3);
    CRef r = a.alloc(lits, true);
    a.free(a.alloc(lits, true));
    b.alloc(lits);  // b's old memory is freed by moveTo
    uint32_t cap = a.capacity();

    a.moveTo(b);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.capacity(), 0u);
    EXPECT_EQ(a.wasted(), 0u);
    EXPECT_EQ(b.size(), 18u);
    EXPECT_EQ(b.wasted(), 9u);
    EXPECT_EQ(b.capacity(), cap);
    EXPECT_TRUE(b.extra_clause_field);
    EXPECT_EQ(b[r][2], lits[2]);
}
