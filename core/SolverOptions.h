// Per-solver option values. Each search option of the command line is a typed Option (its
// name, range, default and help line) bound to the Solver field that holds its value. Every
// Solver starts from the defaults; the program copies the parsed command line into its one
// solver (applyCommandLine), and the library sets single values by name (setOption), so
// solvers in one process can differ and nothing is read from the process-wide table later.
#ifndef Ostrel_SolverOptions_h
#define Ostrel_SolverOptions_h

#include "mtl/Vec.h"
#include "utils/Options.h"

namespace Ostrel {

class Solver;

class SolverOptionBinding {
public:
    // The option must outlive the binding (both are static objects of one file, the option
    // first, so its default is the value it holds when the binding is made).
    SolverOptionBinding(Option& opt, bool before_first_solve_only);
    virtual ~SolverOptionBinding() {}

    const char* name() const { return option.optionName(); }
    // Only before a solver's first solve (the option shapes state that the first solve sets up).
    bool beforeFirstSolveOnly() const { return fixed; }
    bool accepts(double v) const { return option.accepts(v); }
    bool given() const { return option.wasGiven(); }  // on the command line

    virtual void setDefault(Solver& s) const = 0;
    virtual void setParsed(Solver& s) const = 0;  // the command line's value
    virtual void set(Solver& s, double v) const = 0;  // v accepted
    virtual double get(const Solver& s) const = 0;

    static vec<SolverOptionBinding*>& all();
    static const SolverOptionBinding* find(const char* name);

protected:
    Option& option;
    bool fixed;
};

// T is the field's type; O the option type (IntOption, DoubleOption or BoolOption).
template <class O, class T>
class SolverOptionField : public SolverOptionBinding {
public:
    SolverOptionField(O& opt, T Solver::*f, bool before_first_solve_only = false)
        : SolverOptionBinding(opt, before_first_solve_only), typed(opt), field(f), def((T)opt)
    {
    }
    void setDefault(Solver& s) const override { s.*field = def; }
    void setParsed(Solver& s) const override { s.*field = (T)typed; }
    void set(Solver& s, double v) const override { s.*field = (T)v; }
    double get(const Solver& s) const override { return (double)(s.*field); }

private:
    O& typed;
    T Solver::*field;
    T def;
};

// The value of an option that is accepted and range-checked but has no effect on solving.
template <class O>
class SolverOptionIgnored : public SolverOptionBinding {
public:
    explicit SolverOptionIgnored(O& opt) : SolverOptionBinding(opt, false), def((double)opt) {}
    void setDefault(Solver&) const override {}
    void setParsed(Solver&) const override {}
    void set(Solver&, double) const override {}
    double get(const Solver&) const override { return def; }

private:
    double def;
};

}  // namespace Ostrel

#endif
