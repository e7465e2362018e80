// The solvers of one MPI process, as the exchange rounds and the program see them: a portfolio
// of T threads whose configurations come from the global solver index (rank * T + thread), its
// clause exchange open to the rounds between the processes.
#ifndef Brivane_LocalSolvers_h
#define Brivane_LocalSolvers_h

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Solver.h"
#include "core/StatsOutput.h"

namespace Ostrel {

struct FlatFormula;
class Portfolio;
class Proof;

class LocalSolvers {
public:
    // 'threads' solvers with the global indices first_global .. first_global + threads - 1;
    // global solver 0 runs the command line's configuration, unchanged, and is the only one
    // that prints (with 'verbosity'). The formula must outlive the object.
    LocalSolvers(int threads, int first_global, int verbosity);
    ~LocalSolvers();

    // Before load(): the solvers write their LRAT steps to this writer (opened, nothing
    // written yet), and the clauses between processes carry their proof ids.
    void setProof(Proof* writer) { proof = writer; }
    bool carriesIds() const { return proof != nullptr; }

    void load(const FlatFormula& f);
    // The first local solver, loaded: the problem statistics.
    Solver& first();
    // Level-0 simplification of the first solver; false: the formula is unsatisfiable.
    bool simplify();
    // With a memory limit (bytes): fewer threads when not all fit. Returns the thread count.
    int fitThreads(uint64_t limit);
    uint64_t bytesPerSolver();

    // After the thread count is final, before solve() starts in another thread: from here on
    // collectForExport and importExternal may be called. solvers: those of all processes.
    void openExchange(int solvers);
    // Blocks until a solver answers or all are stopped; then every solver has stopped.
    lbool solve();
    bool outOfMemory() const;
    // Safe in a signal handler and from another thread, also before solve().
    void interrupt();
    void requestSwitch();

    // The solver that answered (after solve(); the first one when none did).
    int winnerThread() const;
    SearchCounts winnerCounts() const;
    const vec<lbool>& winnerModel() const;
    const char* configurationName(int thread) const;
    int threads() const;

    // Between processes (while solve() runs): the best clauses published here since the last
    // call, each as its LBD, its DIMACS literals and 0, in at most max_ints integers; and the
    // clauses of other processes in the same form, for every local thread.
    void collectForExport(std::vector<int32_t>& out, size_t max_ints);
    void importExternal(const int32_t* buf, size_t n);

    // The clauses the local threads exported and imported among themselves, in all.
    uint64_t localExported() const;
    uint64_t localImported() const;

private:
    int n_threads;
    int first_global;
    int verbosity;
    std::unique_ptr<Portfolio> portfolio;
    Proof* proof = nullptr;
};

}  // namespace Ostrel

#endif
