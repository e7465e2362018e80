// A portfolio of solvers in threads of one process: the formula is given once, N solvers load
// it (each its own clause arena; solvers 1.. share one copy of the binary and ternary clauses), each runs its configuration (Configurations.h) in
// its own std::thread, they share learnt clauses (ClauseExchange.h), and the first answer
// wins: the others are stopped through their interrupt flags and joined.
//
// Use (the program, parallel/PortfolioMain.cc, and the MPI program do the same):
//
//     Portfolio p(vars, clauses);           // clauses: DIMACS literals, each clause 0-ended
//     p.setThreads(8, first_global_index);  // the solvers get global indexes first.. first+7
//     p.prepare = [](Solver& s, int local) { ... };  // optional: verbosity, limits, ...
//     Solver& s0 = p.first();                // optional: solver 0 loaded (problem statistics)
//     lbool r = p.solve();                   // blocks until an answer, or all stopped
//     p.winner(), p.winnerLocal(), p.winnerGlobal(), p.exchange().volume()
//
// l_True: p.winner().model is a model; l_False: unsatisfiable; l_Undef: stopped (interrupt())
// or, when p.outOfMemory(), every solver ran out of memory (one that runs out stops alone).
// interrupt() and requestSwitch() only store atomics: they may be called from a signal handler
// or from another thread (an MPI thread that learnt the answer elsewhere) at any time, also
// before solve(); an interrupt is final for the portfolio. p.exchange() exists once first()
// has returned (solve() calls it); from then on, also while solve() runs, another thread may
// call its enableOuterExchange / collectForExport / importExternal / volume. solve() runs once.
// The main thread waits on a condition variable, not by polling.
#ifndef Ostrel_Portfolio_h
#define Ostrel_Portfolio_h

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/Solver.h"
#include "parallel/ClauseExchange.h"

namespace Ostrel {

class SharedProof;
class Proof;
struct SharedClauses;

class Portfolio {
public:
    static const int kMaxThreads = 1024;

    Portfolio(int vars, const std::vector<int32_t>& clauses);
    // The same, owning the clauses: they are freed once every solver has loaded them.
    Portfolio(int vars, std::vector<int32_t>&& clauses);
    ~Portfolio();
    Portfolio(const Portfolio&) = delete;
    Portfolio& operator=(const Portfolio&) = delete;

    // Before first() / solve() (later, only fitThreads lowers the count). threads >= 1; first_global_index is the configuration index of
    // local solver 0 (0 for the command-line configuration itself).
    void setThreads(int threads, int first_global_index = 0);
    // Before first() / solve(): one proof for all solvers (opened, nothing written yet).
    void setProof(Proof* writer);
    // Before first() / solve(): whether the solvers share one formula (the default, unless a
    // proof is written). Then solver 0, when its configuration preprocesses, simplifies the
    // formula once before the other threads start; solvers 1.. load that simplified formula,
    // share its binary and ternary clauses (one read-only copy, SharedClauses.h) and do not
    // simplify (preprocess and inprocess are off for them); a model found by one of them is
    // extended back through solver 0's record of the simplification. Solver 0 runs the command
    // line as given; unless that simplifies during the search, it reads the shared copy as well
    // when its own would be large (firstSharer()). Otherwise every solver loads and simplifies
    // the whole formula itself.
    void setShareFormula(bool share) { share_formula_ = share; }
    // The longer clauses are shared when that makes each of solvers 1.. smaller and saves at
    // least kLargeLongClauses in each, or at least longClauseBound() over all of them: by
    // default an eighth of the memory limit fitThreads was given (at least 256 MiB; none without
    // a limit). setLongClauseBound sets that bound and drops the one per solver; solver 0 then
    // reads the shared copy whatever its size (otherwise only when its own copy would take
    // kLargeLongClauses or more).
    void setLongClauseBound(uint64_t bytes) { long_bound_ = bytes; }
    uint64_t longClauseBound() const;
    static const uint64_t kLargeLongClauses;
    // The shared binary and ternary clauses (null when they are not shared), once solve() has started.
    const SharedClauses* sharedClauses() const { return shared_clauses_.get(); }
    // The first solver that reads them: 0 when solver 0 reads them too, else 1.
    int firstSharer() const { return zero_shares_ ? 0 : 1; }
    // Called for every solver first (the program copies its command line and sets the
    // verbosity here), then its configuration is applied and the formula loaded; in the thread
    // that will run it (solver 0: in the caller of first()).
    std::function<void(Solver& s, int local)> prepare;

