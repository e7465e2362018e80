// The portfolio's table of solver configurations, by global index: 0 is the configuration the
// command line gives, unchanged; the others vary the seeds, the initial activities, the phases,
// the restarts and the learnt clause handling, and turn on some of the sequential extensions.
// The same index always gives the same configuration, so that the threads of
// several processes (the MPI program) can share one numbering.
#ifndef Ostrel_Configurations_h
#define Ostrel_Configurations_h

#include <vector>

#include "core/OptionTable.h"

namespace Ostrel {

class Solver;

// Changes s (which holds the command line's values) into configuration global_index. Call it
// before the formula is loaded: the initial activities are drawn as variables are created.
void applyConfiguration(Solver& s, int global_index);
// The settings applyConfiguration makes, in order (none for index 0).
std::vector<OptionSetting> configurationSettings(int global_index);

// Whether the configuration decides variables true first: the initial polarity of the
// variables the loader creates (the solvers' default decides false first).
bool configurationPositive(int global_index);

// A short name of the configuration (for indexes past the table the name says which round; it
// stays valid until the next call in the same thread).
const char* configurationName(int global_index);

// The number of distinct entries of the table (later indexes repeat them with other seeds).
int configurationCount();

}  // namespace Ostrel

#endif
