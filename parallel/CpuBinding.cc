#include "parallel/CpuBinding.h"

#ifdef __linux__
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#endif

namespace Ostrel {

static const char* const source_names[4] = {"", "the launcher's", "the cgroup's", "the online"};

const char* cpuSourceName(int source) { return source >= 1 && source <= 3 ? source_names[source] : ""; }

#ifdef __linux__

namespace {

// A CPU list as the kernel writes it ("0-3,8,10-11") into set; false when it holds none.
bool parseCpuList(const std::string& text, cpu_set_t& set)
{
    CPU_ZERO(&set);
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        if (part.empty() || part == "\n") continue;
        char* end = nullptr;
        long lo = strtol(part.c_str(), &end, 10), hi = lo;
        if (end == part.c_str()) return false;
        if (*end == '-') hi = strtol(end + 1, nullptr, 10);
        for (long c = lo; c <= hi && c < CPU_SETSIZE; c++)
            if (c >= 0) CPU_SET((int)c, &set);
    }
    return CPU_COUNT(&set) > 0;
}

bool readCpuListFile(const std::string& path, cpu_set_t& set)
{
    std::ifstream f(path);
    std::string text;
    if (!f || !std::getline(f, text)) return false;
    return parseCpuList(text, set);
}

// The cpuset of this process's cgroup: the unified hierarchy's effective set, or the cpuset
// controller's of the first version.
bool cgroupCpus(cpu_set_t& set)
{
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    while (std::getline(groups, line)) {
        size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
        if (b == std::string::npos) continue;
        std::string controllers = line.substr(a + 1, b - a - 1), path = line.substr(b + 1);
        if (controllers.empty() && readCpuListFile("/sys/fs/cgroup" + path + "/cpuset.cpus.effective", set)) return true;
        if ((controllers == "cpuset" || controllers.find("cpuset,") == 0 || controllers.find(",cpuset") != std::string::npos) &&
            readCpuListFile("/sys/fs/cgroup/cpuset" + path + "/cpuset.effective_cpus", set))
            return true;
    }
    return false;
}

}  // namespace

CpuBinding widenCpuBinding(int threads)
{
    CpuBinding b;
    cpu_set_t mine;
    if (sched_getaffinity(0, sizeof(mine), &mine) != 0) return b;
    b.before = b.after = CPU_COUNT(&mine);
    if (b.before >= threads) return b;

    for (int i = 0; i < 3; i++) {
        cpu_set_t wider;
        bool found = i == 0   ? sched_getaffinity(getppid(), sizeof(wider), &wider) == 0
                     : i == 1 ? cgroupCpus(wider)
                              : readCpuListFile("/sys/devices/system/cpu/online", wider);
        if (!found) continue;
        // The launcher's set, when it can be read, is the bound: a taskset given to mpirun holds.
        if (CPU_COUNT(&wider) <= b.before) {
            if (i == 0) return b;
            continue;
        }
        // The kernel keeps the mask within the cgroup's cpuset: read back what was granted.
        cpu_set_t now;
        if (sched_setaffinity(0, sizeof(wider), &wider) == 0 && sched_getaffinity(0, sizeof(now), &now) == 0 &&
            CPU_COUNT(&now) > b.before) {
            b.after = CPU_COUNT(&now);
            b.widened = true;
            b.source = i + 1;
            return b;
        }
    }
    return b;
}

#else

CpuBinding widenCpuBinding(int) { return CpuBinding(); }

#endif

}  // namespace Ostrel
