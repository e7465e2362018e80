// The command-line options generated from the option table, and the Solver's calls over it.
#include "core/SolverOptions.h"

#include <cstring>

#include "core/Solver.h"
#include "utils/Options.h"

namespace Ostrel {

#define BRIVANE_WHEN_ANY_TIME false
#define BRIVANE_WHEN_FIRST_SOLVE_ONLY true

namespace {

// The Option objects, registered in the order of the rows (the help depends on it).
#define DEFINE_INT(f, n, d, lo, hi, cat, help, when) IntOption opt_##f(cat, n, help, d, IntRange(lo, hi));
#define DEFINE_DOUBLE(f, n, d, lo, loi, hi, hii, cat, help, when) \
    DoubleOption opt_##f(cat, n, help, d, DoubleRange(lo, loi, hi, hii));
#define DEFINE_BOOL(f, n, d, cat, help, when) BoolOption opt_##f(cat, n, help, d);
BRIVANE_SEARCH_OPTIONS(DEFINE_INT, DEFINE_DOUBLE, DEFINE_BOOL)
#undef DEFINE_INT
#undef DEFINE_DOUBLE
#undef DEFINE_BOOL

struct Row {
    const char* name;
    Option* option;
    double default_value;
    bool first_solve_only;
};

#define ROW_INT(f, n, d, lo, hi, cat, help, when) {n, &opt_##f, (double)(d), BRIVANE_WHEN_##when},
#define ROW_DOUBLE(f, n, d, lo, loi, hi, hii, cat, help, when) {n, &opt_##f, (double)(d), BRIVANE_WHEN_##when},
#define ROW_BOOL(f, n, d, cat, help, when) {n, &opt_##f, (double)(d), BRIVANE_WHEN_##when},
const Row rows[kOptionCount] = {BRIVANE_SEARCH_OPTIONS(ROW_INT, ROW_DOUBLE, ROW_BOOL)};
#undef ROW_INT
#undef ROW_DOUBLE
#undef ROW_BOOL

// The command line's value of an option.
double parsedValue(OptionId id)
{
    switch (id) {
#define PARSED_INT(f, ...) \
    case OptionId::f:      \
        return (double)(int)opt_##f;
#define PARSED_DOUBLE(f, ...) \
    case OptionId::f:         \
        return (double)opt_##f;
#define PARSED_BOOL(f, ...) \
    case OptionId::f:       \
        return (bool)opt_##f ? 1 : 0;
        BRIVANE_SEARCH_OPTIONS(PARSED_INT, PARSED_DOUBLE, PARSED_BOOL)
#undef PARSED_INT
#undef PARSED_DOUBLE
#undef PARSED_BOOL
    }
    return 0;
}

}  // namespace

const char* optionName(OptionId id) { return rows[(int)id].name; }
double optionDefault(OptionId id) { return rows[(int)id].default_value; }
bool optionAccepts(OptionId id, double v) { return rows[(int)id].option->accepts(v); }
bool optionGiven(OptionId id) { return rows[(int)id].option->wasGiven(); }
bool optionFirstSolveOnly(OptionId id) { return rows[(int)id].first_solve_only; }

bool findOption(const char* name, OptionId& id)
{
    if (name == nullptr) return false;
    for (int i = 0; i < kOptionCount; i++)
        if (strcmp(rows[i].name, name) == 0) {
            id = (OptionId)i;
            return true;
        }
    return false;
}

void Solver::setOptionValue(OptionId id, double v)
{
    // -rnd-freq is accepted and range-checked but takes no part in the search: it keeps its
    // default.
    if (id == OptionId::random_var_freq) return;
    switch (id) {
#define SET_INT(f, ...)   \
    case OptionId::f:     \
        f = (int)v;       \
        break;
#define SET_DOUBLE(f, ...) \
    case OptionId::f:      \
        f = v;             \
        break;
#define SET_BOOL(f, ...)  \
    case OptionId::f:     \
        f = v != 0;       \
        break;
        BRIVANE_SEARCH_OPTIONS(SET_INT, SET_DOUBLE, SET_BOOL)
#undef SET_INT
#undef SET_DOUBLE
#undef SET_BOOL
    }
}

double Solver::optionValue(OptionId id) const
{
    switch (id) {
#define GET_ANY(f, ...) \
    case OptionId::f:   \
        return (double)f;
        BRIVANE_SEARCH_OPTIONS(GET_ANY, GET_ANY, GET_ANY)
#undef GET_ANY
    }
    return 0;
}

void Solver::applyDefaultOptions()
{
    for (int i = 0; i < kOptionCount; i++) setOptionValue((OptionId)i, rows[i].default_value);
}

void Solver::applyCommandLine()
{
    for (int i = 0; i < kOptionCount; i++) setOptionValue((OptionId)i, parsedValue((OptionId)i));
    if (extended) applyExtended(true);
}

bool Solver::setOption(OptionId id, double value)
{
    if (!optionAccepts(id, value)) return false;
    if (optionFirstSolveOnly(id) && solves > 0) return false;
    setOptionValue(id, value);
    // An option set explicitly keeps its value when -extended is switched.
    if (id == OptionId::extended)
        applyExtended(false);
    else
        options_set[(int)id] = 1;
    return true;
}

bool Solver::setOption(const char* name, double value)
{
    OptionId id;
    return findOption(name, id) && setOption(id, value);
}

bool Solver::getOption(const char* name, double& value) const
{
    OptionId id;
    if (!findOption(name, id)) return false;
    value = optionValue(id);
    return true;
}

}  // namespace Ostrel
