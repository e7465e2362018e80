// The final conflict of a solve under assumptions: which assumptions a failed one rests on.
#include "core/Solver.h"

namespace Ostrel {

/*_________________________________________________________________________________________________
|  analyzeFinal : (p : Lit) (out_conflict : vec<Lit>&)  ->  [void]
|
|  p is the negation of a failed assumption (p is true). Walks the reasons of p back over the
|  trail and collects the negations of the decided assumptions it depends on, p included. The
|  trail is in implication order but, after chronological backtracking, not in level order, and
|  level-0 literals may stand anywhere on it: levels are read from vardata and the walk covers
|  the whole trail, ending once nothing marked is left. Below the assumption levels every
|  decision is an assumption, so every literal without reason at a non-zero level is one.
|________________________________________________________________________________________________@*/
void Solver::analyzeFinal(Lit p, vec<Lit>& out_conflict)
{
    out_conflict.clear();
    out_conflict.push(p);
    if (level(var(p)) == 0) return;

    seen[var(p)] = 1;
    int pending = 1;
    for (int i = trail.size() - 1; i >= 0 && pending > 0; i--) {
        Var x = var(trail[i]);
        if (!seen[x]) continue;
        seen[x] = 0;
        pending--;
        CRef r = reason(x);
        if (r == CRef_Undef) {
            assert(level(x) > 0);
            out_conflict.push(~trail[i]);
        } else {
            // A binary reason may hold its implied literal second: skip x wherever it stands.
            int sz;
            Lit why[3];
            const Lit* const c = reasonLits(r, x, sz, why);
            for (int k = 0; k < sz; k++) {
                Var y = var(c[k]);
                if (y != x && !seen[y] && level(y) > 0) {
                    seen[y] = 1;
                    pending++;
                }
            }
        }
    }
    assert(pending == 0);
}

}  // namespace Ostrel
