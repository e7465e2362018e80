// The configurations of the portfolio. Each entry is a list of option settings applied by name
// through Solver::setOption, so that an option a build does not have (an extension that is not
// merged) is skipped. Entries alternate between settings that tend to help on satisfiable
// formulas (random activities, no or limited phase saving, local search) and settings for
// unsatisfiable ones (deeper minimisation, longer restarts, early VSIDS).
#include "parallel/Configurations.h"

#include <cstdio>

#include "core/Solver.h"

namespace Ostrel {

namespace {

struct Setting {
    const char* name;
    double value;
};

struct Configuration {
    const char* name;
    Setting settings[6];  // ended by a null name
};

// Index 0 is the command line itself; its entry here is empty.
const Configuration kTable[] = {
    {"command-line", {{nullptr, 0}}},
    {"seed+rnd-init", {{"rnd-init", 1}, {nullptr, 0}}},
    {"vsids-early+target", {{"rfirst", 50}, {"rinc", 1.5}, {"target", 1}, {nullptr, 0}}},
    {"no-phase-saving", {{"phase-saving", 0}, {"rnd-init", 1}, {nullptr, 0}}},
    {"long-restarts+no-chrono", {{"rfirst", 400}, {"rinc", 3}, {"chrono", -1}, {nullptr, 0}}},
    {"rephase+walk", {{"rephase", 1}, {"walk", 1}, {"rnd-init", 1}, {nullptr, 0}}},
    {"preprocess+basic-min", {{"preprocess", 1}, {"ccmin-mode", 1}, {nullptr, 0}}},
    {"limited-phase+fast-decay", {{"phase-saving", 1}, {"var-decay", 0.9}, {"cla-decay", 0.99}, {nullptr, 0}}},
    {"chrono-early+short-restarts", {{"chrono", 10}, {"confl-to-chrono", 0}, {"rfirst", 30}, {nullptr, 0}}},
    {"target+rephase+preprocess", {{"target", 1}, {"rephase", 1}, {"preprocess", 1}, {"rnd-init", 1}, {nullptr, 0}}},
    {"big-steps", {{"step-size", 0.6}, {"min-step-size", 0.1}, {"rnd-init", 1}, {nullptr, 0}}},
    {"walk+no-chrono", {{"walk", 1}, {"chrono", -1}, {"phase-saving", 1}, {nullptr, 0}}},
};
const int kCount = (int)(sizeof(kTable) / sizeof(kTable[0]));

}  // namespace

int configurationCount() { return kCount; }

const char* configurationName(int global_index)
{
    if (global_index < kCount) return kTable[global_index].name;
    // Later rounds: the same entries with other seeds. The names live in a table built once
    // per index; indexes are small (threads times processes), and nothing frees them.
    static thread_local char name[64];
    int round = global_index / kCount;
    int entry = global_index % kCount;
    snprintf(name, sizeof(name), "%s#%d", entry == 0 ? "seed" : kTable[entry].name, round);
    return name;
}

void applyConfiguration(Solver& s, int global_index)
{
    if (global_index <= 0) return;
    int entry = global_index % kCount;
    // Every index but 0 gets a seed of its own; the seed must stay below 2^31 - 1 and above 0.
    s.setOption("rnd-seed", 91648253.0 + 7919.0 * global_index);
    // Later rounds of entry 0 vary the seed and the initial activities only.
    if (entry == 0) {
        s.setOption("rnd-init", 1);
        return;
    }
    for (const Setting* st = kTable[entry].settings; st->name != nullptr; st++) s.setOption(st->name, st->value);
}

}  // namespace Ostrel
