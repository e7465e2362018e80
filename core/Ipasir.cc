// The C interface over one Solver per handle: the standard incremental calls and Brivane's own
// additions. Every entry keeps exceptions (out of memory) inside; misuse trips an assertion in
// builds with assertions and is otherwise refused without touching the solver.
#include <cassert>
#include <climits>
#include <new>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/Dimacs.h"
#include "core/Proof.h"
#include "core/ProofChecker.h"
#include "core/SelfCheck.h"
#include "core/Solver.h"
#include "core/brivane.h"
#include "utils/InputSource.h"

#ifndef BRIVANE_VERSION
// Must be a string literal, because ipasir_signature joins it to its prefix at compile time; a
// build that sets its own has to keep the quotes.
#define BRIVANE_VERSION "1.0"
#endif

// The checking mode is on by default in the builds that test the library, off elsewhere.
#ifndef BRIVANE_SELF_CHECK
#ifdef NDEBUG
#define BRIVANE_SELF_CHECK 0
#else
#define BRIVANE_SELF_CHECK 1
#endif
#endif

using namespace Ostrel;

namespace {

// What the result calls may read: Sat opens ipasir_val, Unsat opens ipasir_failed and
// brivane_core, and Input closes all three. A new literal or assumption, or a solve without an
// answer, leads back to Input.
enum class State { Input, Sat, Unsat };

struct Handle {
    Solver s;
    State state = State::Input;
    vec<Lit> clause;  // the clause being built
    bool clause_bad = false;  // it held an invalid literal: dropped when it ends
    vec<Lit> assumps;
    vec<char> failed;  // per literal code: its assumption is in the final conflict
    bool broken = false;  // an out-of-memory left the solver unusable: every solve answers 0
    int64_t clauses_given = 0;  // clauses ended by ipasir_add(0), a bad one not counted
    bool has_model = false;  // the last solve answered 10: s.model holds its model until the next
    vec<Lit> prop_in, prop_out;  // brivane_propagate's assumptions and literals

    void (*learn)(void* data, int32_t* clause) = nullptr;
    void* learn_data = nullptr;
    int learn_max = 0;
    vec<int32_t> learn_buf;

    // Checking mode: every clause as given and the assumptions of the current solve.
    bool check = BRIVANE_SELF_CHECK;
    bool used = false;  // a clause, an assumption or a solve came: check is fixed from now on
    SelfCheck record;
    // DIMACS-coded copies for the record: clause_in runs beside clause and assumed beside assumps,
    // both filled just in checking mode; failed_set is scratch space for checkAnswer.
    std::vector<int32_t> clause_in, assumed, failed_set;

    // "check-proof": the LRAT steps go to a checker (no file); an answer of unsatisfiable
    // without assumptions is returned once the checker has accepted the empty clause.
    std::unique_ptr<ProofChecker> checker;
    std::unique_ptr<Proof> proof;

