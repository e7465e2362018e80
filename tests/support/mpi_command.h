// The command that runs a program under mpirun the way every MPI test does: over TCP, allowed
// as root (CI runs as root), and without the leak check in the sanitizer build (Open MPI's own
// allocations are never freed at exit and no suppression can name them).
#ifndef TESTS_SUPPORT_MPI_COMMAND_H
#define TESTS_SUPPORT_MPI_COMMAND_H

#include <cstdlib>
#include <string>
#include <vector>

#include "support/process.h"

inline std::vector<std::string> mpiLaunch(const std::string& mpiexec, const std::string& exe, int processes,
                                          const std::vector<std::string>& args,
                                          const std::vector<std::string>& launcher_args = {})
{
    // mpirun refuses to start as root unless told twice; only this test process and the jobs
    // it starts are told.
    setenv("OMPI_ALLOW_RUN_AS_ROOT", "1", 0);
    setenv("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1", 0);
    std::vector<std::string> cmd = {mpiexec, "--oversubscribe", "-np", std::to_string(processes), "--mca", "btl", "tcp,self"};
    if (kSanitized) cmd.insert(cmd.end(), {"-x", "ASAN_OPTIONS=detect_leaks=0"});
    cmd.insert(cmd.end(), launcher_args.begin(), launcher_args.end());
    cmd.push_back(exe);
    cmd.insert(cmd.end(), args.begin(), args.end());
    return cmd;
}

#endif
