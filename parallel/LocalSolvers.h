// The solvers of one MPI process, as the exchange and the program see them: load the formula,
// solve until one of them answers, stop on request, and hand out and take in shared clauses.
#ifndef Brivane_LocalSolvers_h
#define Brivane_LocalSolvers_h

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/Solver.h"
#include "core/StatsOutput.h"

namespace Ostrel {

struct FlatFormula;

class LocalSolvers {
public:
    // 'threads' solvers with the global indices first_global .. first_global + threads - 1;
    // global solver 0 runs the command line's configuration, unchanged. Only a solver with
    // 'verbose' on prints the search statistics (rank 0's first).
    LocalSolvers(int threads, int first_global, int verbosity);
    ~LocalSolvers();

    void load(const FlatFormula& f);
    // The first local solver (global index first_global): the problem statistics.
    Solver& first();
    // Level-0 simplification before the search; false: the formula is unsatisfiable.
    bool simplify();

    // Blocks until a solver answers or all are stopped; then every solver has stopped.
    lbool solve();
    // Safe in a signal handler and from another thread; holds until solve() returns.
    void interrupt();
    void requestSwitch();

    // The solver that answered (after solve(); the first one when none did).
    int winnerThread() const { return winner; }
    SearchCounts winnerCounts() const;
    const vec<lbool>& winnerModel() const;
    const char* configurationName(int thread) const;

    // Clauses learnt here since the last call, best first, 0-terminated DIMACS literals, at
    // most max_literals in all.
    void collectForExport(std::vector<int32_t>& out, size_t max_literals);
    // Clauses from other processes, for every local solver.
    void importExternal(const int32_t* buf, size_t n);

    int threads() const { return n_threads; }

private:
    static void onLearnt(void* data, const vec<Lit>& clause);

    int n_threads;
    int first_global;
    int winner;
    std::unique_ptr<Solver> solver;

    // Clauses learnt since the last collection, bounded; short ones kept first.
    std::mutex pending_lock;
    std::vector<int32_t> pending;
    size_t pending_limit;
};

}  // namespace Ostrel

#endif
