// The CHB decay 0.95^age of a variable's activity for the conflicts it spent unassigned. Most
// ages are small, so they are read from a table filled at start-up by the same pow call the
// larger ages still make: every value is bit-identical to calling pow each time.
#ifndef Ostrel_ChbDecay_h
#define Ostrel_ChbDecay_h

#include <cmath>
#include <cstdint>

namespace Ostrel {

struct ChbDecay {
    enum : uint32_t { TableSize = 1024 };
    static double table[TableSize];

    static inline double of(uint32_t age) { return age < TableSize ? table[age] : std::pow(0.95, (double)age); }
};

}  // namespace Ostrel

#endif
