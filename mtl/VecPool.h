// A pool of many small growable arrays, each named by an 8-byte head (a 32-bit reference and
// a 32-bit size).
//
// Watch lists are millions of arrays of a few elements each. Given one malloc block apiece they
// cost a 16-byte vector head plus 8 to 16 bytes of allocator overhead per list, which on a
// formula with millions of variables is as much memory as the elements themselves. Here arrays
// live in 64 KiB pages shared by all arrays of one size class, addressed by page index and
// offset, so an array costs its 8-byte head and its element slots only.
//
// Size classes are every capacity from 1 to 16, then steps of a quarter up to 1024 elements;
// a larger array gets a block of its own. An array that outgrows its slot moves to a slot of
// the next class that fits, keeping the order of its elements; the slot it leaves goes to the
// free list of its class and is reused by the next array that grows into that class. So an
// array holds at most one element more than the largest size it ever had (a quarter more past
// 16), where a vector grows by half. As with a vector, shrinking keeps the slot. Slots never
// move while they are in use, so a pointer into one array stays valid while other arrays of
// the same pool grow.
#ifndef Ostrel_VecPool_h
#define Ostrel_VecPool_h

#include <cassert>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "mtl/Vec.h"
#include "mtl/XAlloc.h"

namespace Ostrel {

template <class T>
class VecPool {
public:
    typedef uint32_t Ref;
    static constexpr Ref Ref_None = 0;

    // The head of one array; an array without a slot has Ref_None, which points into page 0,
    // the empty page of capacity 0, so that reading an empty array needs no special case.
    struct Head {
        Ref ref = Ref_None;
        uint32_t sz = 0;
    };

private:
    static_assert(std::is_trivially_copyable<T>::value, "pool elements are moved by memcpy");
    static_assert(sizeof(T) >= sizeof(Ref), "a free slot stores the next free slot in place");

    enum : uint32_t {
        PageBits = 13,
        PageElems = 1u << PageBits,
        OffsetMask = PageElems - 1,
        MaxSlab = 1024,           // largest capacity kept in shared pages
        MaxPages = 1u << (32 - PageBits),
        Dedicated = 0xFFFFFFFFu,  // class of a page that is one array's own block
    };

    struct Page {
        T* base;
        uint32_t cap;  // slot capacity in this page, or the capacity of a dedicated block
        uint32_t cls;  // size class, or Dedicated
    };

    vec<Page> pages;
    vec<uint32_t> spare;      // indices of pages whose dedicated block was given back
    vec<uint32_t> class_cap;  // capacity of each size class
    vec<uint8_t> class_of;    // smallest class holding n elements, n = 0 .. MaxSlab
    vec<Ref> free_slot;       // per class: first free slot, Ref_None when none
    vec<Ref> bump;            // per class: next unused slot of its newest page, Ref_None when full

    // Appends when the slot is full: grows the array, then writes. The element is taken by
    // value: a reference would make the caller keep it in memory, and a caller that builds it
    // from halves would then read it back before the two halves' stores have landed.
    __attribute__((noinline)) void pushGrowing(Head& h, T elem)
    {
        grow(h, (uint64_t)h.sz + 1);
        slot(h.ref)[h.sz++] = elem;
    }

    T* slot(Ref r) const { return pages[r >> PageBits].base + (r & OffsetMask); }

    uint32_t newPage(T* base, uint32_t cap, uint32_t cls)
    {
        Page pg = {base, cap, cls};
        if (spare.size() > 0) {
            uint32_t p = spare.last();
            spare.pop();
            pages[p] = pg;
            return p;
        }
        if ((uint32_t)pages.size() >= MaxPages) throw OutOfMemoryException();
        pages.push(pg);
        return pages.size() - 1;
    }

    Ref allocSlot(uint32_t cls)
    {
        Ref r = free_slot[cls];
        if (r != Ref_None) {
            memcpy(&free_slot[cls], (const void*)slot(r), sizeof(Ref));
            return r;
        }
        r = bump[cls];
        if (r == Ref_None) {
            T* base = (T*)xrealloc(nullptr, (size_t)PageElems * sizeof(T));
            uint32_t p;
            try {
                p = newPage(base, class_cap[cls], cls);
            } catch (OutOfMemoryException&) {
                ::free(base);
                throw;
            }
            r = (Ref)p << PageBits;
        }
        uint32_t cap = class_cap[cls];
        uint32_t next = (r & OffsetMask) + cap;
        bump[cls] = next + cap <= PageElems ? r + cap : Ref_None;
        return r;
    }

    Ref allocDedicated(uint32_t cap)
    {
        T* base = (T*)xrealloc(nullptr, (size_t)cap * sizeof(T));
        try {
            return (Ref)newPage(base, cap, Dedicated) << PageBits;
        } catch (OutOfMemoryException&) {
            ::free(base);
            throw;
        }
    }

    void freeRef(Ref r)
    {
        Page& pg = pages[r >> PageBits];
        if (pg.cls == Dedicated) {
            ::free(pg.base);
            pg.base = nullptr;
            pg.cap = 0;
            spare.push(r >> PageBits);
        } else {
            memcpy((void*)slot(r), &free_slot[pg.cls], sizeof(Ref));
            free_slot[pg.cls] = r;
        }
    }

