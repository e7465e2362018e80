// Per-literal watch lists with lazy deletion: removing a clause only flags the two lists
// that watch it; the flagged lists are cleaned in bulk before they are next read.
//
// The lists of one family share a pool (mtl/VecPool.h): each list is an 8-byte head indexed by
// literal code, and operator[] hands out a view with the vector operations. Heads and flags
// are zero when a list is empty and clean, so they live in zero-filled memory (mtl/ZeroedVec.h)
// that costs nothing for literals whose list is never used.
#ifndef Ostrel_OccLists_h
#define Ostrel_OccLists_h

#include "mtl/Vec.h"
#include "mtl/VecPool.h"
#include "mtl/ZeroedVec.h"

namespace Ostrel {

template <class Idx, class Elem, class Deleted>
class OccLists {
    VecPool<Elem> pool;
    ZeroedVec<typename VecPool<Elem>::Head> occs;
    ZeroedVec<char> dirty;
    vec<Idx> dirties;
    Deleted deleted;

public:
    typedef PoolVec<Elem> List;

    explicit OccLists(const Deleted& d) : deleted(d) {}

    void init(const Idx& idx)
    {
        occs.growTo(toInt(idx) + 1);
        dirty.growTo(toInt(idx) + 1);
    }
    List operator[](const Idx& idx) { return List(pool, occs[toInt(idx)]); }
    const List operator[](const Idx& idx) const
    {
        return List(const_cast<VecPool<Elem>&>(pool), const_cast<typename VecPool<Elem>::Head&>(occs[toInt(idx)]));
    }

    void cleanAll();
    void clean(const Idx& idx);
    void smudge(const Idx& idx)
    {
        if (dirty[toInt(idx)] == 0) {
            dirty[toInt(idx)] = 1;
            dirties.push(idx);
        }
    }

    bool isDirty(const Idx& idx) const { return dirty[toInt(idx)]; }
    int nDirties() const { return dirties.size(); }
    int size() const { return occs.size(); }

    void clear(bool free = true)
    {
        occs.clear(free);
        dirty.clear(free);
        dirties.clear(free);
        pool.clear();
    }
};

template <class Idx, class Elem, class Deleted>
void OccLists<Idx, Elem, Deleted>::cleanAll()
{
    for (int i = 0; i < dirties.size(); i++)
        // Lists cleaned one by one since they were flagged are skipped.
        if (dirty[toInt(dirties[i])]) clean(dirties[i]);
    dirties.clear();
}

template <class Idx, class Elem, class Deleted>
void OccLists<Idx, Elem, Deleted>::clean(const Idx& idx)
{
    List list = (*this)[idx];
    int i, j;
    for (i = j = 0; i < list.size(); i++)
        if (!deleted(list[i])) list[j++] = list[i];
    list.shrink(i - j);
    dirty[toInt(idx)] = 0;
}

}  // namespace Ostrel

#endif
