// Speed of one solver on a formula, with its clauses in its own arena or shared
// (core/SharedClauses.h), as a portfolio's solvers 1 and up hold them: conflicts and
// propagations per CPU second over a conflict budget.
//
//   shared_speed FILE CONFLICTS MODE [lean]
//     MODE: own (every clause in the solver's arena), short (binary and ternary clauses
//     shared), long (the longer ones too); lean: leanHeuristics, as the portfolio's solvers 1..
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "core/Dimacs.h"
#include "core/Solver.h"
#include "parallel/FlatFormula.h"
#include "parallel/SharedFormula.h"

using namespace Ostrel;

static double cpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: %s FILE CONFLICTS own|short|long [lean]\n", argv[0]);
        return 2;
    }
    const char* mode = argv[3];
    const bool lean = argc > 4 && strcmp(argv[4], "lean") == 0;
    gzFile in = gzopen(argv[1], "rb");
    if (in == nullptr) {
        fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    FlatFormula f;
    parse_DIMACS(in, f);
    gzclose(in);

    std::unique_ptr<SharedClauses> sb;
    if (strcmp(mode, "own") != 0)
        sb = buildSharedClauses(f.vars, f.lits, strcmp(mode, "long") == 0 ? LongClauses::Always : LongClauses::Never);
    Solver s;
    s.setVerbosity(0);
    if (lean) s.leanHeuristics();
    while (s.nVars() < f.vars) s.newVar();
    loadFormula(s, f.lits, sb.get());
    s.setConflictBudget(atoll(argv[2]));
    const double t0 = cpuSeconds();
    vec<Lit> none;
    lbool r = s.simplify() ? s.solveLimited(none) : l_False;
    const double t = cpuSeconds() - t0;
    printf("%s %s%s: %s, %llu conflicts, %.2f s, %.0f conflicts/s, %.0f propagations/s\n", argv[1], mode,
           lean ? " lean" : "", r == l_True ? "SAT" : r == l_False ? "UNSAT" : "unknown",
           (unsigned long long)s.conflicts, t, s.conflicts / t, s.propagations / t);
    return 0;
}