    void freePages()
    {
        for (int i = 0; i < pages.size(); i++) ::free(pages[i].base);
        pages.clear(true);
        spare.clear(true);
    }

    void addEmptyPage()
    {
        Page empty = {nullptr, 0, Dedicated};
        pages.push(empty);
    }

public:
    VecPool()
    {
        for (uint32_t c = 1;;) {
            class_cap.push(c);
            if (c == MaxSlab) break;
            uint32_t next = c < 16 ? c + 1 : c + c / 4;
            c = next < MaxSlab ? next : MaxSlab;
        }
        class_of.growTo(MaxSlab + 1);
        for (uint32_t n = 0, k = 0; n <= MaxSlab; n++) {
            while (class_cap[k] < n) k++;
            class_of[n] = (uint8_t)k;
        }
        free_slot.growTo(class_cap.size(), Ref_None);
        bump.growTo(class_cap.size(), Ref_None);
        addEmptyPage();
    }
    ~VecPool() { freePages(); }
    VecPool(const VecPool&) = delete;
    VecPool& operator=(const VecPool&) = delete;

    // Gives back every page; every head of this pool must be forgotten (or reset) as well.
    void clear()
    {
        freePages();
        for (int k = 0; k < free_slot.size(); k++) free_slot[k] = bump[k] = Ref_None;
        addEmptyPage();
    }

    uint32_t capacity(const Head& h) const { return pages[h.ref >> PageBits].cap; }
    T* data(const Head& h) const { return slot(h.ref); }

    void push(Head& h, const T& elem)
    {
        const Page& pg = pages[h.ref >> PageBits];
        uint32_t n = h.sz;
        if (n < pg.cap) {
            pg.base[(h.ref & OffsetMask) + n] = elem;
            h.sz = n + 1;
        } else
            pushGrowing(h, elem);
    }

    // Gives the array room for at least min_cap elements, moving it if its slot is too small.
    void grow(Head& h, uint64_t min_cap)
    {
        uint32_t cap = capacity(h);
        if (min_cap <= cap) return;
        if (min_cap > INT32_MAX) throw OutOfMemoryException();
        if (min_cap <= MaxSlab) {
            uint32_t cls = class_of[min_cap];
            Ref r = allocSlot(cls);
            if (h.sz > 0) memcpy(slot(r), slot(h.ref), (size_t)h.sz * sizeof(T));
            if (h.ref != Ref_None) freeRef(h.ref);
            h.ref = r;
            return;
        }
        // Past the shared pages: grow by half at least, as a vector does.
        uint64_t want = (uint64_t)cap + cap / 2;
        if (want < min_cap) want = min_cap;
        if (want > INT32_MAX) want = INT32_MAX;
        if (h.ref != Ref_None && pages[h.ref >> PageBits].cls == Dedicated) {
            Page& pg = pages[h.ref >> PageBits];
            pg.base = (T*)xrealloc(pg.base, (size_t)want * sizeof(T));
            pg.cap = (uint32_t)want;
            return;
        }
        Ref r = allocDedicated((uint32_t)want);
        if (h.sz > 0) memcpy(slot(r), slot(h.ref), (size_t)h.sz * sizeof(T));
        if (h.ref != Ref_None) freeRef(h.ref);
        h.ref = r;
    }

    // Empties the array and gives its slot back.
    void release(Head& h)
    {
        if (h.ref != Ref_None) freeRef(h.ref);
        h.ref = Ref_None;
        h.sz = 0;
    }
};

// One array of a pool seen through its head: the operations of vec that watch lists use.
// It is a view; copying it copies the reference, not the elements.
template <class T>
class PoolVec {
    VecPool<T>* pool;
    typename VecPool<T>::Head* h;

public:
    PoolVec(VecPool<T>& p, typename VecPool<T>::Head& head) : pool(&p), h(&head) {}

    int size() const { return (int)h->sz; }
    int capacity() const { return (int)pool->capacity(*h); }
    T* data() const { return pool->data(*h); }
    operator T*() const { return data(); }
    const void* head() const { return h; }

    T& operator[](int i) const
    {
        assert(i >= 0 && (uint32_t)i < h->sz);
        return data()[i];
    }
    T& last() const { return (*this)[size() - 1]; }

    void push(const T& elem) { pool->push(*h, elem); }
    // Appends without a capacity check; room must have been reserved.
    void push_(const T& elem)
    {
        assert(h->sz < pool->capacity(*h));
        data()[h->sz++] = elem;
    }
    void pop()
    {
        assert(h->sz > 0);
        h->sz--;
    }
    void shrink(int n)
    {
        assert(n >= 0 && (uint32_t)n <= h->sz);
        h->sz -= n;
    }
    void capacity(int min_cap)
    {
        if (min_cap > 0) pool->grow(*h, (uint64_t)min_cap);
    }
    void clear(bool dealloc = false)
    {
        if (dealloc)
            pool->release(*h);
        else
            h->sz = 0;
    }
};

}  // namespace Ostrel

#endif
