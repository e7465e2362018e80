// Per-literal watch lists with lazy deletion: removing a clause only flags the two lists
// that watch it; the flagged lists are cleaned in bulk before they are next read.
#ifndef Ostrel_OccLists_h
#define Ostrel_OccLists_h

#include "mtl/Vec.h"

namespace Ostrel {

template <class Idx, class Vec, class Deleted>
class OccLists {
    vec<Vec> occs;
    vec<char> dirty;
    vec<Idx> dirties;
    Deleted deleted;

public:
    explicit OccLists(const Deleted& d) : deleted(d) {}

    void init(const Idx& idx)
    {
        occs.growTo(toInt(idx) + 1);
        dirty.growTo(toInt(idx) + 1, 0);
    }
    Vec& operator[](const Idx& idx) { return occs[toInt(idx)]; }
    const Vec& operator[](const Idx& idx) const { return occs[toInt(idx)]; }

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
    }
};

template <class Idx, class Vec, class Deleted>
void OccLists<Idx, Vec, Deleted>::cleanAll()
{
    for (int i = 0; i < dirties.size(); i++)
        // Lists cleaned one by one since they were flagged are skipped.
        if (dirty[toInt(dirties[i])]) clean(dirties[i]);
    dirties.clear();
}

template <class Idx, class Vec, class Deleted>
void OccLists<Idx, Vec, Deleted>::clean(const Idx& idx)
{
    Vec& vec = occs[toInt(idx)];
    int i, j;
    for (i = j = 0; i < vec.size(); i++)
        if (!deleted(vec[i])) vec[j++] = vec[i];
    vec.shrink(i - j);
    dirty[toInt(idx)] = 0;
}

}  // namespace Ostrel

#endif
