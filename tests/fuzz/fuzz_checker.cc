// Fuzz target: the model checker over bytes in memory. The first byte gives the model's size
// (0 to 255 variables), the next bytes its values, two bits a variable (true, false or
// undefined); the rest is the text to check. Literals beyond the model must not be read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/Dimacs.h"
#include "utils/ParseUtils.h"

using namespace Ostrel;

namespace {

struct SyntaxError {
    int status;
};

void throwSyntaxError(int status)
{
    throw SyntaxError{status};
}

// The checker reads nothing of its solver argument but the model.
struct ModelOnly {
    vec<lbool> model;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    syntax_error_hook = throwSyntaxError;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    ModelOnly m;
    const int vars = data[0];
    size_t pos = 1;
    const size_t value_bytes = ((size_t)vars + 3) / 4;
    for (int v = 0; v < vars; v++) {
        size_t at = pos + (size_t)v / 4;
        int bits = (at < size) ? (data[at] >> (2 * (v % 4))) & 3 : 2;
        m.model.push(bits == 0 ? l_True : bits == 1 ? l_False : l_Undef);
    }
    pos += value_bytes;
    if (pos > size) pos = size;

    MemoryBuffer in(data + pos, size - pos);
    try {
        check_solution_DIMACS_main(in, m);
    } catch (SyntaxError& e) {
        if (e.status != 3) abort();
    }
    return 0;
}
