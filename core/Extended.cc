// The switch that turns on every sequential extension at its recommended setting. The settings
// are one list of options (named through the table) and values; an option given on the command
// line (or set through setOption) keeps its own value.
#include "core/Solver.h"
#include "core/SolverOptions.h"

namespace Ostrel {

namespace {

// What -extended sets. Rounds during the search (inprocess) are left out: on the measured
// suites they cost more than they gained.
const OptionSetting extended_settings[] = {
    {OptionId::target_phases, 1},
    {OptionId::rephasing, 1},
    {OptionId::walking, 1},
    {OptionId::preprocess, 1},
    {OptionId::elim_bound, 8},
    {OptionId::elim_bound_gates, 1},
    {OptionId::vivify_effort, 0.3},
    {OptionId::tier2_keep, 15000},
    {OptionId::local_reduce_interval, 8000},
    {OptionId::minimize_poison, 1},
    {OptionId::tier_glue, 1},
    {OptionId::tier_glue_max, 3},
};

}  // namespace

const OptionSetting* extendedSettings(int& count)
{
    count = (int)(sizeof(extended_settings) / sizeof(extended_settings[0]));
    return extended_settings;
}

// Applies the list (extended on) or the defaults of its options (extended off), except to the
// options given explicitly: on the command line, or by setOption for this solver. Every value
// of the list is in its option's range (tests/options_table_test.cc checks it).
void Solver::applyExtended(bool command_line)
{
    for (const OptionSetting& s : extended_settings) {
        if (command_line ? optionGiven(s.option) : options_set[(int)s.option]) continue;
        setOptionValue(s.option, extended ? s.value : optionDefault(s.option));
    }
}

}  // namespace Ostrel
