// The portfolio (see Portfolio.h): loading, the workers' hooks, the first answer and stopping.
#include "parallel/Portfolio.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <system_error>
#include <utility>

#include <sys/resource.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "core/Proof.h"
#include "parallel/ClauseImport.h"
#include "parallel/Configurations.h"
#include "parallel/SharedFormula.h"
#include "parallel/SharedProof.h"

namespace Ostrel {

// What a worker's hooks need: its solver, its slot in the exchange, and scratch kept across
// calls so that the import point allocates nothing in the steady state.
struct Portfolio::Worker {
    Portfolio* portfolio = nullptr;
    int local = 0;
    Solver* solver = nullptr;
    std::thread thread;
    std::vector<int32_t> incoming;
    vec<Lit> scratch;
    uint64_t imported = 0;
    std::atomic<uint64_t> conflicts{0};  // as of its last import point, for solver 0's progress rows
};

// The address space of the process, from /proc (0 when it cannot be read).
static uint64_t addressSpace()
{
    FILE* f = fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0;
    unsigned long pages = 0;
    int got = fscanf(f, "%lu", &pages);
    fclose(f);
    return got == 1 ? (uint64_t)pages * (uint64_t)sysconf(_SC_PAGESIZE) : 0;
}

static uint64_t threadStack()
{
    rlimit rl;
    if (getrlimit(RLIMIT_STACK, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return (uint64_t)8 << 20;
    return (uint64_t)rl.rlim_cur;
}

//-------------------------------------------------------------------------------------------------
// The hooks.

// Called with every learnt clause (after its proof step, before the backtrack): units, binary
// clauses and the others within the thread's LBD limit go to the exchange, with a proof
// pinned there first, since an importer may rely on them at any later time. The LBD is counted
// as the search stores it (without the asserting literal's level).
void Portfolio::exportHook(void* data, const vec<Lit>& clause)
{
    Worker* w = (Worker*)data;
    Portfolio& p = *w->portfolio;
    Solver& s = *w->solver;
    const int n = clause.size();
    if (n > ClauseExchange::kMaxSize) return;
    int lbd = n <= 2 ? 1 : s.computeLBD(clause) - 1;
    if (!p.exchange_->wanted(w->local, n, lbd)) return;
    uint64_t id = s.learntProofId();
    if (p.shared_proof_ != nullptr) p.shared_proof_->pin(id, &clause[0], n);
    p.exchange_->exportClause(w->local, &clause[0], n, lbd, id);
}

// At level 0 when a search call begins: publish, fetch, add. A search call that runs
// kImportInterval conflicts without a restart of its own is ended for the next visit.
static const uint64_t kImportInterval = 1000;
// Below this saving in each sharing solver the copies of the longer clauses are small, and a
// sharing solver propagates them more slowly (docs/parallel.md, "One formula"). Under a memory
// limit they are shared as well when the saving over all sharers reaches an eighth of it.
const uint64_t Portfolio::kLargeLongClauses = (uint64_t)32 << 20;

// Before fitThreads (solver 0 shares the formula from first() on), the limit is the program's
// address-space limit, set before the formula is read.
uint64_t Portfolio::longClauseBound() const
{
    if (long_bound_ != UINT64_MAX) return long_bound_;
    uint64_t limit = memory_limit_;
    if (limit == 0) {
        struct rlimit rl;
        if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) limit = (uint64_t)rl.rlim_cur;
    }
    return limit == 0 ? UINT64_MAX : std::max(limit / 8, (uint64_t)256 << 20);
}
bool Portfolio::importHook(void* data)
{
    Worker* w = (Worker*)data;
    Portfolio& p = *w->portfolio;
    Solver& s = *w->solver;
    s.setImportDue(s.conflicts + kImportInterval);
    w->conflicts.store(s.conflicts, std::memory_order_relaxed);
    w->incoming.clear();
    p.exchange_->exchange(w->local, s.conflicts, w->incoming, (int64_t)s.conflicts_using_imports);
    if (w->incoming.empty()) return true;
    uint64_t before = w->imported;
    bool ok = importClauses(s, w->incoming, p.shared_proof_.get(), w->scratch, w->imported);
    p.exchange_->countImported(w->local, w->imported - before);
    return ok;
}

// Solver 0's progress rows speak for the portfolio: the conflicts of all threads (the others'
// as of their last import point), and the clauses shared so far.
uint64_t Portfolio::progressConflicts(void* data)
{
    Portfolio& p = *(Portfolio*)data;
    uint64_t all = p.solvers_[0]->conflicts;
    for (size_t i = 1; i < p.workers_.size(); i++) all += p.workers_[i]->conflicts.load(std::memory_order_relaxed);
    return all;
}

void Portfolio::progressSharing(void* data, FILE* out)
{
    Portfolio& p = *(Portfolio*)data;
    ClauseExchange::Volume v = p.exchange_->volume();
    fprintf(out, "c progress: %llu conflicts in %d threads; clauses exported %llu, imported %llu (duplicates %llu, dropped %llu)\n",
            (unsigned long long)progressConflicts(data), (int)p.workers_.size(), (unsigned long long)v.exported,
            (unsigned long long)v.imported, (unsigned long long)v.duplicates, (unsigned long long)v.dropped);
}

//-------------------------------------------------------------------------------------------------
// Set-up.

Portfolio::Portfolio(int vars, const std::vector<int32_t>& clauses)
    : vars_(vars), clauses_(clauses), live_(new std::atomic<Solver*>[kMaxThreads])
{
    for (int i = 0; i < kMaxThreads; i++) live_[i].store(nullptr);
}

Portfolio::Portfolio(int vars, std::vector<int32_t>&& clauses)
    : vars_(vars), owned_(std::move(clauses)), clauses_(owned_), live_(new std::atomic<Solver*>[kMaxThreads])
{
    for (int i = 0; i < kMaxThreads; i++) live_[i].store(nullptr);
}

Portfolio::~Portfolio()
{
    interrupt();
    for (auto& w : workers_)
        if (w->thread.joinable()) w->thread.join();
    for (int i = 0; i < kMaxThreads; i++) live_[i].store(nullptr);
    // The solvers go before the proof views they write to.
    solvers_.clear();
}

void Portfolio::setThreads(int threads, int first_global_index)
{
    threads_ = threads < 1 ? 1 : threads > kMaxThreads ? kMaxThreads : threads;
    first_index_ = first_global_index;
}

void Portfolio::setProof(Proof* writer) { writer_ = writer; }

void Portfolio::configure(Solver& s, int local)
{
    if (prepare) prepare(s, local);
    applyConfiguration(s, first_index_ + local);
    if (threads_ > 1) s.setWalkSlot(&walk_slot_);
    if (writer_ != nullptr) s.setProof(views_[local].get());
    // Solver 0 keeps the designed search (unless it reads a large shared copy, first()); the others
    // keep only the order heap they branch from.
    if (local > 0) s.leanHeuristics();
    // A simplification would have to see every occurrence, the shared ones included.
    if (sharing_ && local > 0) {
        s.setOption(OptionId::preprocess, 0);
        s.setOption(OptionId::inprocess, 0);
    }
}

// The same clauses in the same order for every solver (the proof views count input ids so);
// a solver that shares the binary and ternary clauses skips those the shared lists hold.
void Portfolio::load(Solver& s, int local)
{
    const bool polarity = !configurationPositive(first_index_ + local);
    s.reserveVars(vars_);
    while (s.nVars() < vars_) s.newVar(polarity, true);
    if ((local > 0 || zero_shares_) && sharing_) {
        loadFormula(s, *load_from_, shared_clauses_.get());
        for (Var v = 0; v < (Var)removed_.size(); v++)
            if (removed_[v]) s.setDecisionVar(v, false);
    } else
        loadFormula(s, clauses_, nullptr);
    diversifyConfiguration(s, first_index_ + local);
}

Solver& Portfolio::first()
{
    if (!solvers_.empty()) return *solvers_[0];
    // The exchange exists from here on (another thread may use it while solve() runs); it
    // keeps a slot for each of the threads asked for, even if fewer start.
    exchange_.reset(new ClauseExchange(threads_, vars_, writer_ != nullptr));
    if (writer_ != nullptr) {
        shared_proof_.reset(new SharedProof(*writer_, clauses_));
        views_.emplace_back(new ProofView(*shared_proof_));
    }
    solvers_.emplace_back(new Solver);
    configure(*solvers_[0], 0);
    // Without a simplification the shared copy comes first: a solver 0 that never simplifies
    // (no preprocessing, no rounds during the search) then reads it as the others do when its
    // own would be large, so that the portfolio holds the formula once (largeSharedCopy).
    Solver& s0 = *solvers_[0];
    if (willShare() && !s0.preprocess && !s0.inprocess) {
        share_tried_ = true;
        share_failed_ = !shareFormula();
        zero_shares_ = !share_failed_ && largeSharedCopy();
        // Reading the shared copy, solver 0 no longer searches step for step like the
        // one-thread program; it keeps only the order heap it branches from, as the others do.
        if (zero_shares_) s0.leanHeuristics();
    }
    // What loading costs solver 0 (the shared copy aside).
    uint64_t before = addressSpace();
    load(s0, 0);
    uint64_t after = addressSpace();
    solver_bytes_ = after > before ? after - before : 0;
    loaded();
    return *solvers_[0];
}

// Solver 0 reads the shared copy only when its own copies of those clauses would take
// kLargeLongClauses or more: the longer ones are shared only then (or with a bound set), the
// binary and ternary ones cost 32 + 4n bytes each (longClauseBytes' estimate). On a smaller
// formula the memory saved is small, and solver 0 keeps the search of the command line's own copy.
bool Portfolio::largeSharedCopy() const
{
    const SharedClauses* sb = shared_clauses_.get();
    if (sb == nullptr) return false;
    if (long_bound_ != UINT64_MAX || sb->hasLong()) return true;
    return 40 * sb->clauses() + 44 * sb->ternaries() >= kLargeLongClauses;
}

bool Portfolio::willShare() const { return share_formula_ && writer_ == nullptr && threads_ > 1; }

// Shares the formula (once) and, for the memory estimate, loads solver 1 now.
void Portfolio::prepareSharing()
{
    if (sharer_bytes_ > 0 || share_failed_ || !willShare() || threads_ < 2) return;
    if (!share_tried_) {
        share_tried_ = true;
        if (!shareFormula()) {
            share_failed_ = true;
            return;
        }
    }
    if (solvers_.size() > 1 && solvers_[1]) return;
    uint64_t before = addressSpace();
    solvers_.resize(2);
    solvers_[1].reset(new Solver);
    configure(*solvers_[1], 1);
    load(*solvers_[1], 1);
    uint64_t after = addressSpace();
    sharer_bytes_ = after > before ? after - before : 1;
    loaded();
}

uint64_t Portfolio::bytesPerSolver()
{
    first();
    prepareSharing();
    const uint64_t grown = sharer_bytes_ > 0 ? sharer_bytes_ : solver_bytes_;
    return 2 * grown + threadStack() + ((uint64_t)4 << 20);
}

int Portfolio::fitThreads(uint64_t limit)
{
    memory_limit_ = limit;
    // The C library gives every thread that allocates an arena of its own, each reserving 64 MB
    // of address space (and twice that while it is made): under an address-space limit the
    // arenas alone would use it up. All threads allocate from one arena instead; the search
    // allocates little in the steady state.
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 1);
#endif
    uint64_t per = bytesPerSolver();
    uint64_t now = addressSpace();
    // Solver 0 grows as well: its share is kept free first.
    uint64_t reserved = now + solver_bytes_ + threadStack();
    int fit = 1;
    if (limit > reserved) {
        uint64_t more = (limit - reserved) / per;
        fit = more >= (uint64_t)threads_ ? threads_ : 1 + (int)more;
    }
    if (fit < threads_) threads_ = fit;
    // Solver 1 may already be loaded; once all that start are, the clauses can go.
    if (loaded_.load() >= threads_) {
        std::vector<int32_t>().swap(owned_);
        std::vector<int32_t>().swap(simplified_clauses_);
    }
    return threads_;
}

// Called by each solver once loaded: the last frees the clauses the portfolio owns.
void Portfolio::loaded()
{
    if (loaded_.fetch_add(1) + 1 != threads_) return;
    std::vector<int32_t>().swap(owned_);
    std::vector<int32_t>().swap(simplified_clauses_);
}

// Before the threads start: the simplification of solver 0 (when it preprocesses), the formula
// solvers 1.. load, its binary and ternary clauses shared. False: the simplification found the formula
// unsatisfiable (solver 0 then answers alone).
bool Portfolio::shareFormula()
{
    Solver& s0 = *solvers_[0];
    load_from_ = &clauses_;
    if (s0.preprocess && !s0.simp_done) {
        if (!s0.simplifyBeforeSearch()) return false;
        exportFormula(s0, simplified_clauses_);
        removed_.assign(s0.nVars(), 0);
        for (Var v = 0; v < s0.var_removed.size() && v < s0.nVars(); v++) removed_[v] = s0.var_removed[v];
        load_from_ = &simplified_clauses_;
        simplified_ = true;
    }
    // The longer clauses are shared only when their copies in the other threads would take a lot
    // of memory: shared, they slow a thread's propagation (docs/parallel.md, "One formula").
    const uint64_t per_solver = long_bound_ != UINT64_MAX ? UINT64_MAX : kLargeLongClauses;
    shared_clauses_ =
        buildSharedClauses(vars_, *load_from_, LongClauses::WhenLarge, threads_ - 1, longClauseBound(), per_solver);
    sharing_ = true;
    // After its simplification solver 0 reads the shared copy as well, unless it simplifies
    // during the search.
    if (simplified_ && !s0.inprocess && largeSharedCopy()) {
        zero_shares_ = true;
        s0.adoptSharedClauses(shared_clauses_.get());
    }
    return true;
}

//-------------------------------------------------------------------------------------------------
// Running.

void Portfolio::interrupt()
{
    stop_.store(true);
    for (int i = 0; i < kMaxThreads; i++) {
        Solver* s = live_[i].load();
        if (s != nullptr) s->interrupt();
    }
}

void Portfolio::requestSwitch()
{
    switch_.store(true);
    for (int i = 0; i < kMaxThreads; i++) {
        Solver* s = live_[i].load();
        if (s != nullptr) s->requestSwitch();
    }
}

void Portfolio::run(int local)
{
    Worker& w = *workers_[local];
    try {
        if (local > 0 && !solvers_[local]) {  // solver 1 may be loaded already (bytesPerSolver)
            Solver* s = new Solver;
            solvers_[local].reset(s);
            configure(*s, local);
            load(*s, local);
            loaded();
        }
        Solver& s = *solvers_[local];
        w.solver = &s;
        s.setExportHook(exportHook, &w);
        s.setImportHook(importHook, &w);
        if (local == 0) {
            s.setProgressTotals(progressConflicts, progressSharing, this);
        } else
            s.setProgressOutput(nullptr);  // one row for the portfolio
        // Published before the flags are read: an interrupt() in between reaches it either way.
        live_[local].store(&s);
        if (stop_.load()) s.interrupt();
        if (switch_.load()) s.requestSwitch();
        vec<Lit> none;
        lbool r = s.simplify() ? s.solveLimited(none) : l_False;
        finish(local, r, false);
    } catch (OutOfMemoryException&) {
        finish(local, l_Undef, true);
    } catch (std::bad_alloc&) {
        finish(local, l_Undef, true);
    }
}

void Portfolio::finish(int local, lbool result, bool oom)
{
    bool over;
    {
        std::lock_guard<std::mutex> lock(mu_);
        finished_++;
        // A solver that ran out of memory stops alone: the others go on with what is left.
        if (oom)
            out_of_memory_count_++;
        else if (result != l_Undef && winner_ < 0) {
            winner_ = local;
            result_ = result;
        }
        over = winner_ >= 0;
    }
    if (over) interrupt();
    cv_.notify_all();
}

lbool Portfolio::solve()
{
    first();
    if (willShare() && !share_tried_) {
        share_tried_ = true;
        share_failed_ = !shareFormula();
    }
    if (share_failed_) threads_ = 1;
    solvers_.resize(threads_);
    while ((int)views_.size() < threads_ && writer_ != nullptr) views_.emplace_back(new ProofView(*shared_proof_));
    if (shared_proof_ != nullptr) shared_proof_->setHolders(threads_);

    int started = 0;
    for (int i = 0; i < threads_; i++) {
        workers_.emplace_back(new Worker);
        workers_[i]->portfolio = this;
        workers_[i]->local = i;
    }
    for (; started < threads_; started++) {
        try {
            workers_[started]->thread = std::thread(&Portfolio::run, this, started);
        } catch (std::system_error&) {
            break;  // no more threads: the ones running go on
        }
    }
    if (started == 0) throw OutOfMemoryException();

    {
        std::unique_lock<std::mutex> lock(mu_);
        cv_.wait(lock, [&] { return winner_ >= 0 || finished_ == started; });
        // Without an answer, a run whose every solver ran out of memory ran out of memory.
        out_of_memory_ = winner_ < 0 && out_of_memory_count_ == started;
    }
    interrupt();
    for (int i = 0; i < started; i++) workers_[i]->thread.join();
    started_ = started;
    // A model of the simplified formula gets the values of the removed variables.
    if (simplified_ && result_ == l_True && winner_ > 0) {
        Solver& s0 = *solvers_[0];
        vec<lbool>& model = solvers_[winner_]->model;
        model.copyTo(s0.model);
        s0.extendModel();
        s0.model.copyTo(model);
    }
    return out_of_memory_ ? l_Undef : result_;
}

}  // namespace Ostrel
