// Distance-guided bumping: during the early part of the search the decisions come from a score
// that favours variables far from the conflict in the implication graph.
#include <cmath>

#include "core/Solver.h"

namespace Ostrel {

/*_________________________________________________________________________________________________
|  collectFirstUIP : (confl : CRef)  ->  [void]
|
|  Walks the implication graph of the conflict back to the first UIP of every level that takes
|  part in it. The distance of a variable is the longest chain of reasons (in steps, the
|  conflicting clause being 1) among those the walk follows; each variable met gains its
|  distance times an increment that grows by 1/my_var_decay per distance step. The walk stops
|  at the start of the lowest level involved, which can drop as reasons are expanded.
|________________________________________________________________________________________________@*/
void Solver::collectFirstUIP(CRef confl)
{
    involved_lits.clear();
    int max_level = 1;
    int marked = 0;  // marked variables not yet met on the trail
    // Raw pointers, read once: nothing here moves these arrays, and the byte stores into
    // 'seen' would otherwise force every vector's fields to be reloaded.
    char* const marks = seen;
    const VarData* const vd = vardata;
    const lbool* const vals = assigns;
    uint32_t* const arena = ca.base();
    int* const ilev = var_iLevel_tmp;
    int* const paths = pathCs;
    const int* const lim_of = trail_lim;
    const Lit* const tr = trail;

    Clause& c = *reinterpret_cast<Clause*>(arena + confl);
    int minLevel = decisionLevel();
    for (int i = 0; i < c.size(); i++) {
        Var v = var(c[i]);
        const int lv = vd[v].level;
        if (lv > 0) {
            marks[v] = 1;
            ilev[v] = 1;
            paths[lv]++;
            marked++;
            if (minLevel > lv) {
                minLevel = lv;
                assert(minLevel > 0);
            }
        }
    }

    int limit = lim_of[minLevel - 1];
    for (int i = trail.size() - 1; i >= limit; i--) {
        Lit p = tr[i];
        Var v = var(p);
        if (marks[v]) {
            int currentDecLevel = vd[v].level;
            marks[v] = 0;
            marked--;
            if (--paths[currentDecLevel] != 0) {
                int sz;
                Lit why[3];
                const Lit* const lits = reasonImpliedFirst(vd[v].reason, v, sz, arena, vals, why);
                int reasonVarLevel = ilev[v] + 1;
                if (reasonVarLevel > max_level) max_level = reasonVarLevel;
                for (int j = 1; j < sz; j++) {
                    Lit q = lits[j];
                    Var v1 = var(q);
                    const int lv1 = vd[v1].level;
                    if (lv1 > 0) {
                        if (minLevel > lv1) {
                            minLevel = lv1;
                            limit = lim_of[minLevel - 1];
                            assert(minLevel > 0);
                        }
                        if (marks[v1]) {
                            if (ilev[v1] < reasonVarLevel) ilev[v1] = reasonVarLevel;
                        } else {
                            ilev[v1] = reasonVarLevel;
                            marks[v1] = 1;
                            paths[lv1]++;
                            marked++;
                        }
                    }
                }
            }
            involved_lits.push(p);
            // The rest of the trail down to the limit holds no marked variable.
            if (marked == 0) break;
        }
    }

    double inc = var_iLevel_inc;
    level_incs.clear();
    for (int i = 0; i < max_level; i++) {
        level_incs.push(inc);
        inc = inc / my_var_decay;
    }

    for (int i = 0; i < involved_lits.size(); i++) {
        // An interrupt ends the run anyway, so the remaining bumps are skipped and the search
        // sees the flag at once.
        if (asynch_interrupt) break;
        Var v = var(involved_lits[i]);
        double bump = var_iLevel_tmp[v] * level_incs[var_iLevel_tmp[v] - 1];
        if (dist_dense)
            activity_distance[v] += bump;
        else {
            bool was_zero = activity_distance[v] == 0;
            activity_distance[v] += bump;
            if (was_zero && activity_distance[v] != 0) dist_live.push(v);
        }

        if (activity_distance[v] > 1e100) {
            rescaleDistance();
            var_iLevel_inc *= 1e-100;
            for (int j = 0; j < max_level; j++) level_incs[j] *= 1e-100;
        }
        if (order_heap_distance.inHeap(v)) order_heap_distance.decrease(v);
    }
    var_iLevel_inc = level_incs[level_incs.size() - 1];
}

// Multiplies every distance activity by 1e-100. Only the finite non-zero ones can change (0 and
// infinity stay what they are), and these are listed. Once increments pass the rescale threshold
// every bump rescales; then the activities fall to exactly 0 within a few rescales or, once the
// increments themselves overflow, become infinite, so the list is short even on formulas with
// millions of variables. While many activities can change, a pass over all of them is cheaper
// than keeping the list; every eighth such pass counts them, and the list is rebuilt once they
// are few.
void Solver::rescaleDistance()
{
    if (!dist_dense && dist_live.size() > nVars() / 8) {
        dist_dense = true;
        dist_live.clear();
    }
    if (dist_dense) {
        double* act = activity_distance;
        const int n = nVars();
        for (Var v = 0; v < n; v++) act[v] *= 1e-100;
        if ((++dist_dense_passes & 7) != 0) return;
        int changing = 0;
        for (Var v = 0; v < n; v++) changing += act[v] != 0 && std::isfinite(act[v]);
        if (changing <= n / 16) {
            for (Var v = 0; v < n; v++)
                if (act[v] != 0 && std::isfinite(act[v])) dist_live.push(v);
            dist_dense = false;
        }
        return;
    }
    int j = 0;
    for (int i = 0; i < dist_live.size(); i++) {
        Var v = dist_live[i];
        double a = activity_distance[v] *= 1e-100;
        if (a != 0 && !std::isinf(a)) dist_live[j++] = v;
    }
    dist_live.shrink(dist_live.size() - j);
}

// Sets an activity directly (tests, or a caller restoring scores), keeping the list exact.
void Solver::setDistanceActivity(Var v, double a)
{
    activity_distance[v] = a;
    if (dist_dense) return;
    for (int k = 0; k < dist_live.size(); k++)
        if (dist_live[k] == v) {
            dist_live[k] = dist_live.last();
            dist_live.pop();
            break;
        }
    if (a != 0 && std::isfinite(a)) dist_live.push(v);
}

}  // namespace Ostrel
