// The configurations of the portfolio. Each entry is a list of option settings applied by name
// through Solver::setOption, so that an option a build does not have (an extension that is not
// merged) is skipped. Entries alternate between settings that tend to help on satisfiable
// formulas (random activities, no or limited phase saving, local search) and settings for
// unsatisfiable ones (deeper minimisation, longer restarts, early VSIDS).
#include "parallel/Configurations.h"

#include <cstdint>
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
    bool positive = false;  // decide variables true first (before any phase is saved)
};

// Index 0 is the command line itself; its entry here is empty. Every other index also gets a
// seed of its own, from which its heuristics' tie-breaks and its walker are drawn, and from the
// second round of the table on, its initial phases (diversifyConfiguration).
const Configuration kTable[] = {
    {"command-line", {{nullptr, 0}}},
    {"positive+seed", {{nullptr, 0}}, true},
    {"vsids-early+target", {{"rfirst", 50}, {"rinc", 1.5}, {"target", 1}, {nullptr, 0}}},
    {"no-phase-saving+positive", {{"phase-saving", 0}, {nullptr, 0}}, true},
    {"long-restarts+no-chrono", {{"rfirst", 400}, {"rinc", 3}, {"chrono", -1}, {nullptr, 0}}},
    {"rephase+walk", {{"rephase", 1}, {"walk", 1}, {nullptr, 0}}, true},
    {"preprocess+basic-min", {{"preprocess", 1}, {"ccmin-mode", 1}, {nullptr, 0}}},
    {"limited-phase+fast-decay", {{"phase-saving", 1}, {"var-decay", 0.9}, {"cla-decay", 0.99}, {nullptr, 0}}, true},
    {"chrono-early+short-restarts", {{"chrono", 10}, {"confl-to-chrono", 0}, {"rfirst", 30}, {nullptr, 0}}},
    {"target+rephase+preprocess", {{"target", 1}, {"rephase", 1}, {"preprocess", 1}, {nullptr, 0}}},
    {"big-steps", {{"step-size", 0.6}, {"min-step-size", 0.1}, {nullptr, 0}}, true},
    {"walk+no-chrono", {{"walk", 1}, {"chrono", -1}, {"phase-saving", 1}, {nullptr, 0}}},
};
const int kCount = (int)(sizeof(kTable) / sizeof(kTable[0]));

}  // namespace

int configurationCount() { return kCount; }

const char* configurationName(int global_index)
{
    if (global_index < kCount) return kTable[global_index].name;
    // Later rounds: the same entries with other seeds (entry 0 then is the command line with
    // its own seed and random initial activities).
    static thread_local char name[64];
    int round = global_index / kCount;
    int entry = global_index % kCount;
    snprintf(name, sizeof(name), "%s#%d", entry == 0 ? "seed" : kTable[entry].name, round);
    return name;
}

// Every index but 0 gets a seed of its own (below 2^31 - 1, for the random decisions the
// engine may take) and, once loaded, the diversity drawn from that seed (diversifyConfiguration).
static uint64_t seedOf(int global_index) { return 91648253ULL + 7919ULL * (uint64_t)global_index; }

void applyConfiguration(Solver& s, int global_index)
{
    if (global_index <= 0) return;
    s.setOption("rnd-seed", (double)seedOf(global_index));
    for (const Setting* st = kTable[global_index % kCount].settings; st->name != nullptr; st++) s.setOption(st->name, st->value);
}

// Seeded tie-breaks for every heuristic and a seeded walker for every index but 0; the
// repeats of the table (from index kCount on) also start from random phases, so that no two
// indexes search alike.
void diversifyConfiguration(Solver& s, int global_index)
{
    if (global_index <= 0) return;
    s.diversify(seedOf(global_index) * 0x9E3779B97F4A7C15ULL, global_index >= kCount);
}

bool configurationPositive(int global_index) { return global_index > 0 && kTable[global_index % kCount].positive; }

}  // namespace Ostrel
