/*
 * Fronts one Portfolio whose threads take the global configurations from first_global on. load()
 * builds it and must come before the calls that reach into it; interrupt() and requestSwitch()
 * alone tolerate its absence. Clauses to and from other processes pass through the portfolio's
 * exchange, and the winner's results are read once solve() has returned.
 */
#include "parallel/LocalSolvers.h"

#include "parallel/Configurations.h"
#include "parallel/MpiFormula.h"
#include "parallel/Portfolio.h"

namespace Ostrel {

LocalSolvers::LocalSolvers(int threads, int first_global_, int verbosity_)
    : n_threads(threads), first_global(first_global_), verbosity(verbosity_)
{
}

LocalSolvers::~LocalSolvers() {}

void LocalSolvers::load(const FlatFormula& f)
{
    portfolio.reset(new Portfolio(f.vars, f.lits));
    portfolio->setThreads(n_threads, first_global);
    // A proof has to be set before load(); one set later does not reach this portfolio.
    if (proof != nullptr) portfolio->setProof(proof);
    const bool speaks = first_global == 0;
    const int verb = verbosity;
    // Set before first() is called below. It captures copies, so it does not depend on this
    // object's fields later.
    portfolio->prepare = [speaks, verb](Solver& s, int local) {
        s.applyCommandLine();
        s.setVerbosity(speaks && local == 0 ? verb : 0);
        s.setProgressOutput(speaks && local == 0 && verb > 0 ? stdout : nullptr);  // -progress: rank 0's solver 0 reports
        // One alarm per process (the program's), announced by global solver 0 only.
        s.setSwitchClock(0, speaks && local == 0);
    };
    portfolio->first();
}

Solver& LocalSolvers::first() { return portfolio->first(); }

bool LocalSolvers::simplify() { return portfolio->first().simplify(); }

int LocalSolvers::fitThreads(uint64_t limit)
{
    // Keeps the fitted count, so threads() reports it from here on.
    n_threads = portfolio->fitThreads(limit);
    return n_threads;
}

uint64_t LocalSolvers::bytesPerSolver() { return portfolio->bytesPerSolver(); }

void LocalSolvers::openExchange(int solvers) { portfolio->exchange().enableOuterExchange(solvers); }

lbool LocalSolvers::solve() { return portfolio->solve(); }

bool LocalSolvers::outOfMemory() const { return portfolio->outOfMemory(); }

void LocalSolvers::interrupt()
{
    if (portfolio) portfolio->interrupt();
}

void LocalSolvers::requestSwitch()
{
    if (portfolio) portfolio->requestSwitch();
}

int LocalSolvers::winnerThread() const
{
    int w = portfolio->winnerLocal();
    // With no winner (a negative index) thread 0 stands in, so the result is always usable as an
    // index.
    return w < 0 ? 0 : w;
}

SearchCounts LocalSolvers::winnerCounts() const { return searchCounts(portfolio->winner()); }

const vec<lbool>& LocalSolvers::winnerModel() const { return portfolio->winner().model; }

// With first_global 8, thread 2 has global index 10, "big-steps".
const char* LocalSolvers::configurationName(int thread) const { return Ostrel::configurationName(first_global + thread); }

int LocalSolvers::threads() const { return n_threads; }

void LocalSolvers::collectForExport(std::vector<int32_t>& out, size_t max_ints)
{
    // The exchange appends, so clauses of an earlier call would otherwise be sent again.
    out.clear();
    portfolio->exchange().collectForExport(out, max_ints);
}

void LocalSolvers::importExternal(const int32_t* buf, size_t n) { portfolio->exchange().importExternal(buf, n); }

uint64_t LocalSolvers::localExported() const { return portfolio->exchange().volume().exported; }

uint64_t LocalSolvers::localImported() const { return portfolio->exchange().volume().imported; }

}  // namespace Ostrel
