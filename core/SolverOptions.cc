// The registry of per-solver options and the Solver's calls over it.
#include "core/SolverOptions.h"

#include <cstring>

#include "core/Solver.h"

namespace Ostrel {

SolverOptionBinding::SolverOptionBinding(Option& opt, bool before_first_solve_only) : option(opt), fixed(before_first_solve_only)
{
    // The push order fixes each binding's index in all(), the same index that options_set uses.
    all().push(this);
}

vec<SolverOptionBinding*>& SolverOptionBinding::all()
{
    // Built on the first call, so static bindings in other source files can register during
    // start-up whatever order those files initialise in.
    static vec<SolverOptionBinding*> bindings;
    return bindings;
}

const SolverOptionBinding* SolverOptionBinding::find(const char* name)
{
    if (name == nullptr) return nullptr;
    for (int i = 0; i < all().size(); i++)
        if (strcmp(all()[i]->name(), name) == 0) return all()[i];
    return nullptr;
}

void Solver::applyDefaultOptions()
{
    for (int i = 0; i < SolverOptionBinding::all().size(); i++) SolverOptionBinding::all()[i]->setDefault(*this);
}

void Solver::applyCommandLine()
{
    for (int i = 0; i < SolverOptionBinding::all().size(); i++) SolverOptionBinding::all()[i]->setParsed(*this);
    // Tested after the loop, once every binding has copied its parsed value.
    if (extended) applyExtended(true);
}

bool Solver::setOption(const char* name, double value)
{
    const SolverOptionBinding* b = SolverOptionBinding::find(name);
    if (b == nullptr || !b->accepts(value)) return false;
    // Both refusals come before the first write, so a false return leaves the solver untouched.
    if (b->beforeFirstSolveOnly() && solves > 0) return false;
    b->set(*this, value);
    // An option set by name is explicit: -extended leaves it as it is.
    if (strcmp(name, "extended") == 0)
        applyExtended(false);
    else {
        vec<SolverOptionBinding*>& all = SolverOptionBinding::all();
        for (int i = 0; i < all.size(); i++)
            if (all[i] == b) {
                // Sized on first use; later calls keep earlier marks. With 40 bindings, setting
                // index 7 first gives 40 entries, only entry 7 being 1.
                options_set.growTo(all.size(), 0);
                options_set[i] = 1;
            }
    }
    return true;
}

// An unknown name leaves value unwritten. A SolverOptionIgnored binding reports its default even
// after a successful setOption.
bool Solver::getOption(const char* name, double& value) const
{
    const SolverOptionBinding* b = SolverOptionBinding::find(name);
    if (b == nullptr) return false;
    value = b->get(*this);
    return true;
}

}  // namespace Ostrel
