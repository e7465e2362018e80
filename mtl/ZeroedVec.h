// A growable array of plain values whose new elements are all zero bytes, kept in an anonymous
// memory mapping.
//
// The system gives a mapping's pages zero-filled on their first touch, and growing it moves or
// extends pages without touching them, so elements that are never written cost no memory. The
// watch-list heads and dirty flags use it: a formula without binary clauses never writes the
// heads of its binary family, which would otherwise be tens of megabytes of empty lists on a
// formula with millions of variables. So do the per-variable scores and scratch that start at
// zero (push() skips writing a zero), such as the VSIDS scores before the switch.
#ifndef Ostrel_ZeroedVec_h
#define Ostrel_ZeroedVec_h

#include <sys/mman.h>
#include <unistd.h>

#include <cassert>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "mtl/XAlloc.h"

namespace Ostrel {

template <class T>
class ZeroedVec {
    static_assert(std::is_trivially_copyable<T>::value, "elements are moved as bytes");

    T* data = nullptr;
    int sz = 0;
    size_t bytes = 0;  // size of the mapping

    static size_t pageSize()
    {
        static const size_t page = (size_t)sysconf(_SC_PAGESIZE);
        return page;
    }

    void reserveBytes(size_t need)
    {
        size_t page = pageSize();
        size_t want = bytes + bytes / 2;
        if (want < need) want = need;
        want = (want + page - 1) / page * page;
        void* mem;
        if (data == nullptr)
            mem = mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        else {
// The thread sanitizer does not follow mappings that mremap moves (it would take the moved
// pages for another thread's): its builds copy instead.
#if defined(MREMAP_MAYMOVE) && !defined(__SANITIZE_THREAD__)
            mem = mremap(data, bytes, want, MREMAP_MAYMOVE);
#else
            mem = mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (mem != MAP_FAILED) {
                memcpy(mem, data, bytes);
                munmap(data, bytes);
            }
#endif
        }
        if (mem == MAP_FAILED) throw OutOfMemoryException();
        data = (T*)mem;
        bytes = want;
    }

public:
    ZeroedVec() {}
    ~ZeroedVec() { clear(true); }
    ZeroedVec(const ZeroedVec&) = delete;
    ZeroedVec& operator=(const ZeroedVec&) = delete;

    int size() const { return sz; }

    // Grows to n elements; the new ones are zero. Never shrinks.
    void growTo(int n)
    {
        if (n <= sz) return;
        if ((size_t)n * sizeof(T) > bytes) reserveBytes((size_t)n * sizeof(T));
        sz = n;
    }

    // Room for n elements without growing the size.
    void capacity(int n)
    {
        if ((size_t)n * sizeof(T) > bytes) reserveBytes((size_t)n * sizeof(T));
    }

    // Forgets the elements; with dealloc the mapping is given back, otherwise it is zeroed
    // again (its pages are returned to the system, which hands out zero pages next time).
    void clear(bool dealloc = false)
    {
        if (data == nullptr) return;
        if (dealloc) {
            munmap(data, bytes);
            data = nullptr;
            bytes = 0;
        } else if (madvise(data, bytes, MADV_DONTNEED) != 0)
            memset((void*)data, 0, bytes);
        sz = 0;
    }

    // Gives the pages back to the system keeping the size: every element reads as zero again.
    void release()
    {
        if (data != nullptr && madvise(data, bytes, MADV_DONTNEED) != 0) memset((void*)data, 0, bytes);
    }

    // Appends one element. A value of zero bytes is not written, so its page stays untouched.
    void push(const T& v = T())
    {
        growTo(sz + 1);
        static const T zero = T();
        if (memcmp(&v, &zero, sizeof(T)) != 0) data[sz - 1] = v;
    }

    operator T*() { return data; }
    operator const T*() const { return data; }

    T& operator[](int i)
    {
        assert(i >= 0 && i < sz);
        return data[i];
    }
    const T& operator[](int i) const
    {
        assert(i >= 0 && i < sz);
        return data[i];
    }
};

}  // namespace Ostrel

#endif
