// Fuzz target: the DIMACS reader over bytes in memory (plain or compressed) into a real
// solver, then the level-0 simplification and a solve. Small formulas are solved to the end and compared with an
// enumeration of all assignments; larger ones get a bounded search. Every model found must
// satisfy the clauses exactly as the reader handed them over.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/Dimacs.h"
#include "core/Solver.h"
#include "support/brute_force.h"
#include "utils/InputSource.h"
#include "utils/ParseUtils.h"

using namespace Ostrel;

namespace {

struct SyntaxError {
    int status;
};
struct TooManyVariables {};

void throwSyntaxError(int status)
{
    throw SyntaxError{status};
}

// Variables beyond this are refused: a literal such as 1000000000 is valid input but would
// only measure how fast memory runs out.
const int kMaxVars = 2000;

// Forwards the reader's calls to the solver and keeps a copy of every clause as handed over.
struct Recorder {
    Solver& S;
    testcnf::Cnf formula;

    int nVars() const { return S.nVars(); }
    Var newVar(bool sign, bool dvar)
    {
        if (S.nVars() >= kMaxVars) throw TooManyVariables();
        formula.vars++;
        return S.newVar(sign, dvar);
    }
    bool addClause_(vec<Lit>& ps)
    {
        testcnf::Clause c;
        for (int i = 0; i < ps.size(); i++) c.push_back(sign(ps[i]) ? -(var(ps[i]) + 1) : var(ps[i]) + 1);
        formula.clauses.push_back(c);
        return S.addClause_(ps);
    }
};

// The values of the variables, read from the model vector or from the current assignment.
std::vector<testcnf::Value> valuesOf(const vec<lbool>& v)
{
    std::vector<testcnf::Value> out;
    for (int i = 0; i < v.size(); i++)
        out.push_back(v[i] == l_True    ? testcnf::Value::True
                      : v[i] == l_False ? testcnf::Value::False
                                        : testcnf::Value::Undef);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    syntax_error_hook = throwSyntaxError;
    // A header may ask for a dictionary of gigabytes; refusing it is the out-of-memory path.
    InputSource::decoder_memory_limit = 64 << 20;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Solver S;
    Recorder R{S, {}};
    // Compressed inputs (the corpus holds a few) go through the decoders; plain text is read
    // from memory directly and never gives a read error.
    InputSource src;
    src.attachMemory(data, size);
    try {
        if (InputSource::detect(data, size, true) == InputFormat::Plain) {
            MemoryBuffer in(data, size);
            parse_DIMACS_main(in, R);
        } else {
            StreamBuffer in(src);
            parse_DIMACS_main(in, R);
        }
    } catch (StreamReadError&) {
        if (src.format() == InputFormat::Plain) abort();
        return 0;
    } catch (SyntaxError& e) {
        if (e.status != 3) abort();
        return 0;
    } catch (TooManyVariables&) {
        return 0;
    }
    const testcnf::Cnf& f = R.formula;
    if (f.vars != S.nVars()) abort();

    // Small formulas: the driver's way to an answer, checked against enumeration.
    if (S.nVars() <= 20) {
        lbool ret = S.simplify() ? S.solveLimited(vec<Lit>()) : l_False;
        if (ret == l_Undef) abort();
        if (ret == l_True && !testcnf::satisfiesAll(f, valuesOf(S.model))) abort();
        if (S.nVars() <= 12 && testcnf::bruteForceSatisfiable(f) != (ret == l_True)) abort();
        return 0;
    }

    // Larger ones: a few short searches in the restart mode that honours a conflict budget.
    if (!S.simplify()) return 0;
    lbool status = l_Undef;
    S.VSIDS = false;
    for (int round = 0; round < 5 && status == l_Undef; round++) {
        int budget = 100;
        status = S.search(budget);
    }
    if (status == l_True) {
        vec<lbool> current;
        for (int v = 0; v < S.nVars(); v++) current.push(S.value(v));
        if (!testcnf::satisfiesAll(f, valuesOf(current))) abort();
    }
    return 0;
}
