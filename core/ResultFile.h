// The result file written after a run: "SAT" and the model line, "UNSAT" or "INDET".
#ifndef Ostrel_ResultFile_h
#define Ostrel_ResultFile_h

#include <cstdio>

#include "core/SolverTypes.h"
#include "mtl/Vec.h"

namespace Ostrel {

// The model line lists the signed DIMACS number of every variable with a defined value, in
// index order. The separator is chosen by the index, not by whether something was written
// before, so a line whose first variable has no value begins with a space.
static inline void writeModelLine(FILE* res, const vec<lbool>& model)
{
    for (int i = 0; i < model.size(); i++)
        if (model[i] != l_Undef) fprintf(res, "%s%s%d", (i == 0) ? "" : " ", (model[i] == l_True) ? "" : "-", i + 1);
    fprintf(res, " 0\n");
}

// Writes the answer; the caller opened the stream and closes it.
static inline void writeResultFile(FILE* res, lbool ret, const vec<lbool>& model)
{
    if (ret == l_True) {
        fprintf(res, "SAT\n");
        writeModelLine(res, model);
    } else if (ret == l_False)
        fprintf(res, "UNSAT\n");
    else
        fprintf(res, "INDET\n");
}

}  // namespace Ostrel

#endif
