// The program's side of -check-proof: opening the proof (a silent one when no file is asked
// for) with the checker attached, and waiting for the checker's verdict before an
// unsatisfiable answer is printed.
#ifndef Ostrel_ProofCheckRun_h
#define Ostrel_ProofCheckRun_h

#include "core/Proof.h"
#include "core/ProofChecker.h"
#include "core/SolverTypes.h"

namespace Ostrel {

// Opens the proof of a run: path may be null (no file). With check, the steps also go to a
// checker, which needs LRAT: a DRAT file with check is an error. Returns null when there is
// neither a file nor a check; prints the error and exits 1 when the proof cannot be opened.
Proof* openRunProof(const char* path, bool lrat, bool binary, bool check, void (*on_write_error)(Proof&));

// Before the answer is printed or written: for an unsatisfiable answer, waits until the
// checker has checked every step and exits 1 (naming the refused step) unless it accepted
// them all and the empty clause among them. Other answers need no proof: the checker stops,
// unless it has already refused a step. True when the answer was certified.
bool awaitProofCheck(Proof* proof, lbool answer);

// Ends the checker of the proof (if any) and the proof itself.
void deleteRunProof(Proof* proof);

}  // namespace Ostrel

#endif
