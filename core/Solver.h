// The CDCL solver: its complete state and the operations of one solving run. Programs, the
// library (Ipasir.cc) and the portfolio (parallel/) use the public interface and the embedding
// interface below; the hooks, limits and switch clock are private to the engine. Where each
// concern lives:
//   Solver.cc          construction, variables
//   OptionTable.h      every search option (one row each); SolverOptions.cc generates the
//                      Option objects, setOption/getOption; Extended.cc the -extended list
//   Propagate.cc       assignment, propagation, backtracking
//   Branching.cc       the three heuristics (CHB, VSIDS, distance); ChbDecay.cc its decay
//   Distance.cc        distance bumping
//   Analyze.cc         conflict analysis and minimisation
//   FinalConflict.cc   the final conflict under assumptions
//   Reduce.cc          the learnt tiers (fileLearnt, below, files a clause into one);
//                      TierLimits.cc the core tier's glue limit, TierGlue.cc both limits
//                      from the glue analysis uses
//   ClauseDatabase.cc  adding, removing, satisfied-clause removal, garbage collection
//   Vivify.cc          learnt clause vivification; VivifyBudget.cc its effort budget
//   Search.cc          the search loop and solve
//   SolveLimits.cc     the terminate hook, budgets and the VSIDS switch clock
//   ImportedClauses.cc another solver's clauses and facts at level 0 (importClause)
//   ProofSteps.cc      proof steps (Proof.* writes them)
//   Phases.cc, Walk.cc target phases and rephasing, the local search walker
//   Simplify.cc        simplification rounds (SimpRound.h, SimpStats.h), with the techniques
//                      in Subsume.cc, Eliminate.cc, Equivalence.cc, Probe.cc, Gauss.cc
//                      (GaussProof.cc its proof steps), and
//                      the removed clauses and model reconstruction in Extension.cc
#ifndef Ostrel_Solver_h
#define Ostrel_Solver_h

#include <atomic>
#include <chrono>
#include <cstdint>

#include "core/OptionTable.h"
#include "core/Progress.h"
#include "core/SimpStats.h"
#include "core/SolverTypes.h"
#include "mtl/Alg.h"
#include "mtl/Heap.h"
#include "mtl/Vec.h"
#include "mtl/ZeroedVec.h"
#include "utils/Options.h"

namespace Ostrel {

struct SharedClauses;


class Proof;

class Solver {
public:
    //---------------------------------------------------------------------------------------------
    // Nested types.

    struct VarData {
        CRef reason;
        int level;
    };
    static inline VarData mkVarData(CRef cr, int l)
    {
        VarData d = {cr, l};
        return d;
    }

    struct Watcher {
        CRef cref;
        Lit blocker;
        Watcher(CRef cr, Lit p) : cref(cr), blocker(p) {}
        bool operator==(const Watcher& w) const { return cref == w.cref; }
        bool operator!=(const Watcher& w) const { return cref != w.cref; }
    };

    struct WatcherDeleted {
        const ClauseAllocator& ca;
        explicit WatcherDeleted(const ClauseAllocator& _ca) : ca(_ca) {}
        bool operator()(const Watcher& w) const { return ca[w.cref].mark() == 1; }
    };
    typedef OccLists<Lit, Watcher, WatcherDeleted> WatchLists;
    typedef WatchLists::List WatchList;

    struct VarOrderLt {
        const ZeroedVec<double>& activity;
        bool operator()(Var x, Var y) const { return activity[x] > activity[y]; }
        explicit VarOrderLt(const ZeroedVec<double>& act) : activity(act) {}
    };

    // Window of the most recent values with a running sum (the last 50 LBDs).
    template <class T>
    class MyQueue {
    public:
        int max_sz, q_sz;
        int ptr;
        int64_t sum;
        vec<T> q;

        explicit MyQueue(int sz) : max_sz(sz), q_sz(0), ptr(0), sum(0) { q.growTo(sz, 0); }
        inline bool full() const { return q_sz == max_sz; }
        inline T avg() const
        {
            assert(full());
            return (T)(sum / q_sz);
        }
        inline void clear() { sum = 0, q_sz = 0, ptr = 0; }
        void push(T e)
        {
            if (q_sz == max_sz) {
                assert(ptr < max_sz);
                sum -= q[ptr];
            } else
                q_sz++;
            sum += e;
            q[ptr++] = e;
            if (ptr == max_sz) ptr = 0;
        }
    };

    struct ConflictData {
        ConflictData() : nHighestLevel(-1), bOnlyOneLitFromHighest(false) {}
        int nHighestLevel;
        bool bOnlyOneLitFromHighest;
    };

    //---------------------------------------------------------------------------------------------
    // Construction and the public interface.

    Solver();
    virtual ~Solver();

    Var newVar(bool polarity = true, bool dvar = true);
    // Room for n variables in all, so that the per-variable arrays of a solver that makes many
    // at once are allocated once, at their size (no chain of growing copies).
    void reserveVars(int n);
    bool addClause_(vec<Lit>& ps);

    bool simplify();
    // Solves under the given assumptions (decided first, in order, one level each). l_False
    // with a non-empty `conflict` means the formula is unsatisfiable under the assumptions only.
    lbool solveLimited(const vec<Lit>& assumps);
    bool okay() const { return ok; }

