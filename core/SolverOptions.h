// Per-solver option values over the table of OptionTable.h. Every Solver starts from the
// defaults; the program copies the parsed command line into its solvers (applyCommandLine),
// and the library sets single values by name or OptionId (setOption), so solvers in one
// process can differ and nothing is read from the process-wide options later.
#ifndef Ostrel_SolverOptions_h
#define Ostrel_SolverOptions_h

#include "core/OptionTable.h"

namespace Ostrel {

// The command-line name of an option ("rfirst" for OptionId::restart_first).
const char* optionName(OptionId id);
// The option of a command-line name; false for a name the table does not have.
bool findOption(const char* name, OptionId& id);
double optionDefault(OptionId id);
// Whether v (booleans as 0 or 1) is in the option's range.
bool optionAccepts(OptionId id, double v);
// Whether the option was given on the command line (parseOptions).
bool optionGiven(OptionId id);
// Whether setOption refuses the option once a solve has run.
bool optionFirstSolveOnly(OptionId id);

// What -extended sets (Extended.cc): count settings.
const OptionSetting* extendedSettings(int& count);

}  // namespace Ostrel

#endif
