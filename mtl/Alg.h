// Small list algorithms over vec.
#ifndef Ostrel_Alg_h
#define Ostrel_Alg_h

#include "mtl/Vec.h"

namespace Ostrel {

// Removes the first element equal to elem, keeping the order of the others. It must be there.
// Takes the list by forwarding reference so that a list view returned by value can be passed.
template <class V, class T>
static inline void remove(V&& ts, const T& t)
{
    int j = 0;
    for (; j < (int)ts.size() && ts[j] != t; j++)
        ;
    assert(j < (int)ts.size());
    for (; j < (int)ts.size() - 1; j++) ts[j] = ts[j + 1];
    ts.pop();
}

template <class V, class T>
static inline bool find(V& ts, const T& t)
{
    int j = 0;
    for (; j < (int)ts.size() && ts[j] != t; j++)
        ;
    return j < (int)ts.size();
}

}  // namespace Ostrel

#endif