    void setDecisionVar(Var v, bool b);
    // A portfolio's diversity (Diversify.cc): seeded tiny initial scores for every branching
    // heuristic, random initial phases when asked, the walker's seed. After the variables exist.
    void diversify(uint64_t seed, bool random_phases);
    // Keeps a heuristic's order heap only while the search branches from it (a portfolio's
    // sharing solvers, to save memory): the distance heap from the start, the CHB and the VSIDS
    // heap built when they first become active; the distance heap, scores and scratch are
    // given back once its conflicts are over, the CHB heap and scores after the switch to
    // VSIDS. Before the variables are created. The search branches as without it but for the
    // ties between variables of equal score; without it, all three heaps are kept from the start.
    // Its CHB scores, which nothing reads or writes before CHB first runs (the first conflicts
    // of a solve are a VSIDS warm-up), are written then (at the first assignment in CHB mode or
    // when the CHB heap is built): those diversify drew.
    // Its VSIDS scores are kept only once VSIDS branches (at the switch to VSIDS, or in a warm-up
    // after the distance conflicts): the warm-up bumps before that are not kept, nothing reading
    // them until then; the scores then start from the seed's draws.
    void leanHeuristics()
    {
        heaps_live = kHeapDistance;
        chb_later = true;
        vsids_later = true;
    }
    // Writes the CHB (VSIDS) scores diversify drew for a lean solver, if not yet written.
    void writeChbScores();
    void writeVsidsScores();
    void writeDrawnScores(int k, ZeroedVec<double>& act);
    // Propagates the binary clauses of sb (which must outlive the solver) besides its own,
    // with its variables created already (SharedClauses.h; propagation in Propagate.cc). The
    // solver then must not simplify its irredundant clauses: sb holds some of them.
    // Its binary, ternary and longer clauses are shared (any of the three may be empty).
    void useSharedClauses(const SharedClauses* sb);
    // The same for a solver at level 0 that holds those clauses itself: its copies go (AdoptShared.cc).
    void adoptSharedClauses(const SharedClauses* sb);

    // Options (the rows of OptionTable.h; SolverOptions.cc): every solver starts with the
    // defaults; the program copies its parsed command line. setOption returns false, changing
    // nothing, for an unknown name, a value out of range, or an option that may only be set
    // before the first solve once a solve has run.
    void applyDefaultOptions();
    void applyCommandLine();
    bool setOption(OptionId id, double value);
    bool setOption(const char* name, double value);
    bool getOption(const char* name, double& value) const;
    double optionValue(OptionId id) const;

    lbool value(Var x) const { return assigns[2 * x]; }
    lbool value(Lit p) const { return assigns[toInt(p)]; }
    lbool modelValue(Var x) const { return model[x]; }
    lbool modelValue(Lit p) const { return model[var(p)] ^ sign(p); }
    int nAssigns() const { return trail.size(); }
    int nClauses() const { return clauses.size(); }
    // nClauses() and the shared clauses the solver propagates (as many as its own copy would hold).
    int nFormulaClauses() const { return nClauses() + shared_kept; }
    int nLearnts() const { return learnts_core.size() + learnts_tier2.size() + learnts_local.size(); }
    int nVars() const { return vardata.size(); }

    // Safe from a signal handler or another thread. The request holds until the next solve
    // ends, so one raised just before a solve starts still stops it.
    void interrupt() { asynch_interrupt.store(true, std::memory_order_relaxed); }
    bool interrupted() const { return asynch_interrupt.load(std::memory_order_relaxed); }
    // Withdraws an interrupt request that no solve has taken yet.
    void clearInterrupt() { asynch_interrupt.store(false, std::memory_order_relaxed); }
    // Asks for the switch to VSIDS at the next check of solve_ (the program's alarm handler).
    void requestSwitch() { switch_mode.store(true, std::memory_order_relaxed); }

    // While on, addClause_ defers watching its clauses (see pending_from); turning it off, or any
    // propagation, attaches them.
    void setBulkLoad(bool b);
    void attachPending()
    {
        if (pending_from >= 0) attachPendingClauses();
    }

    virtual void garbageCollect();
    void checkGarbage(double gf);
    void checkGarbage();

    //---------------------------------------------------------------------------------------------
    // The embedding interface: the calls through which the programs, the library (Ipasir.cc)
    // and the portfolio (parallel/) set a solver up and exchange clauses with it. They write no
    // field of the engine themselves.

    void setVerbosity(int level) { verbosity = level; }
    // Stop conditions besides interrupt(), polled with it (SolveLimits.cc).
    void setTerminateHook(int (*cb)(void* data), void* data)
    {
        terminate_cb = cb;
        terminate_data = data;
    }
    void setConflictBudget(int64_t conflicts_per_solve) { conflict_budget = conflicts_per_solve; }  // < 0: none
    void setPropagationBudget(int64_t propagations_per_solve) { propagation_budget = propagations_per_solve; }  // < 0: none
    void setTimeBudget(double seconds_per_solve) { time_budget = seconds_per_solve; }              // <= 0: none
    // The solver's own clock for the switch to VSIDS (0: only requestSwitch switches); report:
    // print "c Switched to VSIDS." even at verbosity 0 (the programs, which raise it by alarm).
    void setSwitchClock(double seconds, bool report)
    {
        switch_seconds = seconds;
        report_switch = report;
    }
    // Where -progress prints its rows (nullptr: nowhere; the library's default is stderr).
    void setProgressOutput(FILE* out) { progress_state.out = out; }
    // A portfolio's solver 0 reports for all threads: their conflicts and a line on the sharing.
    void setProgressTotals(uint64_t (*total_conflicts)(void*), void (*sharing_line)(void*, FILE*), void* data)
    {
        progress_state.total_conflicts = total_conflicts;
        progress_state.sharing_line = sharing_line;
        progress_state.data = data;
    }
    // The export hook: called with every clause conflict analysis learns, units included, after
    // its proof step and before the backtrack (its literals are all assigned). learntProofId()
    // is then the clause's LRAT id (0 without an LRAT proof).
    void setExportHook(void (*cb)(void* data, const vec<Lit>& clause), void* data)
    {
        learnt_cb = cb;
        learnt_data = data;
    }
    uint64_t learntProofId() const;
    // The import hook: called at level 0 when a search call begins (after every restart), where
    // importClause may add clauses from outside; false means the formula became unsatisfiable.
    // The search also restarts once conflicts reaches the due count, which the hook moves on
    // (so that a search whose own restarts are rare still takes in shared clauses).
    void setImportHook(bool (*cb)(void* data), void* data)
    {
        import_cb = cb;
        import_data = data;
    }
    void setImportDue(uint64_t conflict_count) { import_due = conflict_count; }
    // Solvers of one process that may walk large formulas at the same time: a walk whose copy of
    // the formula would take at least `large` bytes takes the slot (0: free) for its duration,
    // and a solver that finds it taken skips that walk. Null: no limit.
    void setWalkSlot(std::atomic<int>* slot, uint64_t large = kLargeWalk)
    {
        walk_slot = slot;
        walk_large = large;
    }
    static const uint64_t kLargeWalk = (uint64_t)64 << 20;
    bool hasProof() const { return proof != nullptr; }
    // The phase a decision on var(p) takes (sign(p)) while preferred phases are on, or none.
    void setPreferredPhase(Lit p)
    {
        user_phase.growTo(var(p) + 1, 2);
        user_phase[var(p)] = sign(p);
        user_phases = true;
    }
    void clearPreferredPhase(Var v)
    {
        if (v < user_phase.size()) user_phase[v] = 2;
    }
    uint64_t solveCount() const { return solves; }  // calls of solveLimited so far
    bool switchedToVsids() const { return switched; }

