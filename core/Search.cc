// The search loop and solve: a VSIDS warm-up, CHB mode with Luby restarts, and VSIDS mode with
// LBD-queue restarts once the switch is due (2500 seconds into a solve).
#include <cmath>
#include <cstdio>

#include "core/Proof.h"
#include "core/Solver.h"

namespace Ostrel {

// Finite subsequences of the Luby-sequence:
//
// 0: 1
// 1: 1 1 2
// 2: 1 1 2 1 1 2 4
// 3: 1 1 2 1 1 2 4 1 1 2 1 1 2 4 8
// ...
double Solver::luby(double y, int x)
{
    // Find the finite subsequence that contains index 'x', and the size of that subsequence:
    int size, seq;
    for (size = 1, seq = 0; size < x + 1; seq++, size = 2 * size + 1)
        ;

    while (size - 1 != x) {
        size = (size - 1) >> 1;
        seq--;
        x = x % size;
    }

    return pow(y, seq);
}

/*_________________________________________________________________________________________________
|  search : (nof_conflicts : int&)  ->  [lbool]
|
|  Searches from level 0 until a model is found (l_True), unsatisfiability is shown (l_False) or
|  the restart rule of the current mode fires (l_Undef, back at level 0). Each conflict lowers
|  nof_conflicts by one; in CHB mode it is the restart budget. An interrupt request (or a
|  reached limit) ends the call at once with l_Undef, back at level 0. The assumptions are
|  decided before any heuristic decision; a false one ends the call with l_False and the
|  final conflict in `conflict`.
|________________________________________________________________________________________________@*/
lbool Solver::search(int& nof_conflicts)
{
    assert(ok);
    int backtrack_level;
    int lbd;
    vec<Lit>& learnt_clause = search_learnt;  // kept across calls: no allocation per restart
    bool cached = false;
    starts++;

    if (import_cb != nullptr && !import_cb(import_data)) return l_False;

    // Learnt clause vivification on its schedule, only at the start of a search call.
    if (conflicts >= (uint64_t)curSimplify * (uint64_t)nbconfbeforesimplify) {
        if (!simplifyAll()) return l_False;
        curSimplify = (conflicts / nbconfbeforesimplify) + 1;
        nbconfbeforesimplify += incSimplify;
    }

    for (;;) {
        if (stopRequested()) {
            cancelUntil(0);
            return l_Undef;
        }

        CRef confl = propagate();

        if (confl != CRef_Undef) {
            // CONFLICT
            if (VSIDS) {
                if (!focused && --timer == 0 && var_decay < 0.95) timer = 5000, var_decay += 0.01;
            } else if (step_size > min_step_size)
                step_size -= step_size_dec;

            conflicts++;
            nof_conflicts--;
            if (conflicts >= progress_state.next) progressCheck();
            if (conflicts == 100000 && learnts_core.size() < 100 && !tier_glue) core_lbd_cut = 5;
            ConflictData data = FindConflictLevel(confl);
            if (data.nHighestLevel == 0) {
                if (proof != nullptr) proofEmpty(confl);
                return l_False;
            }
            // The trail below the conflict's level was propagated without conflict.
            if (track_trails) trackTrail(data.nHighestLevel);
            if (data.bOnlyOneLitFromHighest) {
                // The conflict's only literal of its highest level is implied one level below.
                cancelUntil(data.nHighestLevel - 1);
                continue;
            }

            learnt_clause.clear();
            DISTANCE = conflicts - focused_conflicts <= 50000;
            keepActiveHeap();
            if (VSIDS && DISTANCE && !focused) collectFirstUIP(confl);

            int max = 0;
            analyze(confl, learnt_clause, backtrack_level, lbd, max);
            if (proof != nullptr) proofLearnt(confl, learnt_clause);
            if (learnt_cb != nullptr) learnt_cb(learnt_data, learnt_clause);
            const CRef otfs_into = otfs_now ? otfsPrepare(confl, learnt_clause) : CRef_Undef;

            // Long backjumps are replaced by a chronological backtrack below the conflict level.
            if ((confl_to_chrono < 0 || (uint64_t)confl_to_chrono <= conflicts) && chrono > -1 &&
                (decisionLevel() - backtrack_level) >= chrono)
                cancelUntil(data.nHighestLevel - 1);
            else
                cancelUntil(backtrack_level);
            if (otfs_now) otfsRewrite();

            // The stored LBD leaves out the asserting literal's level.
            lbd--;
            if (focused)
                focusedConflict(lbd);
            else if (VSIDS) {
                cached = false;
                conflicts_VSIDS++;
                lbd_queue.push(lbd);
                global_lbd_sum += (lbd > 50 ? 50 : lbd);
            }

            if (learnt_clause.size() == 1) {
                uncheckedEnqueue(learnt_clause[0]);
            } else if (otfs_into != CRef_Undef) {
                // The learnt clause took the place of the clause it subsumes.
                otfsReplace(otfs_into, learnt_clause, lbd);
                uncheckedEnqueue(learnt_clause[0], backtrack_level, otfs_into);
            } else {
                CRef cr = ca.alloc(learnt_clause, true);
                ca[cr].set_lbd(lbd);
                ca[cr].set_max(max);
                fileLearnt(cr, lbd, core_lbd_cut, true);
                attachClause(cr);
                if (proof != nullptr) proofBind(cr);

                uncheckedEnqueue(learnt_clause[0], backtrack_level, cr);
            }
            if (VSIDS && !focused) varDecayActivity();
            claDecayActivity();

        } else {
            // NO CONFLICT
            // A simplification round restarts the search (rounds run at level 0).
            if (inprocessDue()) {
                cancelUntil(0);
                if (!inprocessRound()) return l_False;
                continue;
            }
            bool restart = false;
            if (focused)
                restart = focusedRestartDue();
            else if (!VSIDS)
                restart = nof_conflicts <= 0;
            else if (!cached) {
                restart = lbd_queue.full() && (lbd_queue.avg() * 0.8 > global_lbd_sum / (float)conflicts_VSIDS);
                cached = true;
            }
            if (import_cb != nullptr && conflicts >= import_due) restart = true;
            if (restart) {
                lbd_queue.clear();
                cached = false;
                // Reached bound on number of conflicts:
                cancelUntil(0);
                return l_Undef;
            }

            // Simplify the set of problem clauses:
            if (decisionLevel() == 0 && !simplify()) return l_False;

            if (conflicts >= next_T2_reduce) {
                next_T2_reduce = conflicts + 10000;
                reduceDB_Tier2();
            }
            if (tier_glue && conflicts >= next_tier_limits) updateTierLimits();
            if (conflicts >= next_L_reduce || learntsOverCap()) {
                next_L_reduce = conflicts + (uint64_t)local_reduce_interval;
                cap_reduce_at = conflicts + kCapGap;
                reduceDB();
            }

            // Rephasing on its schedule (next_rephase is the largest count while none runs).
            if (conflicts >= next_rephase) {
                cancelUntil(0);
                rephase();
                continue;
            }

            // New variable decision:
            decisions++;
            Lit next = lit_Undef;
            while (decisionLevel() < assumptions.size()) {
                Lit p = assumptions[decisionLevel()];
                if (value(p) == l_True)
                    newDecisionLevel();  // holds already: an empty level keeps one level each
                else if (value(p) == l_False) {
                    analyzeFinal(~p, conflict);
                    return l_False;
                } else {
                    next = p;
                    break;
                }
            }

            if (next == lit_Undef) {
                next = focused ? vmtfPick() : pickBranchLit();
                if (next == lit_Undef)
                    // Model found:
                    return l_True;
            }

            // Increase decision level and enqueue 'next'
            newDecisionLevel();
            uncheckedEnqueue(next, decisionLevel());
        }
    }
}

// Clears the interrupt request when a solve ends, however it ends: a request stops at most one
// solve, and one raised before the solve started (the program's handler is installed before
// level-0 simplification) is not lost.
namespace {
struct InterruptReset {
    std::atomic<bool>& flag;
    ~InterruptReset() { flag.store(false, std::memory_order_relaxed); }
};
}  // namespace

// The three regimes of a solve (stableSearch), or with modes the focused mode alternating with
// them (SearchModes.cc).
lbool Solver::solve_()
{
    InterruptReset reset{asynch_interrupt};
    model.clear();
    conflict.clear();
    if (!ok) return l_False;
    startLimits();
    if (!simp_done && (preprocess || inprocess)) {
        if (preprocess) {
            if (!simplifyBeforeSearch()) return l_False;
        } else {
            simp_done = true;
            next_inprocess = conflicts + (uint64_t)inprocess_interval;
        }
    }
    startPhases();
    startTiers();

    lbool status = l_Undef;

    if (verbosity >= 1) {
        printf("c ============================[ Search Statistics ]==============================\n");
        printf("c | Conflicts |          ORIGINAL         |          LEARNT          | Progress |\n");
        printf("c |           |    Vars  Clauses Literals |    Limit  Clauses Lit/Cl |          |\n");
        printf("c ===============================================================================\n");
    }
    progressStart();

    add_tmp.clear();

    // Warm-up in VSIDS mode: at least 10000 conflicts, the budget carried across restarts (the
    // stable search's state). With modes, the focused mode comes first and alternates with it.
    VSIDS = true;
    keepActiveHeap();
    StableState st;
    if (modes) startModes();
    while (status == l_Undef && !asynch_interrupt) {
        if (focused) {
            int unlimited = INT32_MAX;
            status = search(unlimited);
        } else
            status = stableSearch(st);
        if (modes && status == l_Undef && modeSwitchDue()) switchMode();
    }
    // Each heuristic has its own order heap, and a backtrack puts variables back only into the
    // active one. A solve that ends during the warm-up undoes its trail below (cancelUntil(0))
    // still in VSIDS mode, so the variables its decisions took out return to the VSIDS heap,
    // which the next solve's warm-up branches from.
    if (status == l_Undef && st.warm && !focused) VSIDS = switched;
    keepActiveHeap();

    if (verbosity >= 1) printf("c ===============================================================================\n");
    progressEnd();

    if (status == l_True) {
        // Extend & copy model:
        model.growTo(nVars());
        for (int i = 0; i < nVars(); i++) model[i] = value(i);
        if (ext_stack.size() > 0) extendModel();
    } else if (status == l_False && conflict.size() == 0)
        ok = false;

    cancelUntil(0);
    if (focused) leaveFocused();
    return status;
}

// The switch is tested after every search call in CHB mode, so it happens at a restart; a
// solver that has switched stays in VSIDS in every later solve.
lbool Solver::stableSearch(StableState& st)
{
    chooseDecisionPhases(st.warm);
    if (st.warm) {
        lbool status = search(st.init);
        if (status == l_Undef && st.init <= 0) {
            st.warm = false;
            VSIDS = switched;
            keepActiveHeap();
        }
        return status;
    }
    lbool status;
    if (VSIDS) {
        int weighted = INT32_MAX;
        status = search(weighted);
    } else {
        int nof_conflicts = luby(restart_inc, st.curr_restarts) * restart_first;
        st.curr_restarts++;
        status = search(nof_conflicts);
    }
    if (!VSIDS && switchDue()) {
        VSIDS = true;
        switched = true;
        keepActiveHeap();
        if (report_switch || verbosity >= 1) {
            printf("c Switched to VSIDS.\n");
            fflush(stdout);
        }
        picked.clear(true);
        conflicted.clear(true);
        almost_conflicted.clear(true);
        canceled.clear(true);
    }
    return status;
}

lbool Solver::solveLimited(const vec<Lit>& assumps)
{
    solves++;
    assumps.copyTo(assumptions);
    if (removed_vars > 0 && assumptions.size() > 0) restoreVars(&assumptions[0], assumptions.size());
    // Every true assumption opens a level of its own, so levels can outnumber the variables;
    // the per-level scratch arrays cover them all.
    int levels = nVars() + assumptions.size() + 1;
    while (seen2.size() < levels) seen2.push(0);
    while (pathCs.size() < levels) pathCs.push(0);
    return solve_();
}

}  // namespace Ostrel
