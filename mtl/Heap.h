// Binary heap of variables with an index from each variable to its heap position, so that
// a variable whose key changed can be re-positioned in place. Ties never move an element.
#ifndef Ostrel_Heap_h
#define Ostrel_Heap_h

#include "mtl/Vec.h"

namespace Ostrel {

template <class Comp>
class Heap {
    Comp lt;
    vec<int> heap;     // heap of variables, top at position 0
    vec<int> indices;  // position of each variable in heap, -1 when absent

    static inline int left(int i) { return i * 2 + 1; }
    static inline int right(int i) { return (i + 1) * 2; }
    static inline int parent(int i) { return (i - 1) >> 1; }

    // Both walks keep the moving element and the child or parent they compare it with in
    // registers, and work on raw arrays: a store through the vec could otherwise alias its
    // size and data fields and force them to be reloaded every step.
    void percolateUp(int i)
    {
        int* h = heap;
        int* ix = indices;
        const int x = h[i];
        while (i != 0) {
            const int p = parent(i);
            const int y = h[p];
            if (!lt(x, y)) break;
            h[i] = y;
            ix[y] = i;
            i = p;
        }
        h[i] = x;
        ix[x] = i;
    }

    void percolateDown(int i)
    {
        int* h = heap;
        int* ix = indices;
        const int n = heap.size();
        const int x = h[i];
        for (;;) {
            int c = left(i);
            if (c >= n) break;
            int y = h[c];
            if (c + 1 < n) {
                const int z = h[c + 1];
                if (lt(z, y)) {
                    c++;
                    y = z;
                }
            }
            if (!lt(y, x)) break;
            h[i] = y;
            ix[y] = i;
            i = c;
        }
        h[i] = x;
        ix[x] = i;
    }

public:
    explicit Heap(const Comp& c) : lt(c) {}

    int size() const { return heap.size(); }
    bool empty() const { return heap.size() == 0; }
    bool inHeap(int n) const { return n < indices.size() && indices[n] >= 0; }
    int operator[](int index) const
    {
        assert(index < heap.size());
        return heap[index];
    }

    void decrease(int n)
    {
        assert(inHeap(n));
        percolateUp(indices[n]);
    }
    void increase(int n)
    {
        assert(inHeap(n));
        percolateDown(indices[n]);
    }

    void insert(int n)
    {
        indices.growTo(n + 1, -1);
        assert(!inHeap(n));

        indices[n] = heap.size();
        heap.push(n);
        percolateUp(indices[n]);
    }

    int removeMin()
    {
        int x = heap[0];
        heap[0] = heap.last();
        indices[heap[0]] = 0;
        indices[x] = -1;
        heap.pop();
        if (heap.size() > 1) percolateDown(0);
        return x;
    }

    // Replaces the whole content by ns; indices must already cover every variable of ns.
    void build(const vec<int>& ns)
    {
        for (int i = 0; i < heap.size(); i++) indices[heap[i]] = -1;
        heap.clear();

        for (int i = 0; i < ns.size(); i++) {
            indices[ns[i]] = i;
            heap.push(ns[i]);
        }

        for (int i = heap.size() / 2 - 1; i >= 0; i--) percolateDown(i);
    }

    void clear(bool dealloc = false)
    {
        for (int i = 0; i < heap.size(); i++) indices[heap[i]] = -1;
        heap.clear(dealloc);
    }

    // Frees both arrays: the heap is empty and covers no variable (inHeap is false for all).
    void release()
    {
        heap.clear(true);
        indices.clear(true);
    }
    // Makes the indices cover variables 0 .. n - 1 (for build).
    void cover(int n) { indices.growTo(n, -1); }
    void reserve(int n)
    {
        indices.capacity(n);
        heap.capacity(n);
    }
};

}  // namespace Ostrel

#endif