    ~Handle()
    {
        // Members die in reverse order of declaration, so proof and checker go before s. The
        // pointers between them are cut here first, lest a destructor follow one to an object
        // already gone.
        if (proof != nullptr) s.setProof(nullptr), proof->attachChecker(nullptr);
    }
};

// The proof stays local until it has opened, so a failed start leaves the handle as it was.
// brivane_set_option calls this before the first clause, assumption or solve, so the checker sees
// the derivation from its start.
bool startProofCheck(Handle& h)
{
    std::unique_ptr<Proof> proof(new Proof);
    if (!proof->openSilent(true)) return false;
    h.checker.reset(new ProofChecker);
    proof->attachChecker(h.checker.get());
    h.proof = std::move(proof);
    h.s.setProof(h.proof.get());
    return true;
}

// A refused step is a fault of the solver: like a failed self-check, it ends the process.
void awaitProofCheck(Handle& h)
{
    // Two things are needed: every step accepted, and the empty clause among them. A proof of
    // correct steps that stops short of the empty clause shows nothing about the formula.
    bool ok = h.checker->finish();
    if (ok && h.checker->refuted()) return;
    if (ok)
        fprintf(stderr, "brivane: proof check failed: the proof ends without the empty clause\n");
    else
        fprintf(stderr, "brivane: proof check failed at step %llu: %s\n", (unsigned long long)h.checker->failedStep(),
                h.checker->reason().c_str());
    // abort need not flush the standard streams, so the message is pushed out before it.
    fflush(stderr);
    abort();
}

// p must come from ipasir_init, whose result can be null when memory runs out: callers test it
// before passing it on.
Handle* handle(void* p)
{
    assert(p != nullptr);
    return static_cast<Handle*>(p);
}

// The solver codes a literal as twice its variable index plus its sign, in an int.
const int32_t kMaxVar = (INT32_MAX >> 1);

// With kMaxVar = 1073741823 the highest index is 1073741822 and its negative literal has code
// 2147483645, which still fits an int. The lower bound also shuts out INT32_MIN, whose negation
// would overflow in the functions that take -lit.
bool validLit(int32_t lit) { return lit != 0 && lit >= -kMaxVar && lit <= kMaxVar; }

// Creates the variables up to the literal's own on its first mention.
Lit toLit(Handle& h, int32_t lit)
{
    // Literal -3 gives v = 2, so variables 0, 1 and 2 exist afterwards. Creating them can run out
    // of memory, so callers stay inside a try block.
    Var v = (lit < 0 ? -lit : lit) - 1;
    while (h.s.nVars() <= v) h.s.newVar();
    return mkLit(v, lit < 0);
}

int32_t toDimacs(Lit p) { return sign(p) ? -(var(p) + 1) : var(p) + 1; }

// Turns the solver's learnt clause into the zero-terminated array the user's callback expects. The
// array is learn_buf, overwritten by the next clause, so a callback that wants to keep the
// literals must copy them.
void learnTrampoline(void* data, const vec<Lit>& c)
{
    Handle& h = *static_cast<Handle*>(data);
    if (c.size() > h.learn_max) return;
    h.learn_buf.clear();
    for (int i = 0; i < c.size(); i++) h.learn_buf.push(toDimacs(c[i]));
    h.learn_buf.push(0);
    h.learn(h.learn_data, &h.learn_buf[0]);
}

int32_t modelVal(const Handle& h, int32_t lit)
{
    Var v = (lit < 0 ? -lit : lit) - 1;
    if (v >= h.s.model.size() || h.s.model[v] == l_Undef) return 0;
    // Gives lit back if it is true and -lit if it is false. For lit = -3 with variable 2 false,
    // both comparisons are false and so equal, and the result is -3: the literal holds.
    return (h.s.model[v] == l_True) == (lit > 0) ? lit : -lit;
}

// Has to run before ipasir_solve clears the assumptions, as both checks compare against them. An
// undecided result has nothing to check.
void checkAnswer(Handle& h, lbool r)
{
    if (r == l_True)
        h.record.checkModel(h.assumed, [&h](int32_t lit) { return modelVal(h, lit); });
    else if (r == l_False) {
        h.failed_set.clear();
        for (int i = 0; i < h.s.conflict.size(); i++) {
            // s.conflict holds the failed assumptions negated; the complement is the literal as
            // the caller assumed it.
            Lit p = ~h.s.conflict[i];
            h.failed_set.push_back(sign(p) ? -(var(p) + 1) : var(p) + 1);
        }
        h.record.checkFailed(h.assumed, h.failed_set);
    }
}

// The DIMACS reader's target: the clauses go in as through ipasir_add, so that the checking
// mode records them too. Its variables are those of the file (the header is checked against
// them), created in the solver as far as it lacks them.
struct ReadTarget {
    Handle& h;
    int vars = 0;
    int nVars() const { return vars; }
    Var newVar(bool, bool)
    {
        // In a solver that already has 5 variables, a file with 8 just counts through the first
        // five calls and creates variables in the last three.
        if (vars >= h.s.nVars()) h.s.newVar();
        return vars++;
    }
    // Reports success whatever happens: ipasir_add catches an out-of-memory itself and sets
    // h.broken, which brivane_read_dimacs looks at once the reading is over.
    bool addClause_(vec<Lit>& lits)
    {
        for (int i = 0; i < lits.size(); i++) ipasir_add(&h, toDimacs(lits[i]));
        ipasir_add(&h, 0);
        return true;
    }
};

}  // namespace

