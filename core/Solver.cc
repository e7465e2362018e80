// Construction of the solver, its command-line options and the creation of variables.
#include "core/Solver.h"

#include "core/SolverOptions.h"

#include <cmath>

namespace Ostrel {

//=================================================================================================
// Options, registered in this order before main runs.

static const char* _cat = "CORE";

// The two flags say whether each bound belongs to the range: (0, false, 1, false) accepts 0.40 but
// neither 0 nor 1.
static DoubleOption opt_step_size(_cat, "step-size", "Initial step size", 0.40, DoubleRange(0, false, 1, false));
static DoubleOption opt_step_size_dec(_cat, "step-size-dec", "Step size decrement", 0.000001, DoubleRange(0, false, 1, false));
static DoubleOption opt_min_step_size(_cat, "min-step-size", "Minimal step size", 0.06, DoubleRange(0, false, 1, false));
static DoubleOption opt_var_decay(_cat, "var-decay", "The variable activity decay factor", 0.80, DoubleRange(0, false, 1, false));
static DoubleOption opt_clause_decay(_cat, "cla-decay", "The clause activity decay factor", 0.999, DoubleRange(0, false, 1, false));
static DoubleOption opt_random_var_freq(_cat, "rnd-freq",
                                        "The frequency with which the decision heuristic tries to choose a random variable", 0,
                                        DoubleRange(0, true, 1, true));
// With both ends open, any finite positive seed is accepted and zero is refused.
static DoubleOption opt_random_seed(_cat, "rnd-seed", "Used by the random variable selection", 91648253,
                                    DoubleRange(0, false, HUGE_VAL, false));
static IntOption opt_ccmin_mode(_cat, "ccmin-mode", "Controls conflict clause minimization (0=none, 1=basic, 2=deep)", 2,
                                IntRange(0, 2));
static IntOption opt_phase_saving(_cat, "phase-saving", "Controls the level of phase saving (0=none, 1=limited, 2=full)", 2,
                                  IntRange(0, 2));
static BoolOption opt_rnd_init_act(_cat, "rnd-init", "Randomize the initial activity", false);
static IntOption opt_restart_first(_cat, "rfirst", "The base restart interval", 100, IntRange(1, INT32_MAX));
// The bound 1 is itself refused, so the interval factor is greater than 1.
static DoubleOption opt_restart_inc(_cat, "rinc", "Restart interval increase factor", 2, DoubleRange(1, false, HUGE_VAL, false));
static DoubleOption opt_garbage_frac(_cat, "gc-frac",
                                     "The fraction of wasted memory allowed before a garbage collection is triggered", 0.20,
                                     DoubleRange(0, false, HUGE_VAL, false));
static IntOption opt_chrono(_cat, "chrono", "Controls if to perform chrono backtrack", 100, IntRange(-1, INT32_MAX));
static IntOption opt_conf_to_chrono(_cat, "confl-to-chrono", "Controls number of conflicts to perform chrono backtrack", 4000,
                                    IntRange(-1, INT32_MAX));

// Each option bound to the Solver field that holds its value (rnd-freq is accepted and
// range-checked but takes no part in the search).
static SolverOptionField<DoubleOption, double> bind_step_size(opt_step_size, &Solver::step_size);
// Static objects of one file are constructed from top to bottom, so the option objects above exist
// before the bindings that take them. The last template argument is the type of the field: double
// for random_seed, although its default is a whole number.
static SolverOptionField<DoubleOption, double> bind_step_size_dec(opt_step_size_dec, &Solver::step_size_dec);
static SolverOptionField<DoubleOption, double> bind_min_step_size(opt_min_step_size, &Solver::min_step_size);
static SolverOptionField<DoubleOption, double> bind_var_decay(opt_var_decay, &Solver::var_decay);
static SolverOptionField<DoubleOption, double> bind_clause_decay(opt_clause_decay, &Solver::clause_decay);
static SolverOptionIgnored<DoubleOption> bind_random_var_freq(opt_random_var_freq);
static SolverOptionField<DoubleOption, double> bind_random_seed(opt_random_seed, &Solver::random_seed);
static SolverOptionField<IntOption, int> bind_ccmin_mode(opt_ccmin_mode, &Solver::ccmin_mode);
static SolverOptionField<IntOption, int> bind_phase_saving(opt_phase_saving, &Solver::phase_saving);
static SolverOptionField<BoolOption, bool> bind_rnd_init_act(opt_rnd_init_act, &Solver::rnd_init_act);
static SolverOptionField<IntOption, int> bind_restart_first(opt_restart_first, &Solver::restart_first);
static SolverOptionField<DoubleOption, double> bind_restart_inc(opt_restart_inc, &Solver::restart_inc);
static SolverOptionField<DoubleOption, double> bind_garbage_frac(opt_garbage_frac, &Solver::garbage_frac);
static SolverOptionField<IntOption, int> bind_chrono(opt_chrono, &Solver::chrono);
static SolverOptionField<IntOption, int> bind_conf_to_chrono(opt_conf_to_chrono, &Solver::confl_to_chrono);

//=================================================================================================
// Construction.

Solver::Solver()
    : verbosity(0),
      step_size(0),
      step_size_dec(0),
      min_step_size(0),
      timer(5000),
      var_decay(0),
      clause_decay(0),
      random_seed(0),
      VSIDS(false),
      ccmin_mode(0),
      phase_saving(0),
      rnd_init_act(0),
      garbage_frac(0),
      restart_first(0),
      restart_inc(0),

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

