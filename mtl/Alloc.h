// A region of 32-bit words that only grows; freed space is counted as wasted and reclaimed
// by a copying collection that builds a fresh region.
#ifndef Ostrel_Alloc_h
#define Ostrel_Alloc_h

#include <cassert>
#include <cstdint>

#include "mtl/XAlloc.h"

namespace Ostrel {

template <class T>
class RegionAllocator {
    T* memory;
    uint32_t sz;
    uint32_t cap;
    uint32_t wasted_;

    void capacity(uint32_t min_cap);

    RegionAllocator(const RegionAllocator&) = delete;
    RegionAllocator& operator=(const RegionAllocator&) = delete;

public:
    typedef uint32_t Ref;
    enum { Ref_Undef = UINT32_MAX };
    enum { Unit_Size = sizeof(T) };

    explicit RegionAllocator(uint32_t start_cap = 1024 * 1024) : memory(nullptr), sz(0), cap(0), wasted_(0)
    {
        capacity(start_cap);
    }
    ~RegionAllocator()
    {
        if (memory != nullptr) ::free(memory);
    }

    uint32_t size() const { return sz; }
    uint32_t wasted() const { return wasted_; }
    uint32_t capacity() const { return cap; }
    void reserve(uint32_t more) { capacity(sz + more); }

    Ref alloc(int size);
    void free(int size) { wasted_ += size; }

    T& operator[](Ref r)
    {
        assert(r < sz);
        return memory[r];
    }
    const T& operator[](Ref r) const
    {
        assert(r < sz);
        return memory[r];
    }

    // The first word of the region, for loops that address many references without the bound check.
    T* base() { return memory; }
    const T* base() const { return memory; }

    T* lea(Ref r)
    {
        assert(r < sz);
        return &memory[r];
    }
    const T* lea(Ref r) const
    {
        assert(r < sz);
        return &memory[r];
    }

    void moveTo(RegionAllocator& to)
    {
        if (to.memory != nullptr) ::free(to.memory);
        to.memory = memory;
        to.sz = sz;
        to.cap = cap;
        to.wasted_ = wasted_;

        memory = nullptr;
        sz = cap = wasted_ = 0;
    }
};

// Grows by about 13/8 plus 2 words per step; a step that wraps the 32-bit count throws.
template <class T>
void RegionAllocator<T>::capacity(uint32_t min_cap)
{
    if (cap >= min_cap) return;

    while (cap < min_cap) {
        // Each step is tested on its own: a step that wraps lands below its own start.
        uint32_t prev_cap = cap;
        uint32_t delta = ((cap >> 1) + (cap >> 3) + 2) & ~1u;
        cap += delta;
        if (cap <= prev_cap) throw OutOfMemoryException();
    }
    assert(cap > 0);
    memory = (T*)xrealloc(memory, sizeof(T) * (uint64_t)cap);
}

template <class T>
typename RegionAllocator<T>::Ref RegionAllocator<T>::alloc(int size)
{
    assert(size > 0);
    capacity(sz + size);

    uint32_t prev_sz = sz;
    sz += size;
    if (sz < prev_sz) throw OutOfMemoryException();

    return prev_sz;
}

}  // namespace Ostrel

#endif
