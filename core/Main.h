// The designed program's driver: brivaneMain runs brivane. A program file links it with how the
// threads solve (-threads above 1), so that core/ needs nothing above it.
#ifndef Ostrel_Main_h
#define Ostrel_Main_h

#include <memory>

#include "core/ProgramDriver.h"

namespace Ostrel {

// The hook of a run with 'threads' solvers in threads of one process.
using ThreadedSolve = std::unique_ptr<SolveHook> (*)(const ProgramOptions& options, int threads);

// brivane; without a threaded hook there is no -threads option.
int brivaneMain(int argc, char** argv, ThreadedSolve threaded);

}  // namespace Ostrel

#endif
