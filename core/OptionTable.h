// Every search option of the solver, one row each. The rows generate the command-line Option
// objects (and so the help), the Solver's fields with their defaults, the names the library
// and setOption take, and the OptionId values by which code names an option (a misspelt one
// does not compile). To add an option, add a row here and use its field.
//
// A row is one of
//   OPTION_INT(field, name, default, low, high, category, help, when)
//   OPTION_DOUBLE(field, name, default, low, low_inclusive, high, high_inclusive, category, help, when)
//   OPTION_BOOL(field, name, default, category, help, when)
// where `when` is ANY_TIME or FIRST_SOLVE_ONLY (the option shapes state the first solve sets
// up, so setOption refuses it once a solve has run). The help lists the options of a category
// by type, and within a type in the order of the rows (the designed CORE block keeps its
// historical order: its rows must not be reordered). Options beyond the designed ones go into
// the EXTENSIONS category, after the designed ones.
#ifndef Ostrel_OptionTable_h
#define Ostrel_OptionTable_h

#include <cmath>
#include <cstdint>

// clang-format off
#define BRIVANE_SEARCH_OPTIONS(OPTION_INT, OPTION_DOUBLE, OPTION_BOOL)                                                       \
    OPTION_DOUBLE(step_size, "step-size", 0.40, 0, false, 1, false, "CORE", "Initial step size", ANY_TIME)                   \
    OPTION_DOUBLE(step_size_dec, "step-size-dec", 0.000001, 0, false, 1, false, "CORE", "Step size decrement", ANY_TIME)     \
    OPTION_DOUBLE(min_step_size, "min-step-size", 0.06, 0, false, 1, false, "CORE", "Minimal step size", ANY_TIME)           \
    OPTION_DOUBLE(var_decay, "var-decay", 0.80, 0, false, 1, false, "CORE", "The variable activity decay factor", ANY_TIME)  \
    OPTION_DOUBLE(clause_decay, "cla-decay", 0.999, 0, false, 1, false, "CORE", "The clause activity decay factor",          \
                  ANY_TIME)                                                                                                  \
    /* Accepted and range-checked; it keeps its default (setOptionValue). */                                                 \
    OPTION_DOUBLE(random_var_freq, "rnd-freq", 0, 0, true, 1, true, "CORE",                                                  \
                  "The frequency with which the decision heuristic tries to choose a random variable", ANY_TIME)             \
    /* The seed advances in place as random numbers are drawn. */                                                            \
    OPTION_DOUBLE(random_seed, "rnd-seed", 91648253, 0, false, HUGE_VAL, false, "CORE",                                      \
                  "Used by the random variable selection", ANY_TIME)                                                         \
    OPTION_INT(ccmin_mode, "ccmin-mode", 2, 0, 2, "CORE", "Controls conflict clause minimization (0=none, 1=basic, 2=deep)", \
               ANY_TIME)                                                                                                     \
    OPTION_INT(phase_saving, "phase-saving", 2, 0, 2, "CORE",                                                                \
               "Controls the level of phase saving (0=none, 1=limited, 2=full)", ANY_TIME)                                   \
    OPTION_BOOL(rnd_init_act, "rnd-init", false, "CORE", "Randomize the initial activity", ANY_TIME)                         \
    OPTION_INT(restart_first, "rfirst", 100, 1, INT32_MAX, "CORE", "The base restart interval", ANY_TIME)                    \
    OPTION_DOUBLE(restart_inc, "rinc", 2, 1, false, HUGE_VAL, false, "CORE", "Restart interval increase factor", ANY_TIME)   \
    OPTION_DOUBLE(garbage_frac, "gc-frac", 0.20, 0, false, HUGE_VAL, false, "CORE",                                          \
                  "The fraction of wasted memory allowed before a garbage collection is triggered", ANY_TIME)                \
    OPTION_INT(chrono, "chrono", 100, -1, INT32_MAX, "CORE", "Controls if to perform chrono backtrack", ANY_TIME)            \
    OPTION_INT(confl_to_chrono, "confl-to-chrono", 4000, -1, INT32_MAX, "CORE",                                              \
               "Controls number of conflicts to perform chrono backtrack", ANY_TIME)                                         \
                                                                                                                             \
    /* The switch that turns on the extensions at their recommended settings (Extended.cc). */                               \
    OPTION_BOOL(extended, "extended", false, "EXTENSIONS",                                                                   \
                "Turn on every extension at its recommended setting (explicit options win).", ANY_TIME)                      \
                                                                                                                             \
    /* Formula simplification (Simplify.cc and the technique files). */                                                      \
    OPTION_BOOL(preprocess, "preprocess", false, "EXTENSIONS",                                                               \
                "Simplify the formula before the search (subsumption, variable elimination, probing, equivalent literals)",  \
                ANY_TIME)                                                                                                    \
    OPTION_BOOL(inprocess, "inprocess", false, "EXTENSIONS",                                                                 \
                "Simplify the irredundant clauses again at level 0 during the search", ANY_TIME)                             \
    OPTION_DOUBLE(simp_effort, "simp-effort", 40, 0, true, 1e6, true, "EXTENSIONS",                                          \
                  "Work of a simplification round per literal of the formula", ANY_TIME)                                     \
    OPTION_INT(elim_occ_limit, "elim-occ", 16, 0, INT32_MAX, "EXTENSIONS",                                                   \
               "Variables with more occurrences than this in both signs are not eliminated", ANY_TIME)                       \
    OPTION_INT(elim_clause_limit, "elim-len", 24, 2, INT32_MAX, "EXTENSIONS",                                                \
               "Longest resolvent that variable elimination forms", ANY_TIME)                                                \
    OPTION_BOOL(elim_lits, "elim-lits", true, "EXTENSIONS", "Variable elimination may not add literals to the formula",      \
                ANY_TIME)                                                                                                    \
    OPTION_INT(elim_bound, "elim-bound", 0, 0, 1024, "EXTENSIONS",                                                           \
               "Resolvents beyond the clauses removed that elimination may add (literals: 4 times as many)", ANY_TIME)       \
    OPTION_BOOL(elim_bound_gates, "elim-bound-gates", false, "EXTENSIONS",                                                   \
                "Apply -elim-bound only where most elimination candidates are gates (circuits)", ANY_TIME)                   \
    OPTION_INT(inprocess_interval, "inprocess-int", 20000, 1, INT32_MAX, "EXTENSIONS",                                       \
               "Conflicts before the first round during the search (the gaps grow by as much)", ANY_TIME)                    \
    OPTION_BOOL(simp_probe, "simp-probe", true, "EXTENSIONS", "Failed literal probing in simplification rounds", ANY_TIME)   \
    OPTION_BOOL(simp_subst, "simp-subst", true, "EXTENSIONS", "Equivalent literal substitution in simplification rounds",    \
                ANY_TIME)                                                                                                    \
    OPTION_BOOL(simp_elim, "simp-elim", true, "EXTENSIONS", "Bounded variable elimination in simplification rounds",         \
                ANY_TIME)                                                                                                    \
    OPTION_BOOL(simp_subsume, "simp-subsume", true, "EXTENSIONS", "Subsumption and strengthening in simplification rounds",  \
                ANY_TIME)                                                                                                    \
    OPTION_BOOL(simp_gauss, "simp-gauss", true, "EXTENSIONS",                                                                \
                "XOR constraints and Gaussian elimination in simplification rounds", ANY_TIME)                               \
    OPTION_BOOL(simp_congruence, "simp-congruence", false, "EXTENSIONS",                                                     \
                "Congruence closure over AND, XOR and if-then-else gates in simplification rounds", ANY_TIME)                \
    OPTION_BOOL(simp_sweep, "sweep", false, "EXTENSIONS",                                                                    \
                "Sweeping in simplification rounds: equivalent literals guessed by simulation, proved by propagation",      \
                ANY_TIME)                                                                                                    \
    OPTION_DOUBLE(sweep_effort, "sweep-effort", 20, 0, true, 1e6, true, "EXTENSIONS",                                        \
                  "Propagations of sweeping per literal of the formula", ANY_TIME)                                           \
                                                                                                                             \
    /* Target phases and rephasing (Phases.cc). */                                                                           \
    OPTION_BOOL(target_phases, "target", false, "EXTENSIONS",                                                                \
                "Decide by the target phases (the assignment of the longest conflict-free trail).", ANY_TIME)                \
    OPTION_BOOL(rephasing, "rephase", false, "EXTENSIONS",                                                                   \
                "Replace the saved phases on a growing conflict schedule (best, walk, original, inverted).", ANY_TIME)       \
    OPTION_INT(rephase_interval, "rephase-int", 1000, 1, INT32_MAX, "EXTENSIONS",                                            \
               "Conflicts before the first rephase; each later interval grows by as much.", ANY_TIME)                        \
    /* Target phases only after the warm-up (TargetStable.cc). */                                                            \
    OPTION_BOOL(target_stable, "target-stable", false, "EXTENSIONS",                                                         \
                "With -target, decide by the saved phases during the VSIDS warm-up, by the target after it.", ANY_TIME)     \
                                                                                                                             \
    /* The local search walker (Walk.cc). */                                                                                 \
    OPTION_BOOL(walking, "walk", false, "EXTENSIONS",                                                                        \
                "Run a local search walker at rephase steps; its best assignment becomes the phases.", ANY_TIME)             \
    OPTION_DOUBLE(walk_effort, "walk-effort", 0.1, 0, true, 10, true, "EXTENSIONS",                                          \
                  "Walker flips per propagation of the search since the last walk.", ANY_TIME)                               \
                                                                                                                             \
    /* The effort budget of learnt clause vivification (VivifyBudget.cc). */                                                 \
    OPTION_DOUBLE(vivify_effort, "vivify-effort", 0, 0, true, 10, true, "EXTENSIONS",                                        \
                  "Learnt vivification propagations per search propagation at most (0: no budget).", ANY_TIME)               \
                                                                                                                             \
    /* The glue limit of the core tier (TierLimits.cc). */                                                                   \
    OPTION_INT(core_glue, "core-glue", 3, 1, 6, "EXTENSIONS",                                                                \
               "Learnt clauses of at most this glue are kept for good (the core tier) from the first solve on.",             \
               FIRST_SOLVE_ONLY)                                                                                             \
    /* Tier glue limits from the glue of the clauses analysis uses (TierGlue.cc). */                                         \
    OPTION_BOOL(tier_glue, "tier-glue", false, "EXTENSIONS",                                                                 \
                "Set the core and tier-2 glue limits from the glue of the learnt clauses conflict analysis uses.", ANY_TIME) \
    OPTION_DOUBLE(tier_glue_core, "tier-glue-core", 0.5, 0, true, 1, true, "EXTENSIONS",                                     \
                  "Share of the learnt clause uses in analysis that the core glue limit covers (-tier-glue).",               \
                  ANY_TIME)                                                                                                  \
    OPTION_DOUBLE(tier_glue_tier2, "tier-glue-tier2", 0.9, 0, true, 1, true, "EXTENSIONS",                                   \
                  "Share of the learnt clause uses in analysis that the tier-2 glue limit covers (-tier-glue).",             \
                  ANY_TIME)                                                                                                  \
    OPTION_INT(tier_glue_max, "tier-glue-max", 6, 1, 6, "EXTENSIONS",                                                        \
               "Highest core glue limit of -tier-glue; the tier-2 limit stays at most twice it.", ANY_TIME)                  \
    OPTION_INT(tier_glue_int, "tier-glue-int", 5000, 1, INT32_MAX, "EXTENSIONS",                                             \
               "Conflicts between the recomputations of the glue limits (-tier-glue).", ANY_TIME)                            \
    /* The sizes of the reviewed learnt tiers (Reduce.cc). */                                                                \
    OPTION_INT(tier2_keep, "tier2-keep", 30000, 1, INT32_MAX, "EXTENSIONS",                                                  \
               "Conflicts a tier-2 learnt clause stays there unused before it is demoted to the local tier.", ANY_TIME)      \
    OPTION_INT(local_reduce_interval, "local-reduce-int", 15000, 1, INT32_MAX, "EXTENSIONS",                                 \
               "Conflicts between the halvings of the local learnt tier.", ANY_TIME)                                         \
                                                                                                                             \
    /* Learnt clause shrinking (Analyze.cc). */                                                                              \
    OPTION_BOOL(shrink, "shrink", false, "EXTENSIONS",                                                                       \
                "Replace the learnt literals of a level by the level's block UIP where one dominates them.", ANY_TIME)       \
    OPTION_INT(shrink_props, "shrink-props", 0, 0, INT32_MAX, "EXTENSIONS",                                                  \
               "Shrink only while the search has propagated at least this many literals per decision (0: always).",          \
               ANY_TIME)                                                                                                     \
    /* Minimisation that remembers the literals it failed on (Analyze.cc). */                                               \
    OPTION_BOOL(minimize_poison, "minimize-poison", false, "EXTENSIONS",                                                     \
                "Learnt clause minimisation remembers the literals it found not implied and skips a level's only literal.", \
                ANY_TIME)                                                                                                    \
    /* On-the-fly strengthening and subsumption in conflict analysis (Otfs.cc). */                                           \
    OPTION_BOOL(otfs, "otfs", false, "EXTENSIONS",                                                                           \
                "Strengthen the reasons and the conflict that a resolvent of the analysis subsumes.", ANY_TIME)              \
    /* Focused and stable modes (SearchModes.cc, the queue in Vmtf.cc). */                                                   \
    OPTION_BOOL(modes, "modes", false, "EXTENSIONS",                                                                         \
                "Alternate a focused mode (move-to-front queue, glue-average restarts) with the stable search.", ANY_TIME)   \
    OPTION_INT(modes_int, "modes-int", 1000, 1, INT32_MAX, "EXTENSIONS",                                                     \
               "Conflicts of the first focused mode; later modes get geometrically growing propagation budgets.", ANY_TIME)  \
                                                                                                                             \
    /* Progress rows during the search (Progress.cc). */                                                                     \
    OPTION_BOOL(progress, "progress", false, "EXTENSIONS",                                                                   \
                "Print progress rows in the search table during the search, and a summary after it.", ANY_TIME)
