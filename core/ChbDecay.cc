#include "core/ChbDecay.h"

namespace Ostrel {

double ChbDecay::table[ChbDecay::TableSize];

namespace {

// Fills the table before main runs. The base is read through a volatile so that the compiler
// cannot fold the calls into constants of its own rounding: each entry comes from the library's
// pow, as the uncached ages do.
struct FillChbDecay {
    FillChbDecay()
    {
        volatile double base = 0.95;
        for (uint32_t age = 0; age < ChbDecay::TableSize; age++) ChbDecay::table[age] = std::pow(base, (double)age);
    }
} fill_chb_decay;

}  // namespace

}  // namespace Ostrel
