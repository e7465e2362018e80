// What the three programs (brivane, its threaded path and brivane-mpi) share around the
// search: resource limits, the input's name and kind, and the answer with its result file.
#ifndef Ostrel_ProgramSupport_h
#define Ostrel_ProgramSupport_h

#include <sys/resource.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdio>

#include "core/CompetitionOutput.h"
#include "core/ResultFile.h"
#include "core/SolverTypes.h"
#include "mtl/Vec.h"

namespace Ostrel {

static const rlim_t no_limit = 2147483647;

// Lowers the soft limit of a resource to 'wanted' unless a finite hard limit is already at or
// below it. Returns false when the system refused the change.
static inline bool lowerSoftLimit(int resource, rlim_t wanted)
{
    rlimit rl;
    getrlimit(resource, &rl);
    if (rl.rlim_max == RLIM_INFINITY || wanted < rl.rlim_max) {
        rl.rlim_cur = wanted;
        if (setrlimit(resource, &rl) == -1) return false;
    }
    return true;
}

// Grows the stack mapping before the address-space limit is set, so that a deep call later on
// does not need new address space when memory is already short.
__attribute__((noinline)) static void reserveStack()
{
    volatile char area[1 << 20];
    for (size_t i = 0; i < sizeof(area); i += 4096) area[i] = 0;
}

static inline bool isRegularFile(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

static inline const char* inputName(int argc, char** argv) { return (argc == 1) ? "<stdin>" : argv[1]; }

// The answer line (with the model's v lines in the competition form) and the result file,
// which is closed.
static inline void printAnswer(lbool ret, const vec<lbool>& model, bool competition, FILE* res)
{
    if (competition) {
        printf("%s", competitionAnswer(ret));
        if (ret == l_True) writeModelLines(stdout, model);
    } else
        printf(ret == l_True ? "s {SATISFIABLE}\n" : ret == l_False ? "s {UNSATISFIABLE}\n" : "s UNKNOWN\n");

    if (res != nullptr) {
        writeResultFile(res, ret, model);
        fclose(res);
    }
}

}  // namespace Ostrel

#endif
