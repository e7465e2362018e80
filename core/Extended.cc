// The switch that turns on every sequential extension at its recommended setting. The settings
// are one list of option names and values; an option given on the command line (or set by name
// through setOption) keeps its own value.
#include <cstring>

#include "core/Solver.h"
#include "core/SolverOptions.h"

namespace Ostrel {

static BoolOption opt_extended("EXTENSIONS", "extended", "Turn on every extension at its recommended setting (explicit options win).",
                               false);
static SolverOptionField<BoolOption, bool> bind_extended(opt_extended, &Solver::extended);

namespace {

struct Setting {
    const char* name;
    double value;
};

// What -extended sets. Rounds during the search (inprocess) are left out: on the measured
// suites they cost more than they gained.
const Setting extended_settings[] = {
    {"target", 1},
    {"rephase", 1},
    {"walk", 1},
    {"preprocess", 1},
    {"vivify-effort", 0.3},
};

}  // namespace

// Applies the list (extended on) or the defaults of its options (extended off), except to the
// options given explicitly: on the command line, or by setOption for this solver.
void Solver::applyExtended(bool command_line)
{
    vec<SolverOptionBinding*>& all = SolverOptionBinding::all();
    for (const Setting& s : extended_settings)
        for (int i = 0; i < all.size(); i++) {
            if (strcmp(all[i]->name(), s.name) != 0) continue;
            if (command_line ? all[i]->given() : (i < options_set.size() && options_set[i])) break;
            if (!extended)
                all[i]->setDefault(*this);
            else if (all[i]->accepts(s.value))
                all[i]->set(*this, s.value);
            break;
        }
}

}  // namespace Ostrel