    // Adding another solver's learnt clause of glue `glue` at level 0, fully propagated
    // (ImportedClauses.cc). lits is reordered: the literals not false at level 0 first. A clause
    // with one literal becomes a level-0 fact, one with one literal left the reason of that
    // literal, one with none refutes the formula (the empty clause goes into the proof). With
    // an LRAT proof the clause keeps the exporter's id, lrat_id.
    enum class Imported { Satisfied, Stored, Fact, Refuted };
    Imported importClause(vec<Lit>& lits, int glue, uint64_t lrat_id);
    // Propagates what importClause added; false when that refutes the formula.
    bool propagateImported();

    //---------------------------------------------------------------------------------------------
    // State, in declaration order.

    vec<lbool> model;  // satisfying assignment after l_True
    vec<Lit> conflict; // final conflict: negations of failed assumptions

    // The option fields, one per row of the table, with their defaults.
#define BRIVANE_OPTION_FIELD_INT(f, n, d, ...) int f = d;
#define BRIVANE_OPTION_FIELD_DOUBLE(f, n, d, ...) double f = d;
#define BRIVANE_OPTION_FIELD_BOOL(f, n, d, ...) bool f = d;
    BRIVANE_SEARCH_OPTIONS(BRIVANE_OPTION_FIELD_INT, BRIVANE_OPTION_FIELD_DOUBLE, BRIVANE_OPTION_FIELD_BOOL)
#undef BRIVANE_OPTION_FIELD_INT
#undef BRIVANE_OPTION_FIELD_DOUBLE
#undef BRIVANE_OPTION_FIELD_BOOL
    bool options_set[kOptionCount] = {};  // set by setOption: -extended leaves them as they are
    void setOptionValue(OptionId id, double v);

    int verbosity;
    int timer;
    bool VSIDS;

    uint64_t starts, decisions, rnd_decisions, propagations, conflicts, conflicts_VSIDS;
    uint64_t clauses_literals, learnts_literals, max_literals, tot_literals;
    // Clauses of other solvers (importClause) in conflict analysis: the clauses resolved on,
    // the distinct clauses ever used, the conflicts whose analysis used one. Never printed by
    // the solver itself; the portfolio reports them.
    uint64_t imported_uses = 0, imported_clauses_used = 0, conflicts_using_imports = 0;

    // Zero-filled on demand: none of their pages costs memory before CHB first runs.
    ZeroedVec<uint32_t> picked;
    ZeroedVec<uint32_t> conflicted;
    ZeroedVec<uint32_t> almost_conflicted;
    ZeroedVec<uint32_t> canceled;

    bool ok;
    vec<CRef> clauses;
    vec<CRef> learnts_core;
    vec<CRef> learnts_tier2;
    vec<CRef> learnts_local;
    double cla_inc;
    // Per-variable scores and scratch that start at zero live in zero-filled mappings: the
    // pages of variables that never take part in a conflict (and the VSIDS scores, before
    // the switch) cost no memory.
    ZeroedVec<double> activity_CHB;
    ZeroedVec<double> activity_VSIDS;
    ZeroedVec<double> activity_distance;
    double var_inc;
    WatchLists watches_bin;
    WatchLists watches;
    // The value of each literal (index toInt(p)), both literals of a variable side by side:
    // the propagation loops read a literal's value with one load and no sign arithmetic.
    vec<lbool> assigns;
    void setTrue(Lit p)
    {
        assigns[toInt(p)] = l_True;
        assigns[toInt(p) ^ 1] = l_False;
    }
    // On a base read once (a loop whose byte stores would otherwise make it reload the base).
    static void setUndef(lbool* vals, Var x)
    {
        vals[2 * x] = l_Undef;
        vals[2 * x + 1] = l_Undef;
    }
    void setUndef(Var x) { setUndef((lbool*)assigns, x); }
    vec<char> polarity;
    vec<char> decision;
    vec<Lit> trail;
    vec<int> trail_lim;
    vec<VarData> vardata;
    int qhead;
    int simpDB_assigns;
    int64_t simpDB_props;
    vec<Lit> assumptions;
    Heap<VarOrderLt> order_heap_CHB, order_heap_VSIDS, order_heap_distance;
    bool remove_satisfied;

