// The three branching heuristics side by side: CHB (learning rate), VSIDS and distance, each
// with its own activity array and order heap. The active heap is the distance heap while
// DISTANCE holds, else the VSIDS or the CHB heap by mode.
#include "core/ChbDecay.h"
#include "core/Solver.h"

namespace Ostrel {

void Solver::insertVarOrder(Var x)
{
    Heap<VarOrderLt>& order_heap = activeHeap();
    if (!order_heap.inHeap(x) && decision[x]) order_heap.insert(x);
}

// Takes the most active unassigned decision variable of the active heap. In CHB mode the
// top of the CHB heap first gets the decay it has pending, so that it is ranked by its
// current activity; this repeats until the top is up to date.
Lit Solver::pickBranchLit()
{
    Var next = var_Undef;
    Heap<VarOrderLt>& order_heap = activeHeap();

    while (next == var_Undef || value(next) != l_Undef || !decision[next]) {
        if (order_heap.empty()) {
#ifndef NDEBUG
            // An empty heap means a model only if no decision variable is left unassigned.
            for (Var v = 0; v < nVars(); v++) assert(!decision[v] || value(v) != l_Undef);
#endif
            return lit_Undef;
        }

        if (!VSIDS && (heaps_live & kHeapChb)) {
            Var v = order_heap_CHB[0];
            uint32_t age = (uint32_t)conflicts - canceled[v];
            while (age > 0) {
                activity_CHB[v] *= ChbDecay::of(age);
                if (order_heap_CHB.inHeap(v)) order_heap_CHB.increase(v);
                canceled[v] = (uint32_t)conflicts;
                v = order_heap_CHB[0];
                age = (uint32_t)conflicts - canceled[v];
            }
        }
        next = order_heap.removeMin();
    }

    return decisionLit(next, decide_target);
}

void Solver::rebuildOrderHeap()
{
    vec<Var> vs;
    for (Var v = 0; v < nVars(); v++)
        if (decision[v] && value(v) == l_Undef) vs.push(v);

    if (heaps_live & kHeapChb) order_heap_CHB.build(vs);
    if (heaps_live & kHeapVsids) order_heap_VSIDS.build(vs);
    if (heaps_live & kHeapDistance) order_heap_distance.build(vs);
}

// The heap a lean solver (leanHeuristics) branches from is built when it first becomes active,
// from the unassigned decision variables (the assigned ones go into it when they are unassigned,
// as with every active heap). The distance heuristic ends for good after its 50,000 conflicts,
// CHB with the switch to VSIDS: their heaps and scores are then given back.
void Solver::updateLiveHeaps()
{
    const unsigned need = DISTANCE ? kHeapDistance : (VSIDS ? kHeapVsids : kHeapChb);
    if (!(heaps_live & need)) {
        if (need == kHeapChb) writeChbScores();
        if (need == kHeapVsids) writeVsidsScores();
        Heap<VarOrderLt>& h = activeHeap();
        vec<Var> vs;
        for (Var v = 0; v < nVars(); v++)
            if (decision[v] && value(v) == l_Undef) vs.push(v);
        h.cover(nVars());
        h.build(vs);
        heaps_live |= need;
    }
    if (!DISTANCE && (heaps_live & kHeapDistance)) {
        order_heap_distance.release();
        activity_distance.release();
        var_iLevel_tmp.release();
        pathCs.release();
        dist_live.clear(true);
        heaps_live &= ~kHeapDistance;
    }
    if (switched && (heaps_live & kHeapChb)) {
        order_heap_CHB.release();
        activity_CHB.release();
        heaps_live &= ~kHeapChb;
    }
}

void Solver::varDecayActivity()
{
    if (!vsids_later) var_inc *= (1 / var_decay);
}

void Solver::varBumpActivity(Var v, double mult)
{
    if (vsids_later) return;
    if ((activity_VSIDS[v] += var_inc * mult) > 1e100) {
        // Rescale:
        for (int i = 0; i < nVars(); i++) activity_VSIDS[i] *= 1e-100;
        var_inc *= 1e-100;
    }

    // Update order_heap with respect to new activity:
    if (order_heap_VSIDS.inHeap(v)) order_heap_VSIDS.decrease(v);
}

}  // namespace Ostrel
