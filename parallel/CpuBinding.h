// The CPUs a process of an MPI job may run on. Launchers bind each process to a core or a
// socket by default (Open MPI: one core each when it starts at most two processes), which puts
// all the threads of a portfolio on one core. A process that holds fewer CPUs than it runs
// threads widens its affinity, before the threads start, to the CPUs its launcher may use.
#ifndef Brivane_CpuBinding_h
#define Brivane_CpuBinding_h

namespace Ostrel {

struct CpuBinding {
    int before = 0;  // CPUs in the affinity mask at start (0: the platform does not tell)
    int after = 0;   // CPUs in it now
    bool widened = false;
    int source = 0;  // where the wider set came from, when widened (see cpuSourceName)
};

// "the launcher's", "the cgroup's" or "the online" for the sources 1, 2, 3; "" otherwise.
const char* cpuSourceName(int source);

// Widens the calling thread's affinity (threads started later inherit it) when it holds fewer
// than 'threads' CPUs: to the launcher's set (the parent process's mask, which keeps a taskset
// or numactl given to the launcher; never beyond it), else, when that cannot be read, to the
// cgroup's cpuset, else to the online CPUs.
CpuBinding widenCpuBinding(int threads);

}  // namespace Ostrel

#endif
