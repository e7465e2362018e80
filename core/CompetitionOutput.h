// The answer in the format benchmark harnesses read: "s SATISFIABLE", "s UNSATISFIABLE" or
// "s UNKNOWN", and after a satisfiable answer the model on "v" lines.
#ifndef Ostrel_CompetitionOutput_h
#define Ostrel_CompetitionOutput_h

#include <cstdio>
#include <cstring>

#include "core/SolverTypes.h"
#include "mtl/Vec.h"

namespace Ostrel {

static inline const char* competitionAnswer(lbool ret)
{
    return ret == l_True ? "s SATISFIABLE\n" : ret == l_False ? "s UNSATISFIABLE\n" : "s UNKNOWN\n";
}

// The signed number of every variable with a value, in index order, then 0. Lines hold at
// most 80 characters, "v " included; a number never spans two lines.
static inline void writeModelLines(FILE* out, const vec<lbool>& model)
{
    const size_t width = 80;
    char line[width + 1];
    size_t len = 0;
    auto put = [&](int lit) {
        char num[16];
        int n = snprintf(num, sizeof(num), " %d", lit);
        if (len > 0 && len + (size_t)n > width) {
            fprintf(out, "%.*s\n", (int)len, line);
            len = 0;
        }
        if (len == 0) line[len++] = 'v';
        memcpy(line + len, num, (size_t)n);
        len += (size_t)n;
    };
    for (int i = 0; i < model.size(); i++)
        if (model[i] != l_Undef) put(model[i] == l_True ? i + 1 : -(i + 1));
    put(0);
    fprintf(out, "%.*s\n", (int)len, line);
}

}  // namespace Ostrel

#endif
