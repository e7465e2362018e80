// Construction of the solver and the creation of variables (its options: OptionTable.h).
#include "core/Solver.h"

#include <cmath>

namespace Ostrel {

//=================================================================================================
// Construction.

Solver::Solver()
    : verbosity(0),
      timer(5000),
      VSIDS(false),

      starts(0),
      decisions(0),
      rnd_decisions(0),
      propagations(0),
      conflicts(0),
      conflicts_VSIDS(0),
      clauses_literals(0),
      learnts_literals(0),
      max_literals(0),
      tot_literals(0),

      ok(true),
      cla_inc(1),
      var_inc(1),
      watches_bin(WatcherDeleted(ca)),
      watches(WatcherDeleted(ca)),
      qhead(0),
      simpDB_assigns(-1),
      simpDB_props(0),
      order_heap_CHB(VarOrderLt(activity_CHB)),
      order_heap_VSIDS(VarOrderLt(activity_VSIDS)),
      order_heap_distance(VarOrderLt(activity_distance)),
      remove_satisfied(true),

      core_lbd_cut(3),
      global_lbd_sum(0),
      lbd_queue(50),
      next_T2_reduce(10000),
      next_L_reduce(15000),

      counter(0),
      asynch_interrupt(0),
      trailRecord(0),
      curSimplify(1),
      nbconfbeforesimplify(1000),
      incSimplify(1000),

      var_iLevel_inc(1),
      my_var_decay(0.6),
      DISTANCE(true),
      dist_dense(false),
      dist_dense_passes(0),
      bulk_load(false),
      pending_from(-1),
      proof(nullptr),
      proof_id(0),
      proof_empty(false),
      switch_mode(false),
      switched(false),
      switch_seconds(kVsidsSwitchSeconds),
      report_switch(false),
      terminate_cb(nullptr),
      terminate_data(nullptr),
      conflict_budget(-1),
      time_budget(0),
      learnt_cb(nullptr),
      learnt_data(nullptr),
      import_cb(nullptr),
      import_data(nullptr),
      import_due(UINT64_MAX),
      limits_armed(false),
      conflict_limit(0),
      time_polls(0),
      solves(0),
      simp_done(false),
      next_inprocess(0),
      simp_rounds(0),
      removed_vars(0)
{
    // The fields start at their defaults already; this also links the table into every program.
    applyDefaultOptions();
    // seen2 and pathCs are also indexed by decision level, which can reach nVars(): one extra
    // entry keeps every level a valid index.
    seen2.push(0);
    pathCs.push(0);
}

// The raw pointers the solver holds, such as proof, shared_cls and the hook data, are not released
// here.
Solver::~Solver() {}

//=================================================================================================
// Variables.

Var Solver::newVar(bool sign, bool dvar)
{
    // nVars() is the size of vardata, so the new index has to be read before vardata grows below.
    int v = nVars();
    watches_bin.init(mkLit(v, false));
    watches_bin.init(mkLit(v, true));
    watches.init(mkLit(v, false));
    watches.init(mkLit(v, true));
    // One entry for each literal: variable 3 owns entries 6 (positive) and 7 (negated), the layout
    // value(Lit) and setTrue index by.
    assigns.push(l_Undef);
    assigns.push(l_Undef);
    vardata.push(mkVarData(CRef_Undef, 0));
    activity_CHB.push(0);
    // The draw is made either way: the random stream stays that of every other solver.
    const double vsids = rnd_init_act ? drand(random_seed) * 0.00001 : 0;
    // With vsids_later the score stays 0 for now; writeVsidsScores fills it in once VSIDS is to
    // branch.
    activity_VSIDS.push(vsids_later ? 0 : vsids);
    activity_distance.push(0);

    // After the switch to VSIDS the CHB counters are gone for good.
    if (!switched) {
        picked.push(0);
        conflicted.push(0);
        almost_conflicted.push(0);
        canceled.push(0);
    }

    seen.push(0);
    // With the entry pushed by the constructor, n variables give n + 1 entries, so levels 0 to n
    // are all valid.
    seen2.push(0);
    // A sign of true means the negated literal, so with the default argument a decision by saved
    // phase first tries v as false.
    polarity.push(sign);
    // Only makes room; setDecisionVar below writes the value.
    decision.push();
    // A variable is on the trail at most once, so v + 1 places are enough for the push_ in
    // simpleUncheckEnqueue.
    trail.capacity(v + 1);

    var_iLevel_tmp.push(0);
    pathCs.push(0);
    // Comes last because inserting v into a heap compares its activity, which must exist by then.
    setDecisionVar(v, dvar);
    return v;
}

void Solver::reserveVars(int n)
{
    // Only capacity changes, so nVars() stays as it is and newVar still creates each variable.
    // Values take two entries a variable.
    assigns.capacity(2 * n);
    vardata.capacity(n);
    if (!switched) {
        picked.capacity(n);
        conflicted.capacity(n);
        almost_conflicted.capacity(n);
        canceled.capacity(n);
    }
    seen.capacity(n);
    polarity.capacity(n);
    decision.capacity(n);
    trail.capacity(n);
    // A heap that is not live gets no room, which keeps the memory saving of leanHeuristics.
    if (heaps_live & kHeapChb) order_heap_CHB.reserve(n);
    if (heaps_live & kHeapVsids) order_heap_VSIDS.reserve(n);
    if (heaps_live & kHeapDistance) order_heap_distance.reserve(n);
}

void Solver::setDecisionVar(Var v, bool b)
{
    // Turning a variable off leaves it in any heap that holds it, so being in a heap does not
    // prove that it may be decided.
    decision[v] = b;
    // Every variable after vmtf_search must be assigned or no decision variable; enabling v could
    // break that, so the queue is told.
    if (b && focused) vmtfEnable(v);
    if (!b) return;
    if (heaps_live == kAllHeaps) {
        if (!order_heap_CHB.inHeap(v)) {
            order_heap_CHB.insert(v);
            order_heap_VSIDS.insert(v);
            order_heap_distance.insert(v);
        }
        return;
    }
    // With fewer heaps live, each is tested on its own. After leanHeuristics only the distance bit
    // (4) is set, so v enters that heap alone.
    if ((heaps_live & kHeapChb) && !order_heap_CHB.inHeap(v)) order_heap_CHB.insert(v);
    if ((heaps_live & kHeapVsids) && !order_heap_VSIDS.inHeap(v)) order_heap_VSIDS.insert(v);
    if ((heaps_live & kHeapDistance) && !order_heap_distance.inHeap(v)) order_heap_distance.insert(v);
}

}  // namespace Ostrel