    // Solver 0, created and loaded (and its size measured) on the first call.
    Solver& first();
    // The address space one more solver is estimated to take: twice the growth while a solver
    // was created and loaded (for its learnt clauses), and a thread's stack. When the threads
    // will share the formula, that is solver 1's growth: the formula is shared and solver 1
    // loaded at once, here, for the measure (it holds only what is not shared); else solver 0's.
    uint64_t bytesPerSolver();
    // Lowers the thread count so that the estimate fits within limit bytes of address space
    // (the process as it stands included); at least 1. Returns the new count.
    int fitThreads(uint64_t limit);
    int threads() const { return threads_; }
    // The threads that actually ran (the system may refuse some), after solve().
    int started() const { return started_; }

    lbool solve();
    void interrupt();
    void requestSwitch();

    bool outOfMemory() const { return out_of_memory_; }
    Solver& winner() { return *solvers_[winner_ < 0 ? 0 : winner_]; }
    int winnerLocal() const { return winner_; }  // -1 when nobody answered
    int winnerGlobal() const { return winner_ < 0 ? -1 : first_index_ + winner_; }
    Solver& solver(int local) { return *solvers_[local]; }
    bool hasSolver(int local) const { return local < (int)solvers_.size() && solvers_[local] != nullptr; }
    int globalIndex(int local) const { return first_index_ + local; }
    ClauseExchange& exchange() { return *exchange_; }

    struct Worker;

private:
    static void exportHook(void* data, const vec<Lit>& clause);
    static bool importHook(void* data);
    static uint64_t progressConflicts(void* data);
    static void progressSharing(void* data, FILE* out);
    void configure(Solver& s, int local);
    void load(Solver& s, int local);
    void run(int local);
    void finish(int local, lbool result, bool oom);

    void loaded();
    bool shareFormula();
    bool willShare() const;
    bool largeSharedCopy() const;
    void prepareSharing();

    const int vars_;
    std::vector<int32_t> owned_;
    const std::vector<int32_t>& clauses_;
    bool share_formula_ = true;
    uint64_t long_bound_ = UINT64_MAX;  // UINT64_MAX: the default
    uint64_t memory_limit_ = 0;         // fitThreads' limit, 0: none
    bool sharing_ = false;      // solve() decided that the formula is shared
    bool simplified_ = false;   // and solver 0 simplified it first
    bool zero_shares_ = false;  // solver 0 reads the shared copy too
    std::vector<int32_t> simplified_clauses_;
    std::vector<char> removed_;  // the variables solver 0's simplification removed
    const std::vector<int32_t>* load_from_ = nullptr;  // what solvers 1.. load
    std::unique_ptr<SharedClauses> shared_clauses_;
    std::atomic<int> loaded_{0};
    int threads_ = 1;
    int first_index_ = 0;
    Proof* writer_ = nullptr;
    std::unique_ptr<SharedProof> shared_proof_;
    std::vector<std::unique_ptr<Proof>> views_;

    std::vector<std::unique_ptr<Solver>> solvers_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::unique_ptr<ClauseExchange> exchange_;
    std::unique_ptr<std::atomic<Solver*>[]> live_;  // what interrupt() reaches
    uint64_t solver_bytes_ = 0;
    uint64_t sharer_bytes_ = 0;  // solver 1's growth when it was loaded early (0: it was not)
    bool share_tried_ = false, share_failed_ = false;

    std::atomic<int> walk_slot_{0};  // one solver at a time walks a large formula (Solver::setWalkSlot)
    std::atomic<bool> stop_{false};
    std::atomic<bool> switch_{false};
    std::mutex mu_;
    std::condition_variable cv_;
    int finished_ = 0;
    int started_ = 0;
    int winner_ = -1;
    lbool result_ = l_Undef;
    int out_of_memory_count_ = 0;
    bool out_of_memory_ = false;
};

}  // namespace Ostrel

#endif