    int core_lbd_cut;
    float global_lbd_sum;
    MyQueue<int> lbd_queue;
    uint64_t next_T2_reduce, next_L_reduce;
    // A solver that shares the longer clauses of a large formula (useSharedClauses) also halves
    // its local tier as soon as its learnt literals pass learnt_cap (0: no cap), at most once
    // every kCapGap conflicts: the formula is stored once, and the learnt clauses would
    // otherwise make up most of each thread's memory.
    static constexpr uint64_t kCapGap = 500;
    uint64_t learnt_cap = 0, cap_reduce_at = 0;
    bool learntsOverCap() const { return learnt_cap != 0 && learnts_literals > learnt_cap && conflicts >= cap_reduce_at; }

    ClauseAllocator ca;

    vec<char> seen;
    vec<Lit> analyze_stack;
    // Minimisation's depth-first search: the next reason literal to read of each literal on the
    // path, and the variables known not to be implied by the marked literals, stamped with
    // minim_epoch (a new epoch whenever literals that are not implied by the clause join the
    // marks, which can make such a variable implied after all).
    vec<int> analyze_next;
    ZeroedVec<uint32_t> minim_poison;
    uint32_t minim_epoch = 0;
    void nextMinimEpoch();
    vec<Lit> analyze_toclear;
    vec<Lit> add_tmp;
    // Stamps of the LBD counts (by level) and of binary minimisation (by variable): an entry
    // is marked when it equals counter. 32 bits halve the array (it is as long as the formula
    // has variables); when counter wraps, every stamp is cleared first (nextStamp).
    ZeroedVec<uint32_t> seen2;
    uint32_t counter;

    std::atomic<bool> asynch_interrupt;

    int trailRecord;
    vec<Lit> simp_learnt_clause;
    int64_t curSimplify;
    int nbconfbeforesimplify;
    int incSimplify;

    ZeroedVec<int> var_iLevel_tmp;  // distance of each variable met by collectFirstUIP
    ZeroedVec<int> pathCs;
    double var_iLevel_inc;
    vec<Lit> involved_lits;
    double my_var_decay;
    bool DISTANCE;

    // Scratch of collectFirstUIP: one increment per distance, kept to avoid a per-conflict
    // allocation.
    vec<double> level_incs;

    // The learnt clause of the current conflict, kept so that search allocates it only once.
    vec<Lit> search_learnt;

    // Unless dist_dense, every variable whose distance activity is finite and not 0 (and maybe a
    // few just made infinite), once each, in no particular order: a rescale only has to multiply
    // these, and drops those it takes to exactly 0.
    vec<Var> dist_live;
    bool dist_dense;
    unsigned dist_dense_passes;

    // Bulk loading (reading a formula): problem clauses from clauses[pending_from] on are stored
    // but not yet watched; they are attached in one pass, in their order, before anything reads
    // the watch lists, so the resulting state is the one of attaching each clause at once.
    bool bulk_load;
    int pending_from;
    vec<uint32_t> bulk_counts;

    // Proof output (ProofSteps.cc), all of it unused while proof is null: LRAT ids of the stored
    // clauses (by CRef / 6, the smallest record) and of the unit of each level-0 variable, and
    // the scratch of the hint walks.
    Proof* proof;
    uint64_t proof_id;
    bool proof_empty;
    vec<uint64_t> proof_cids;
    vec<uint64_t> proof_units;
    vec<Lit> proof_lits;
    vec<uint64_t> proof_hints, proof_chain, proof_uhints;
    vec<Var> proof_stack, proof_ustack, proof_marked;
    vec<char> proof_mark;
    vec<CRef> proof_bin;

    //---------------------------------------------------------------------------------------------
    // Embedding: mode switch, stop conditions and the hooks (SolveLimits.cc, Search.cc). Private:
    // set through the embedding interface above, read by the engine's own files only.
private:
    // The switch to VSIDS: requested by switch_mode (the program's alarm) or by the solver's own
    // clock after switch_seconds of a solve (0: off). Once switched, a solver stays in VSIDS.
    std::atomic<bool> switch_mode;
    bool switched;
    double switch_seconds;
    bool report_switch;  // print "c Switched to VSIDS." even at verbosity 0 (the program)

    // Stop conditions besides interrupt(), polled with it: a callback, and budgets per solve.
    int (*terminate_cb)(void* data);
    void* terminate_data;
    int64_t conflict_budget;  // conflicts per solve, < 0: none
    double time_budget;       // seconds per solve, <= 0: none
    int64_t propagation_budget = -1;  // propagations per solve, < 0: none
    uint64_t propagation_limit = UINT64_MAX;

    // Called with every clause conflict analysis learns, units included, after its proof step
    // (so proof_id is its LRAT id) and before the backtrack (its literals are all assigned).
    void (*learnt_cb)(void* data, const vec<Lit>& clause);
    void* learnt_data;

    // Called at level 0 when a search call begins (after every restart): clauses from outside
    // (the portfolio's other solvers) may be added there. False means the formula became
    // unsatisfiable at level 0 (ok is then false).
    bool (*import_cb)(void* data);
    void* import_data;
    // With import_cb set, the search also restarts once conflicts reaches import_due (the
    // callback moves it on), so that a search whose own restarts are rare still takes in
    // shared clauses.
    uint64_t import_due;

    bool limits_armed;
    uint64_t conflict_limit;
    uint32_t time_polls;
    std::chrono::steady_clock::time_point solve_start;
    uint64_t solves;  // calls of solveLimited so far

    void startLimits();
    bool limitReached();
    bool switchDue() const;
    // The search's stop test: the interrupt flag, then (only when armed) the other conditions.
    bool stopRequested()
    {
        if (asynch_interrupt.load(std::memory_order_relaxed)) return true;
        return limits_armed && limitReached();
    }

public:

    //---------------------------------------------------------------------------------------------
    // Progress rows (Progress.cc; the option `progress`), off by default: the search calls
    // progressCheck when conflicts reaches progress_state.next, which stays at its largest value
    // while the rows are off.
    ProgressState progress_state;

