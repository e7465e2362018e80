// The configurations of the portfolio. Each entry is a list of option settings, the options
// named through the option table (a misspelt one does not compile) and applied through
// Solver::setOption. Entries alternate between settings that tend to help on satisfiable
// formulas (random activities, no or limited phase saving, local search) and settings for
// unsatisfiable ones (deeper minimisation, longer restarts, early VSIDS).
#include "parallel/Configurations.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/Solver.h"
#include "core/SolverOptions.h"

namespace Ostrel {

namespace {

struct Configuration {
    const char* name;
    std::vector<OptionSetting> settings;
    bool positive = false;  // decide variables true first (before any phase is saved)
};

using O = OptionId;

// Index 0 is the command line itself; its entry here is empty. Every other index also gets a
// seed of its own, from which its heuristics' tie-breaks and its walker are drawn, and from the
// second round of the table on, its initial phases (diversifyConfiguration).
const Configuration kTable[] = {
    {"command-line", {}},
    {"positive+seed", {}, true},
    {"vsids-early+target+shrink", {{O::restart_first, 50}, {O::restart_inc, 1.5}, {O::target_phases, 1}, {O::shrink, 1}}},
    {"no-phase-saving+positive", {{O::phase_saving, 0}}, true},
    {"long-restarts+no-chrono+shrink", {{O::restart_first, 400}, {O::restart_inc, 3}, {O::chrono, -1}, {O::shrink, 1}}},
    {"rephase+walk", {{O::rephasing, 1}, {O::walking, 1}}, true},
    {"preprocess+basic-min", {{O::preprocess, 1}, {O::ccmin_mode, 1}}},
    {"limited-phase+fast-decay", {{O::phase_saving, 1}, {O::var_decay, 0.9}, {O::clause_decay, 0.99}}, true},
    {"chrono-early+short-restarts", {{O::chrono, 10}, {O::confl_to_chrono, 0}, {O::restart_first, 30}}},
    {"target+rephase+preprocess", {{O::target_phases, 1}, {O::rephasing, 1}, {O::preprocess, 1}}},
    {"big-steps", {{O::step_size, 0.6}, {O::min_step_size, 0.1}}, true},
    {"walk+no-chrono", {{O::walking, 1}, {O::chrono, -1}, {O::phase_saving, 1}}},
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
    std::vector<OptionSetting> settings = configurationSettings(global_index);
    for (const OptionSetting& st : settings)
        if (!s.setOption(st.option, st.value))
            fprintf(stderr, "c configuration %s: -%s=%g is out of range, not set\n", configurationName(global_index),
                    optionName(st.option), st.value);
}

std::vector<OptionSetting> configurationSettings(int global_index)
{
    std::vector<OptionSetting> settings;
    if (global_index <= 0) return settings;
    settings.push_back({OptionId::random_seed, (double)seedOf(global_index)});
    // Its VSIDS draw is replaced by diversifyConfiguration's scores once the formula is loaded.
    settings.push_back({OptionId::rnd_init_act, 1});
    for (const OptionSetting& st : kTable[global_index % kCount].settings) settings.push_back(st);
    return settings;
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