      confl_to_chrono(0),
      chrono(0),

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
      switch_seconds(2500),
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
      preprocess(false),
      inprocess(false),
      simp_effort(0),
      elim_occ_limit(0),
      elim_clause_limit(0),
      elim_lits(true),
      inprocess_interval(0),
      simp_probe(true),
      simp_subst(true),
      simp_elim(true),
      simp_subsume(true),
      simp_gauss(true),
      simp_done(false),
      next_inprocess(0),
      simp_rounds(0),
      removed_vars(0)
{
    // Eleven counters, indices 0 to 10; simplifyBeforeSearch() reads index 10, so the bound here
    // has to cover the highest index used.
    for (int i = 0; i < 11; i++) simp_stats[i] = 0;
    // The zeros given to option fields in the initializer list, such as var_decay and
    // restart_first, are only placeholders until this call puts the option values in. It has to
    // precede the first newVar(), which reads rnd_init_act and random_seed.
    applyDefaultOptions();
    // seen2 and pathCs are also indexed by decision level, which can reach nVars(): one extra
    // entry keeps every level a valid index.
    seen2.push(0);
    // newVar() adds one entry per variable, so the size stays one above the variable count: with 3
    // variables there are 4 entries, and level 3 is valid.
    pathCs.push(0);
}

Solver::~Solver() {}

//=================================================================================================
// Variables.

Var Solver::newVar(bool sign, bool dvar)
{
    // The old count is the new index, so it is read before any vector grows. Data indexed by
    // variable must gain its entry in this method, or later accesses at v run past the end.
    int v = nVars();
    watches_bin.init(mkLit(v, false));
    watches_bin.init(mkLit(v, true));
    watches.init(mkLit(v, false));
    watches.init(mkLit(v, true));
    // Two entries per variable, one per sign, so a literal's value can be looked up directly:
    // variable 3 takes positions 6 and 7. Both start undefined.
    assigns.push(l_Undef);
    assigns.push(l_Undef);
    vardata.push(mkVarData(CRef_Undef, 0));
    activity_CHB.push(0);
    // The random start stays below 0.00001, enough to vary the order of otherwise equal variables.
    // drand advances random_seed, so the order of creation decides which variable gets which
    // value.
    activity_VSIDS.push(rnd_init_act ? drand(random_seed) * 0.00001 : 0);
    activity_distance.push(0);

    // After the switch to VSIDS the CHB counters are gone for good.
    if (!switched) {
        // Until then these grow with the variables, one entry each, to stay indexable by v.
        picked.push(0);
        conflicted.push(0);
        almost_conflicted.push(0);
        canceled.push(0);
    }

    seen.push(0);
    seen2.push(0);
    polarity.push(sign);
    // Pushed without a value; setDecisionVar() below writes it.
    decision.push();
    // A variable is on the trail at most once, so room for v + 1 literals is enough for a full
    // assignment without further growth.
    trail.capacity(v + 1);

    var_iLevel_tmp.push(0);
    pathCs.push(0);
    // Comes last because inserting into the heaps compares activities at index v, which must exist
    // by then.
    setDecisionVar(v, dvar);
    return v;
}

void Solver::setDecisionVar(Var v, bool b)
{
    // Switching a variable off changes only this flag. It stays in whatever heaps hold it, so a
    // variable taken from a heap is not necessarily a decision variable.
    decision[v] = b;
    // A variable already in order_heap_CHB is not inserted again, so repeating the call for it
    // changes nothing.
    if (b && !order_heap_CHB.inHeap(v)) {
        order_heap_CHB.insert(v);
        order_heap_VSIDS.insert(v);
        order_heap_distance.insert(v);
    }
}

}  // namespace Ostrel