    void progressStart();
    void progressCheck();
    void progressRow();
    void progressEnd();
    double progressEstimate() const;

    //---------------------------------------------------------------------------------------------
    // Phase extensions, all off by default: target and best phases and the rephasing schedule
    // (Phases.cc), the local search walker (Walk.cc), and the switch turning them on (Extended.cc).

    // Their options: target_phases, rephasing, rephase_interval, walking, walk_effort, extended.

    // Target and best phases (sign as in polarity, 2: none) and the trail sizes they come from.
    vec<char> target, best;
    int target_size = 0, best_size = 0;
    bool track_trails = false;                 // target or best phases are kept
    // Whether decisions take the target phase (target_phases, and with target_stable not in the
    // warm-up); set by stableSearch before each search call (TargetStable.cc).
    bool decide_target = false;
    void chooseDecisionPhases(bool warm);
    uint64_t next_rephase = UINT64_MAX;        // the largest count while no schedule runs
    uint64_t rephases = 0, walks = 0, walk_models = 0, walk_flips = 0;
    uint64_t walk_props = 0;                   // propagations when the last walk ended
    uint64_t walk_rng = 0x2545F4914F6CDD1DULL;
    std::atomic<int>* walk_slot = nullptr;
    uint64_t walk_large = 0;
    uint64_t walkBytes() const;  // what a walk's copy of the formula takes
    // Binary and ternary clauses shared with other solvers (null: none). A literal one of them
    // implies has the reason CRef_Shared, and its clause's other literals are kept by variable in
    // shared_why (two slots a variable, lit_Undef second for a binary clause; the implied literal
    // is the true one of the variable): 8 bytes a variable rather than a clause record in the
    // arena. A shared
    // clause found false gets a record of the arena, one for each size (bin_conflict,
    // tern_conflict), so that a conflict is an ordinary clause.
    const SharedClauses* shared_cls = nullptr;
    int shared_kept = 0;  // the shared clauses that an own copy would have kept when loaded
    vec<Lit> shared_why;
    CRef bin_conflict = CRef_Undef, tern_conflict = CRef_Undef;
    // The literals of x's shared reason (x assigned), the implied one first, and their number,
    // written to the caller's buf (three literals), which holds them as long as the caller needs.
    const Lit* sharedWhy(Var x, int& sz, Lit* buf) const
    {
        const Lit* w = &shared_why[2 * x];
        buf[0] = mkLit(x, value(x) == l_False);
        buf[1] = w[0];
        buf[2] = w[1];
        sz = w[1] == lit_Undef ? 2 : 3;
        return buf;
    }
    // The literals of x's reason r (not CRef_Undef) and their number; a binary clause of the
    // arena may hold the implied literal second. buf (three literals) holds a shared reason's.
    const Lit* reasonLits(CRef r, Var x, int& sz, Lit* buf)
    {
        if (r == CRef_Shared) return sharedWhy(x, sz, buf);
        Clause& c = ca[r];
        sz = c.size();
        return &c[0];
    }
    // The same with the implied literal first (a binary clause of the arena put in order), from
    // the caller's raw arena and value pointers (the walks over reasons in analysis).
    const Lit* reasonImpliedFirst(CRef r, Var x, int& sz, uint32_t* arena, const lbool* vals, Lit* buf) const
    {
        if (r == CRef_Shared) return sharedWhy(x, sz, buf);
        Clause& c = *reinterpret_cast<Clause*>(arena + r);
        sz = c.size();
        if (sz == 2) impliedFirst(&c[0], vals);
        return &c[0];
    }
    // The longer shared clauses: by clause, how many of its literals have not been propagated
    // false (long_left); by variable, whether its propagation has counted (long_counted: set
    // when its literal's list has been counted, cleared when it is unassigned, so that one kept
    // by a chronological backtrack and propagated again is not counted twice); and the reason
    // records, each with room for the longest shared clause of its variable (long_room).
    vec<uint8_t> long_left;
    vec<char> long_counted;
    vec<uint32_t> long_units;  // propagation's scratch: the clauses p left with one literal or none
    vec<CRef> long_slots;
    vec<int> long_room;
    void uncountLong(int from, int bLevel);

    void startPhases();
    void trackTrail(int conflict_level);
    void rephase();
    bool walk();
    char decisionPhase(Var v) const { return target[v] != 2 ? target[v] : polarity[v]; }
    void applyExtended(bool command_line);

    // Phases preferred from outside (brivane_phase), by variable (sign as in polarity, 2: none;
    // variables beyond the end have none). While user_phases is on, a decision on a variable
    // with one takes it over the saved and the target phase.
    vec<char> user_phase;
    bool user_phases = false;

    // Unit propagation of assumptions without a search (Implied.cc).
    bool propagateAssumptions(const vec<Lit>& assumps, vec<Lit>& implied);

    //---------------------------------------------------------------------------------------------
    // Formula simplification (Simplify.cc drives the rounds; Subsume.cc, Eliminate.cc,
    // Equivalence.cc, Probe.cc and Sweep.cc hold the techniques, Extension.cc the removed clauses).

    // Their options: preprocess (a round before the first search), inprocess (rounds at level 0
    // during the search), simp_effort, elim_occ_limit, elim_clause_limit, elim_lits, elim_bound,
    // elim_bound_gates, inprocess_interval, simp_probe, simp_subst, simp_elim, simp_subsume,
    // simp_gauss, simp_congruence, simp_sweep, sweep_effort.

    bool simp_done;           // the round before the search has run
    uint64_t next_inprocess;
    int simp_rounds;
    // Per variable: 0 live, 1 eliminated, 2 substituted by an equivalent literal; how many
    // freeze requests it has (frozen variables are never removed).
    vec<char> var_removed;
    vec<uint32_t> frozen;
    int removed_vars;
    // The removed clauses that reconstruction needs: each entry is its literals, the witness
    // first, followed by the literal count.
    vec<uint32_t> ext_stack;
    SimpStats simp_stats;  // the counters (SimpStats.h)