// clang-format on

namespace Ostrel {

// An option by its field's name: OptionId::restart_first is -rfirst.
enum class OptionId {
#define BRIVANE_OPTION_ID_INT(f, ...) f,
#define BRIVANE_OPTION_ID_DOUBLE(f, ...) f,
#define BRIVANE_OPTION_ID_BOOL(f, ...) f,
    BRIVANE_SEARCH_OPTIONS(BRIVANE_OPTION_ID_INT, BRIVANE_OPTION_ID_DOUBLE, BRIVANE_OPTION_ID_BOOL)
#undef BRIVANE_OPTION_ID_INT
#undef BRIVANE_OPTION_ID_DOUBLE
#undef BRIVANE_OPTION_ID_BOOL
};

constexpr int kOptionCount = 0
#define BRIVANE_OPTION_COUNT(f, ...) +1
    BRIVANE_SEARCH_OPTIONS(BRIVANE_OPTION_COUNT, BRIVANE_OPTION_COUNT, BRIVANE_OPTION_COUNT)
#undef BRIVANE_OPTION_COUNT
    ;

// One option and the value a setting gives it (the configurations of the portfolio, the
// -extended list).
struct OptionSetting {
    OptionId option;
    double value;
};

//-------------------------------------------------------------------------------------------------
// Fixed settings of the search that are not options, named once.

// A learnt clause of at most this glue (LBD) is kept in the second tier (above the core cut).
constexpr int kTier2GlueBound = 6;
// The switch from the first heuristics to VSIDS, this many seconds into a solve (the programs
// raise it with an alarm, the library by the solver's own clock).
constexpr int kVsidsSwitchSeconds = 2500;

}  // namespace Ostrel

#endif
