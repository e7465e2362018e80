// Guarded reallocation and the one exception type for exhausted memory.
#ifndef Ostrel_XAlloc_h
#define Ostrel_XAlloc_h

#include <cerrno>
#include <cstdlib>

namespace Ostrel {

// Thrown by every growth that cannot be satisfied; caught only by the program driver.
class OutOfMemoryException {};

// realloc that throws instead of returning no memory. The old block stays valid on failure.
static inline void* xrealloc(void* ptr, size_t size)
{
    void* mem = ::realloc(ptr, size);
    if (mem == nullptr && size != 0) throw OutOfMemoryException();
    return mem;
}

}  // namespace Ostrel

#endif