    bool simplifyFormula();
    bool simplifyBeforeSearch();
    bool inprocessDue() const { return inprocess && conflicts >= next_inprocess; }
    bool inprocessRound();
    bool probeFailed(int64_t budget);
    bool learnFailedLiteral(Lit l, CRef confl);
    bool sweep(int64_t budget);
    void extendModel();
    void pushExtension(const Lit* lits, int n, Lit witness);
    void restoreVars(const Lit* lits, int n);
    void freezeVar(Var v);
    void meltVar(Var v);
    bool isFrozen(Var v) const { return (v < frozen.size() && frozen[v] > 0); }

    //---------------------------------------------------------------------------------------------
    // Branching (Branching.cc).

    Heap<VarOrderLt>& activeHeap() { return DISTANCE ? order_heap_distance : (VSIDS ? order_heap_VSIDS : order_heap_CHB); }
    // The heaps kept up to date (leanHeuristics): a set of these bits, all three by default.
    enum : unsigned { kHeapChb = 1, kHeapVsids = 2, kHeapDistance = 4, kAllHeaps = 7 };
    unsigned heaps_live = kAllHeaps;
    // A lean solver's CHB scores are not yet written (chb_later), and diversify's seed for them.
    bool chb_later = false, chb_drawn = false, chb_drawn_phases = false;
    bool vsids_later = false;
    uint64_t chb_seed = 0;
    // With fewer heaps live: builds the active one if it is not, frees those no longer used.
    void keepActiveHeap()
    {
        if (heaps_live != kAllHeaps) updateLiveHeaps();
    }
    void updateLiveHeaps();
    void insertVarOrder(Var x);
    Lit pickBranchLit();
    void rebuildOrderHeap();
    void varDecayActivity();
    void varBumpActivity(Var v, double mult);

    // The literal a decision on v takes: the preferred phase, else the target or the saved one.
    Lit decisionLit(Var v, bool use_target) const
    {
        if (user_phases && v < user_phase.size() && user_phase[v] != 2) return mkLit(v, user_phase[v]);
        return mkLit(v, use_target ? decisionPhase(v) : polarity[v]);
    }

    //---------------------------------------------------------------------------------------------
    // Focused and stable modes (SearchModes.cc; the options modes and modes_int), off by default.
    // In focused mode the decisions follow the move-to-front queue (Vmtf.cc), restarts follow
    // the glue averages, and the heaps and CHB counters stand still; the stable mode is the
    // search of the heaps above. While focused, VSIDS is held true (so that assignments skip the
    // CHB counters) and the stable mode's own value waits in stable_vsids.
    bool focused = false;
    bool stable_vsids = false;

    // The queue: every variable in a doubly linked list by bump stamp, the newest last. Every
    // variable after vmtf_search is assigned or no decision variable.
    vec<Var> vmtf_prev, vmtf_next;
    vec<uint64_t> vmtf_stamp;
    Var vmtf_first = var_Undef, vmtf_last = var_Undef, vmtf_search = var_Undef;
    uint64_t vmtf_clock = 0, vmtf_bumps = 0;
    void vmtfSync();
    void vmtfBump();  // moves the variables of add_tmp to the end, in the order of their stamps
    Lit vmtfPick();
    void vmtfEnable(Var v);
    bool vmtfCheck() const;
    void vmtfUnassigned(Var x, uint64_t stamp)
    {
        if (stamp > vmtf_stamp[vmtf_search]) vmtf_search = x;
    }

    // The glue averages of the focused mode (fast and slow exponential moving averages).
    double glue_fast = 0, glue_slow = 0;
    uint64_t glue_count = 0, focused_restart_next = 0;
    uint64_t focused_conflicts = 0;  // conflicts in focused mode, all solves
    uint64_t focused_restarts = 0, mode_switches = 0;
    // The schedule: the current mode ends at mode_end_conflicts or mode_end_props, whichever
    // comes first; mode_base is the propagations of the first focused mode.
    uint64_t mode_end_conflicts = 0, mode_end_props = 0, mode_start_props = 0, mode_base = 0;
    uint64_t mode_enter_conflicts = 0;
    int mode_phase = 0;
    void startModes();
    void switchMode();
    void enterFocused();
    void leaveFocused();
    bool modeSwitchDue() const { return conflicts >= mode_end_conflicts || propagations >= mode_end_props; }
    void focusedConflict(int glue);
    bool focusedRestartDue();

    //---------------------------------------------------------------------------------------------
    // Assignment, propagation, backtracking (Propagate.cc).

    void newDecisionLevel() { trail_lim.push(trail.size()); }
    void uncheckedEnqueue(Lit p, int level = 0, CRef from = CRef_Undef);
    void chbOnAssign(Var x);
    CRef propagate();
    template <bool Search>
    CRef propagateWatches();
    bool assignAtHighestLevel(Clause& c, Lit first, int currLevel, CRef cr);
    CRef ternaryConflict(Lit a, Lit b, Lit c);  // the record of a false shared ternary clause
    // A longer shared clause, unit under the assignment (or false: conflict), in its record.
    CRef sharedLongUnit(uint32_t ci, Lit implied, bool levels, int& level_out);
    CRef sharedLongConflict(uint32_t ci);
    void relocSharedRecords(ClauseAllocator& to);
    void cancelUntil(int level);
    enum { kTrailChb, kTrailVsids, kTrailQueue };
    template <int mode>
    void cancelTrail(int bLevel, int lim, int save_from);
    ConflictData FindConflictLevel(CRef cind);
    bool locked(const Clause& c) const;

    //---------------------------------------------------------------------------------------------
    // Clause database (ClauseDatabase.cc).

