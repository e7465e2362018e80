// A C++ program over the installed Solver class: the pigeonhole formula of 3 pigeons and 2
// holes is unsatisfiable.
#include <cstdio>

#include "core/Solver.h"

using namespace Ostrel;

int main()
{
    Solver S;
    auto x = [](int p, int h) { return mkLit(p * 2 + h); };
    while (S.nVars() < 6) S.newVar();
    for (int p = 0; p < 3; p++) {
        vec<Lit> c;
        c.push(x(p, 0));
        c.push(x(p, 1));
        S.addClause_(c);
    }
    for (int h = 0; h < 2; h++)
        for (int p = 0; p < 3; p++)
            for (int q = p + 1; q < 3; q++) {
                vec<Lit> c;
                c.push(~x(p, h));
                c.push(~x(q, h));
                S.addClause_(c);
            }
    lbool r = S.solveLimited(vec<Lit>());
    printf("unsat %d\n", (int)(r == l_False));
    return r == l_False ? 0 : 1;
}
