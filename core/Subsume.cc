// Backward subsumption and self-subsuming strengthening over the occurrence lists of a round.
#include "core/SimpRound.h"
#include "mtl/Sort.h"

namespace Ostrel {

// Whether entry c subsumes entry d: lit_Undef when every literal of c is in d, the literal p of
// c when all are but p, whose negation is in d (d can then lose ~p), lit_Error otherwise.
Lit SimpRound::subsumes(int ci, int di)
{
    const Clause& c = clause(ci);
    const Clause& d = clause(di);
    steps += c.size() + d.size();
    for (int k = 0; k < d.size(); k++) mark[toInt(d[k])] = 1;
    Lit ret = lit_Undef;
    for (int k = 0; k < c.size(); k++) {
        if (mark[toInt(c[k])]) continue;
        if (ret == lit_Undef && mark[toInt(~c[k])]) {
            ret = c[k];
            continue;
        }
        ret = lit_Error;
        break;
    }
    for (int k = 0; k < d.size(); k++) mark[toInt(d[k])] = 0;
    return ret;
}

namespace {
struct SizeLt {
    const SimpRound& R;
    bool operator()(int a, int b) const { return R.S.ca[R.cls[a]].size() < R.S.ca[R.cls[b]].size(); }
};
}  // namespace

/*
 * Each queued clause c, shortest first, is compared with the clauses that contain its literal
 * of fewest occurrences (in either sign): a clause it subsumes is deleted, one it strengthens
 * loses the negated literal (the resolvent of the two, justified by both) and is queued again.
 */
bool SimpRound::subsume()
{
    vec<int> cand;
    while (queue.size() > 0 && !out()) {
        vec<int> work;
        queue.moveTo(work);
        for (int k = 0; k < work.size(); k++) queued[work[k]] = 0;
        int j = 0;
        for (int k = 0; k < work.size(); k++)
            if (live(work[k])) work[j++] = work[k];
        work.shrink(work.size() - j);
        sort(work, SizeLt{*this});

        for (int w = 0; w < work.size() && !out(); w++) {
            int ci = work[w];
            if (!live(ci)) continue;
            const Clause& c = clause(ci);
            Lit best = c[0];
            int best_n = INT32_MAX;
            for (int k = 0; k < c.size(); k++) {
                int n = occ[toInt(c[k])].size() + occ[toInt(~c[k])].size();
                if (n < best_n) best = c[k], best_n = n;
            }
            cand.clear();
            for (int s = 0; s < 2; s++) {
                const vec<int>& o = occ[toInt(best ^ (bool)s)];
                for (int k = 0; k < o.size(); k++) cand.push(o[k]);
            }
            steps += cand.size();
            for (int k = 0; k < cand.size(); k++) {
                int di = cand[k];
                // The signatures first: they sit side by side, the clauses are spread over the arena.
                if (di == ci || (sig[ci] & ~sig[di]) != 0 || !live(di) || !live(ci)) continue;
                if (clause(di).size() < clause(ci).size()) continue;
                Lit r = subsumes(ci, di);
                if (r == lit_Error) continue;
                if (r == lit_Undef) {
                    removeEntry(di, true);
                    S.simp_stats.subsumed++;
                } else {
                    vec<uint64_t> h;
                    h.push(ids[ci]);
                    h.push(ids[di]);
                    if (!strengthen(di, ~r, h)) return false;
                    if (!propagateUnits()) return false;
                }
            }
        }
    }
    return propagateUnits();
}

}  // namespace Ostrel