    void attachClause(CRef cr);
    void attachPendingClauses();
    void detachClause(CRef cr, bool strict = false);
    void removeClause(CRef cr);
    bool satisfied(const Clause& c) const;
    bool removed(CRef cr) const { return ca[cr].mark() == 1; }
    void removeSatisfied(vec<CRef>& cs);
    void safeRemoveSatisfied(vec<CRef>& cs, unsigned valid_mark);
    void relocAll(ClauseAllocator& to);

    //---------------------------------------------------------------------------------------------
    // Conflict analysis (Analyze.cc).

    void analyze(CRef confl, vec<Lit>& out_learnt, int& out_btlevel, int& out_lbd, int& max);
    bool litRedundant(Lit p, uint32_t abstract_levels);
    bool litRedundantPoison(Lit p, uint32_t abstract_levels);
    bool binResMinimize(vec<Lit>& out_learnt);
    // Learnt clause shrinking (-shrink), Analyze.cc.
    void shrinkLearnt(vec<Lit>& out_learnt);
    bool shrinkLevel(const Lit* lits, int n, int level, uint32_t abstract_levels, Lit& uip);
    vec<Lit> shrink_lits;
    // Levels that shrinking replaced by one literal and the literals it removed.
    uint64_t shrunk_levels = 0, shrunk_literals = 0;
    // On-the-fly strengthening and subsumption (-otfs, Otfs.cc). The analysis reports each
    // resolution step (otfsBegin, otfsStep); a reason whose resolvent lost only its implied
    // literal is a candidate, and so is the conflicting clause while the resolvent is a strict
    // subset of it. otfsPrepare writes the proof steps before the backtrack and returns the
    // clause the learnt one replaces (or CRef_Undef); otfsRewrite rewrites the others after it.
    struct OtfsCand {
        CRef cr;
        Lit pivot;
        bool final;  // the resolvent of the last step: the learnt clause before minimisation
    };
    bool otfs_now = false;  // -otfs is on in this analysis
    vec<OtfsCand> otfs_cands;
    vec<Lit> otfs_dropped;  // the pivots that were literals of the conflicting clause
    int otfs_in = 0, otfs_confl_size = 0, otfs_keep = 0;
    bool otfs_keep_final = false;
    vec<uint32_t> otfs_stamp;  // the conflicting clause's variables, stamped with otfs_epoch
    uint32_t otfs_epoch = 0, otfs_confl_stamp = 0;
    uint32_t otfsFreshStamp();
    vec<CRef> otfs_crefs;       // the clauses to rewrite after the backtrack,
    vec<int> otfs_ends, otfs_lbds;  // the end of each one's literals in otfs_lits, its glue
    vec<Lit> otfs_lits;
    uint64_t otfs_irred = 0, otfs_learnt = 0, otfs_removed = 0, otfs_subsumed = 0;
    void otfsBegin(CRef confl, int resolvent);
    void otfsStep(CRef cr, Lit p, int sz, int resolvent, bool final);
    CRef otfsPrepare(CRef confl, const vec<Lit>& learnt);
    void otfsRewrite();
    void otfsReplace(CRef cr, const vec<Lit>& learnt, int lbd);
    static uint32_t abstractLevelOf(int level) { return 1u << (level & 31); }
    uint32_t abstractLevel(Var x) const { return abstractLevelOf(level(x)); }
    // A binary reason may hold its implied (true) literal second, as propagation leaves binary
    // clauses as they are: every walk over reasons puts it first before reading the others.
    static void impliedFirst(Lit* lits, const lbool* vals)
    {
        if (vals[toInt(lits[0])] == l_False) {
            assert(vals[toInt(lits[1])] == l_True);
            Lit tmp = lits[0];
            lits[0] = lits[1], lits[1] = tmp;
        }
    }
    template <class V>
    int computeLBD(const V& c);
    template <class V>
    int computeLBD2(const V& c, int& max);
    inline void nextStamp();
    void claBumpActivity(Clause& c);

    //---------------------------------------------------------------------------------------------
    // Distance bumping (Distance.cc).

    void collectFirstUIP(CRef confl);
    void setDistanceActivity(Var v, double a);
    void rescaleDistance();

    //---------------------------------------------------------------------------------------------
    // Learnt tiers (Reduce.cc).

    struct reduceDB_lt {
        ClauseAllocator& ca;
        explicit reduceDB_lt(ClauseAllocator& ca_) : ca(ca_) {}
        bool operator()(CRef x, CRef y) const;
    };
    void reduceDB();
    void reduceDB_Tier2();
    // Files learnt clause cr, of glue lbd, into the tier that glue earns: the core up to
    // core_bound, tier 2 up to tier2_lbd_cut (only from the local tier), the local tier
    // otherwise (a new clause, fresh, only: a filed clause stays where it is). Then touches it.
    // A promoted clause stays listed in its old tier too, whose reduction drops that entry.
    void fileLearnt(CRef cr, int lbd, int core_bound, bool fresh)
    {
        Clause& c = ca[cr];
        if (lbd <= core_bound) {
            learnts_core.push(cr);
            c.mark(CORE);
        } else if (lbd <= tier2_lbd_cut && c.mark() == LOCAL) {
            learnts_tier2.push(cr);
            c.mark(TIER2);
        } else if (fresh)
            learnts_local.push(cr);
        touchLearnt(c);
    }
    // Glue limits from the glue of the learnt clauses that conflict analysis uses, with the
    // option tier_glue (TierGlue.cc): analysis counts each learnt clause it meets by
    // glue, and every tier_glue_int conflicts the core limit (core_lbd_cut) becomes the glue that
    // covers tier_glue_core of the counted uses, the tier-2 limit the one that covers
    // tier_glue_tier2, at most tier_glue_max and twice that; the counts are then halved, so
    // recent uses weigh most.
    int tier2_lbd_cut = kTier2GlueBound;
    static constexpr int kGlueUseBins = 64;
    uint64_t glue_uses[kGlueUseBins] = {};
    uint64_t next_tier_limits = 0, tier_limit_updates = 0;
    int core_cut_min = 0, core_cut_max = 0, tier2_cut_min = 0, tier2_cut_max = 0;
    void countGlueUse(unsigned glue) { glue_uses[glue < (unsigned)kGlueUseBins ? glue : kGlueUseBins - 1]++; }
    // The limits from a histogram of uses by glue (uses[g]: uses of glue g, g < bins): core is
    // the smallest glue whose uses up to it reach core_share of all, within 1..core_max; tier2
    // the same for tier2_share, within core+1..2*core_max. False (limits untouched) when
    // nothing was counted.
    static bool tierLimitsFromUses(const uint64_t* uses, int bins, double core_share, double tier2_share, int core_max,
                                   int& core, int& tier2);
    // Recomputes the limits and moves the clauses they leave behind: core clauses above the new
    // core limit to tier 2, unlocked tier-2 clauses above the new tier-2 limit to the local tier.
    void updateTierLimits();
    // A learnt clause the search has just used: a tier-2 one is stamped, a local one bumped.
    void touchLearnt(Clause& c)
    {
        if (c.mark() == TIER2)
            c.touched() = (uint32_t)conflicts;
        else if (c.mark() == LOCAL)
            claBumpActivity(c);
    }
    void claDecayActivity() { cla_inc *= (1 / clause_decay); }