// An assertion where assertions are on; elsewhere the call returns at once.
#define REFUSE_IF(cond, ...)                          \
    do {                                              \
        if (cond) {                                   \
            assert(!"IPASIR misuse: " #cond);         \
            return __VA_ARGS__;                       \
        }                                             \
    } while (0)

extern "C" {

const char* ipasir_signature(void) { return "brivane-" BRIVANE_VERSION; }

void* ipasir_init(void)
{
    try {
        return new Handle();
    } catch (...) {
        return nullptr;
    }
}

void ipasir_release(void* solver) { delete handle(solver); }

void ipasir_add(void* solver, int32_t lit)
{
    Handle& h = *handle(solver);
    h.state = State::Input;
    // Without assertions the comma-free expression marks the clause bad and returns. Later
    // literals are still collected, and the closing 0 throws the whole clause away: dropping just
    // the bad literal would leave a stronger clause than the caller meant.
    REFUSE_IF(lit != 0 && !validLit(lit), (void)(h.clause_bad = true));
    h.used = true;
    if (h.broken) return;
    try {
        if (lit != 0) {
            h.clause.push(toLit(h, lit));
            if (h.check) h.clause_in.push_back(lit);
            return;
        }
        if (!h.clause_bad) {
            h.clauses_given++;
            if (h.check) {
                // The record is fed from clause_in, the literals as given, and before the solver
                // gets the clause through a non-const reference.
                for (size_t i = 0; i < h.clause_in.size(); i++) h.record.addLiteral(h.clause_in[i]);
                h.record.addLiteral(0);
            }
            h.s.addClause_(h.clause);
        }
    } catch (...) {
        h.broken = true;
    }
    // Reached after a closing 0 and after an exception alike, so no half-built clause is left to
    // make the next solve count as misuse.
    h.clause.clear();
    h.clause_in.clear();
    h.clause_bad = false;
}

void ipasir_assume(void* solver, int32_t lit)
{
    Handle& h = *handle(solver);
    h.state = State::Input;
    REFUSE_IF(!validLit(lit));
    h.used = true;
    if (h.broken) return;
    try {
        h.assumps.push(toLit(h, lit));
        if (h.check) h.assumed.push_back(lit);
    } catch (...) {
        h.broken = true;
    }
}

int ipasir_solve(void* solver)
{
    Handle& h = *handle(solver);
    REFUSE_IF(h.clause.size() > 0 || h.clause_bad, 0);
    // Reset before the search, so that an undecided or interrupted solve leaves no earlier answer
    // readable.
    h.state = State::Input;
    h.used = true;
    h.has_model = false;
    int answer = 0;
    if (!h.broken) {
        try {
            lbool r = h.s.solveLimited(h.assumps);
            if (r == l_True) {
                h.state = State::Sat;
                h.has_model = true;
                answer = 10;
            } else if (r == l_False) {
                h.failed.clear();
                // Two entries per variable, all zero after the clear. A failed assumption -3 is
                // variable 2 with sign 1, so it sets entry 5.
                h.failed.growTo(2 * h.s.nVars(), 0);
                for (int i = 0; i < h.s.conflict.size(); i++) h.failed[toInt(~h.s.conflict[i])] = 1;
                h.state = State::Unsat;
                answer = 20;
            }
            if (h.check) checkAnswer(h, r);
            // An empty conflict means the formula is refuted without assumptions, so the proof
            // must end in the empty clause. If assumptions failed, the formula itself may be
            // satisfiable and there is no such clause to wait for.
            if (h.checker != nullptr && r == l_False && h.s.conflict.size() == 0) awaitProofCheck(h);
        } catch (...) {
            h.broken = true;
        }
    }
    // Assumptions hold for one solve, even one that threw or was skipped on a broken handle. A
    // call refused above for an open clause keeps them.
    h.assumps.clear();
    h.assumed.clear();
    return answer;
}

int32_t ipasir_val(void* solver, int32_t lit)
{
    Handle& h = *handle(solver);
    REFUSE_IF(h.state != State::Sat, 0);
    REFUSE_IF(!validLit(lit), 0);
    return modelVal(h, lit);
}

int ipasir_failed(void* solver, int32_t lit)
{
    Handle& h = *handle(solver);
    REFUSE_IF(h.state != State::Unsat, 0);
    REFUSE_IF(!validLit(lit), 0);
    Var v = (lit < 0 ? -lit : lit) - 1;
    // A variable created since the solve, by brivane_freeze for example, has no entry; it was not
    // assumed, so it did not fail.
    if (2 * v + 1 >= h.failed.size()) return 0;
    return h.failed[toInt(mkLit(v, lit < 0))];
}

void ipasir_set_terminate(void* solver, void* data, int (*terminate)(void* data))
{
    Handle& h = *handle(solver);
    h.s.terminate_cb = terminate;
    h.s.terminate_data = data;
}

void ipasir_set_learn(void* solver, void* data, int max_length, void (*learn)(void* data, int32_t* clause))
{
    Handle& h = *handle(solver);
    h.learn = learn;
    h.learn_data = data;
    h.learn_max = max_length;
    // The trampoline is installed just when there is a callback, so it can call h.learn without a
    // test.
    h.s.learnt_cb = learn != nullptr ? learnTrampoline : nullptr;
    h.s.learnt_data = &h;
}

void brivane_interrupt(void* solver) { handle(solver)->s.interrupt(); }

void brivane_clear_interrupt(void* solver) { handle(solver)->s.clearInterrupt(); }

void brivane_set_propagation_limit(void* solver, int64_t propagations) { handle(solver)->s.propagation_budget = propagations; }

void brivane_set_conflict_limit(void* solver, int64_t conflicts) { handle(solver)->s.conflict_budget = conflicts; }

void brivane_set_time_limit(void* solver, double seconds) { handle(solver)->s.time_budget = seconds; }

void brivane_set_verbosity(void* solver, int level) { handle(solver)->s.verbosity = level < 0 ? 0 : level; }

int brivane_set_option(void* solver, const char* name, double value)
{
    Handle& h = *handle(solver);
    if (name == nullptr) return 0;
    if (strcmp(name, "check") == 0) {
        // The record must hold every clause from the first one, so the mode cannot change once the
        // handle is in use; even setting the present value is refused then.
        if (h.used || (value != 0 && value != 1)) return 0;
        h.check = value != 0;
        return 1;
    }
    if (strcmp(name, "check-proof") == 0) {
        if (h.used || (value != 0 && value != 1)) return 0;
        // Already in the wanted state: starting again would replace a proof the solver is attached
        // to.
        if ((value != 0) == (h.checker != nullptr)) return 1;
        if (value == 0) {
            // Users go before what they use: the solver lets go of the proof, then the proof is
            // destroyed, then the checker it points to.
            h.s.setProof(nullptr);
            h.proof.reset();
            h.checker.reset();
            return 1;
        }
        try {
            return startProofCheck(h) ? 1 : 0;
        } catch (...) {
            return 0;
        }
    }
    return h.s.setOption(name, value) ? 1 : 0;
}

int brivane_get_option(void* solver, const char* name, double* value)
{
    Handle& h = *handle(solver);
    if (name == nullptr || value == nullptr) return 0;
    if (strcmp(name, "check") == 0) {
        *value = h.check ? 1 : 0;
        return 1;
    }
    if (strcmp(name, "check-proof") == 0) {
        *value = h.checker != nullptr ? 1 : 0;
        return 1;
    }
    return h.s.getOption(name, *value) ? 1 : 0;
}

void brivane_freeze(void* solver, int32_t lit)
{
    Handle& h = *handle(solver);
    REFUSE_IF(!validLit(lit));
    if (h.broken) return;
    try {
        // Creates the variable if needed, so a literal can be frozen before a clause mentions it.
        // brivane_melt creates none.
        h.s.freezeVar(var(toLit(h, lit)));
    } catch (...) {
        h.broken = true;
    }
}

void brivane_melt(void* solver, int32_t lit)
{
    Handle& h = *handle(solver);
    REFUSE_IF(!validLit(lit));
    Var v = (lit < 0 ? -lit : lit) - 1;
    if (v < h.s.nVars()) h.s.meltVar(v);
}

// Returns 1 without a conflict, 0 on one, and -1 if refused or out of memory. It works on its own
// array: assumptions from ipasir_assume stay pending for the next solve.
int brivane_propagate(void* solver, const int32_t* assumptions, int32_t n, int32_t* implied, int32_t capacity, int32_t* count)
{
    Handle& h = *handle(solver);
    if (count != nullptr) *count = 0;
    REFUSE_IF(n < 0 || (n > 0 && assumptions == nullptr) || capacity < 0 || (capacity > 0 && implied == nullptr), -1);
    REFUSE_IF(h.clause.size() > 0 || h.clause_bad, -1);
    for (int32_t i = 0; i < n; i++) REFUSE_IF(!validLit(assumptions[i]), -1);
    h.used = true;
    if (h.broken) return -1;
    try {
        h.prop_in.clear();
        for (int32_t i = 0; i < n; i++) h.prop_in.push(toLit(h, assumptions[i]));
        bool no_conflict = h.s.propagateAssumptions(h.prop_in, h.prop_out);
        for (int i = 0; i < h.prop_out.size() && i < capacity; i++) implied[i] = toDimacs(h.prop_out[i]);
        // The full number, not the number written: with 7 literals and capacity 3, three are
        // stored and count is 7, so the caller can tell that the array was too short.
        if (count != nullptr) *count = h.prop_out.size();
        return no_conflict ? 1 : 0;
    } catch (...) {
        h.broken = true;
        return -1;
    }
}

void brivane_phase(void* solver, int32_t lit)
{
    Handle& h = *handle(solver);
    REFUSE_IF(!validLit(lit));
    if (h.broken) return;
    Var v = (lit < 0 ? -lit : lit) - 1;
    try {
        // An entry is 0 for true, 1 for false and 2 for no wish. A first call with -3 grows the
        // table to three entries: 2, 2 and 1. The variable itself need not exist yet.
        h.s.user_phase.growTo(v + 1, 2);
        h.s.user_phase[v] = lit < 0;
        h.s.user_phases = true;
    } catch (...) {
        h.broken = true;
    }
}

void brivane_unphase(void* solver, int32_t lit)
{
    Handle& h = *handle(solver);
    REFUSE_IF(!validLit(lit));
    Var v = (lit < 0 ? -lit : lit) - 1;
    if (v < h.s.user_phase.size()) h.s.user_phase[v] = 2;
}

int32_t brivane_model(void* solver, int32_t* values, int32_t n)
{
    Handle& h = *handle(solver);
    REFUSE_IF(n < 0 || (n > 0 && values == nullptr), -1);
    // Tests has_model, not the state, so the last model stays readable after new clauses or
    // assumptions, up to the next solve.
    if (!h.has_model) return -1;
    for (int32_t v = 1; v <= n; v++) values[v - 1] = modelVal(h, v);
    return h.s.model.size();
}

// Returns the full size even if n is smaller. A size of 0 means the formula is unsatisfiable
// without the assumptions.
int32_t brivane_core(void* solver, int32_t* lits, int32_t n)
{
    Handle& h = *handle(solver);
    REFUSE_IF(h.state != State::Unsat, -1);
    REFUSE_IF(n < 0 || (n > 0 && lits == nullptr), -1);
    const vec<Lit>& c = h.s.conflict;
    for (int i = 0; i < c.size() && i < n; i++) lits[i] = toDimacs(~c[i]);
    return c.size();
}

int64_t brivane_statistic(void* solver, const char* name)
{
    const Handle& h = *handle(solver);
    const Solver& s = h.s;
    if (name == nullptr) return -1;
    if (strcmp(name, "clauses") == 0) return h.clauses_given;
    if (strcmp(name, "restarts") == 0) return (int64_t)s.starts;
    if (strcmp(name, "conflicts") == 0) return (int64_t)s.conflicts;
    if (strcmp(name, "decisions") == 0) return (int64_t)s.decisions;
    if (strcmp(name, "propagations") == 0) return (int64_t)s.propagations;
    return -1;
}

// Returns 0 on success, 1 for misuse or a file that does not open, 2 for a read error, 3 if the
// parser gave up, 4 for input whose support is not built in, and 5 when out of memory. Clauses
// read before a failure stay in the solver.
int brivane_read_dimacs(void* solver, const char* path)
{
    Handle& h = *handle(solver);
    REFUSE_IF(path == nullptr || h.clause.size() > 0 || h.clause_bad, 1);
    if (h.broken) return 5;
    InputSource in;
    if (!in.open(path)) return 1;
    ReadTarget target{h};
    int status = 0;
    h.s.setBulkLoad(true);
    try {
        parse_DIMACS(in, target);
    } catch (StreamReadError&) {
        status = in.error() == InputSource::NotBuiltIn ? 4 : in.error() == InputSource::OutOfMemory ? 5 : 2;
    } catch (ExitRequest&) {
        status = 3;
    } catch (...) {
        h.broken = true;
        status = 5;
    }
    try {
        // Bulk loading ends on the failure paths too, since the clauses taken so far are watched
        // in the pass at its end. That pass can itself run out of memory, hence its own try block.
        h.s.setBulkLoad(false);
    } catch (...) {
        h.broken = true;
        status = 5;
    }
    in.close();
    return h.broken ? 5 : status;
}

int32_t brivane_vars(void* solver) { return handle(solver)->s.nVars(); }

int64_t brivane_conflicts(void* solver) { return (int64_t)handle(solver)->s.conflicts; }

}  // extern "C"
