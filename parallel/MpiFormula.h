// The formula of an MPI run: read once by rank 0 into a flat list of DIMACS literals
// (FlatFormula.h) and sent to every process with broadcasts (no process but rank 0 needs to see
// the input file).
#ifndef Brivane_MpiFormula_h
#define Brivane_MpiFormula_h

#include "core/ProgramDriver.h"
#include "parallel/FlatFormula.h"

namespace Ostrel {

// Sends rank 0's outcome of the reading (formulaFollows, or the exit status every process
// leaves with, rank 0 having printed the message) and, when it is good, the clauses.
void broadcastFormula(FlatFormula& f, int& read_status, int rank);

}  // namespace Ostrel

#endif