    //---------------------------------------------------------------------------------------------
    // Learnt clause vivification (Vivify.cc).

    bool simplifyAll();
    // Its effort budget (VivifyBudget.cc): with vivify_effort (an option) above 0 the literals it assigns stay
    // below that share of the search's propagations; the clauses left over wait for a later
    // round. 0 (the default): no budget, and nothing is counted.
    uint64_t vivify_props = 0;
    bool vivifyBudgetSpent() const;
    // The core tier's glue limit from the option core_glue, set when the first solve starts
    // (TierLimits.cc); the search may still raise it later.
    void startTiers();
    void countVivified(int assigned);
    bool simplifyLearnt_core();
    bool simplifyLearnt_tier2();
    void simplifyLearnt(Clause& c);
    CRef simplePropagate();
    void simpleUncheckEnqueue(Lit p, CRef from = CRef_Undef)
    {
        assert(value(p) == l_Undef);
        setTrue(p);
        vardata[var(p)].reason = from;
        trail.push_(p);
    }
    void simpleAnalyze(CRef confl, vec<Lit>& out_learnt, bool True_confl);
    void cancelUntilTrailRecord();

    //---------------------------------------------------------------------------------------------
    // Proof steps (ProofSteps.cc).

    void setProof(Proof* p);
    void proofInputBegin(const vec<Lit>& ps);
    void proofInputStored(const vec<Lit>& ps);
    void proofBind(CRef cr);
    void proofLearnt(CRef confl, const vec<Lit>& learnt);
    uint64_t proofResolvent(CRef confl, const Lit* lits, int n);
    void proofVivifyBegin(CRef cr);
    void proofVivified(const Clause& c, CRef confl);
    void proofRemove(CRef cr);
    void proofEmpty(CRef confl);
    uint64_t proofUnit(Var v);
    void growProofTables();  // the per-variable proof tables cover every variable
    void proofUnitId(Var v, uint64_t id);
    uint64_t& proofCid(CRef cr);
    void proofRelocIds(const vec<CRef>& old_refs);

    //---------------------------------------------------------------------------------------------
    // Search (Search.cc).

    lbool search(int& nof_conflicts);
    // One call of the stable search: the VSIDS warm-up while its budget lasts, then CHB with
    // Luby restarts (VSIDS once switched).
    struct StableState {
        int init = 10000;
        int curr_restarts = 0;
        bool warm = true;
    };
    lbool stableSearch(StableState& st);
    lbool solve_();
    void analyzeFinal(Lit p, vec<Lit>& out_conflict);
    static double luby(double y, int x);

    //---------------------------------------------------------------------------------------------
    // Small helpers.

    int decisionLevel() const { return trail_lim.size(); }
    CRef reason(Var x) const { return vardata[x].reason; }
    int level(Var x) const { return vardata[x].level; }

    // Pseudo-random number in [0, 1); advances the seed in place.
    static inline double drand(double& seed)
    {
        seed *= 1389796;
        int q = (int)(seed / 2147483647);
        seed -= (double)q * 2147483647;
        return seed / 2147483647;
    }
};

//-------------------------------------------------------------------------------------------------
// The two LBD counts: distinct non-zero levels, stamped in seen2 so nothing needs clearing.

// Advances counter to a value that no entry of seen2 holds.
inline void Solver::nextStamp()
{
    if (++counter == 0) {
        for (int i = 0; i < seen2.size(); i++) seen2[i] = 0;
        counter = 1;
    }
}

// The size, the stamp and the arrays are read once: a 32-bit store into seen2 could otherwise
// alias the clause's header or the counter and force them to be reloaded for every literal.
template <class V>
inline int Solver::computeLBD(const V& c)
{
    int max;
    return computeLBD2(c, max);
}

template <class V>
inline int Solver::computeLBD2(const V& c, int& max)
{
    int lbd = 0;
    int top = 0;

    nextStamp();
    const uint32_t stamp = counter;
    uint32_t* const stamps = seen2;
    const VarData* const vd = vardata;
    const int sz = c.size();
    for (int i = 0; i < sz; i++) {
        int l = vd[var(c[i])].level;
        if (l > top) top = l;
        if (l != 0 && stamps[l] != stamp) {
            stamps[l] = stamp;
            lbd++;
        }
    }

    max = top;
    return lbd;
}

}  // namespace Ostrel

#endif
