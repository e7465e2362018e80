// The growable array on which every container of the solver is built.
#ifndef Ostrel_Vec_h
#define Ostrel_Vec_h

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "mtl/XAlloc.h"

namespace Ostrel {

// Storage comes from realloc so that arrays of plain values can grow in place. Copying is
// explicit (copyTo, moveTo); clear() keeps the storage so working vectors stop allocating.
template <class T>
class vec {
    T* data;
    int sz;
    int cap;

    vec(const vec&) = delete;
    vec& operator=(const vec&) = delete;

public:
    vec() : data(nullptr), sz(0), cap(0) {}
    explicit vec(int size) : data(nullptr), sz(0), cap(0) { growTo(size); }
    vec(int size, const T& pad) : data(nullptr), sz(0), cap(0) { growTo(size, pad); }
    ~vec() { clear(true); }

    operator T*(void) { return data; }
    operator const T*(void) const { return data; }

    int size(void) const { return sz; }
    void shrink(int nelems)
    {
        assert(nelems <= sz);
        for (int i = 0; i < nelems; i++) sz--, data[sz].~T();
    }
    int capacity(void) const { return cap; }
    void capacity(int min_cap);
    void growTo(int size);
    void growTo(int size, const T& pad);
    void clear(bool dealloc = false);

    void push(void)
    {
        if (sz == cap) capacity(sz + 1);
        new (&data[sz]) T();
        sz++;
    }
    void push(const T& elem)
    {
        if (sz == cap) capacity(sz + 1);
        new (&data[sz]) T(elem);
        sz++;
    }
    void push_(const T& elem)
    {
        assert(sz < cap);
        data[sz++] = elem;
    }
    void pop(void)
    {
        assert(sz > 0);
        sz--, data[sz].~T();
    }

    const T& last(void) const { return data[sz - 1]; }
    T& last(void) { return data[sz - 1]; }

    const T& operator[](int index) const { return data[index]; }
    T& operator[](int index) { return data[index]; }

    void copyTo(vec<T>& copy) const
    {
        copy.clear();
        copy.growTo(sz);
        for (int i = 0; i < sz; i++) copy[i] = data[i];
    }
    void moveTo(vec<T>& dest)
    {
        dest.clear(true);
        dest.data = data;
        dest.sz = sz;
        dest.cap = cap;
        data = nullptr;
        sz = 0;
        cap = 0;
    }
};

// Grows by about half of the capacity, always by an even number, at least to the request.
template <class T>
void vec<T>::capacity(int min_cap)
{
    if (cap >= min_cap) return;
    // 64-bit so that a request near INT_MAX is refused instead of overflowing the arithmetic.
    int64_t add = std::max<int64_t>(((int64_t)min_cap - cap + 1) & ~(int64_t)1, ((cap >> 1) + 2) & ~1);
    if (add > INT_MAX - cap) throw OutOfMemoryException();
    int new_cap = cap + (int)add;
    void* mem = ::realloc((void*)data, (size_t)new_cap * sizeof(T));
    if (mem == nullptr) throw OutOfMemoryException();
    data = (T*)mem;
    cap = new_cap;
}

template <class T>
void vec<T>::growTo(int size, const T& pad)
{
    if (sz >= size) return;
    capacity(size);
    for (int i = sz; i < size; i++) new (&data[i]) T(pad);
    sz = size;
}

template <class T>
void vec<T>::growTo(int size)
{
    if (sz >= size) return;
    capacity(size);
    for (int i = sz; i < size; i++) new (&data[i]) T();
    sz = size;
}

template <class T>
void vec<T>::clear(bool dealloc)
{
    if (data != nullptr) {
        for (int i = 0; i < sz; i++) data[i].~T();
        sz = 0;
        if (dealloc) {
            ::free(data);
            data = nullptr;
            cap = 0;
        }
    }
}

}  // namespace Ostrel

#endif
