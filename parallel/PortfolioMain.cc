// The solve hook of the program with -threads=N, N >= 2: a portfolio in place of the one solver
// (the driver, core/ProgramDriver.h, does the rest as for one solver). The statistics are the
// winning solver's; comment lines after them say which thread answered with which
// configuration and how many clauses were shared. The CPU limit counts the CPU time of the
// whole process (all threads), as the operating system does.
#include "parallel/PortfolioMain.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <utility>

#include "core/Dimacs.h"
#include "core/SharedClauses.h"
#include "core/Solver.h"
#include "parallel/Configurations.h"
#include "parallel/FlatFormula.h"
#include "parallel/Portfolio.h"
#include "utils/InputSource.h"

namespace Ostrel {

namespace {

class PortfolioSolve : public SolveHook {
public:
    PortfolioSolve(const ProgramOptions& o, int threads) : verbosity_(o.verbosity), threads_(threads)
    {
        idle_.setVerbosity(o.verbosity);
    }
    Solver* readingSolver() override { return &idle_; }
    // A harness or a job scheduler stops a run with SIGTERM: the portfolio ends as at Ctrl-C.
    bool stopsOnSIGTERM() const override { return true; }
    void setProof(Proof* proof) override { proof_ = proof; }
    void read(InputSource& in) override { parse_DIMACS(in, formula_); }

    Solver& first() override
    {
        if (!portfolio_) {
            portfolio_.reset(new Portfolio(formula_.vars, std::move(formula_.lits)));
            portfolio_->setThreads(threads_, 0);
            portfolio_->setProof(proof_);
            const int verbosity = verbosity_;
            portfolio_->prepare = [verbosity](Solver& s, int local) {
                s.applyCommandLine();
                s.setVerbosity(local == 0 ? verbosity : 0);
                s.setProgressOutput(local == 0 && verbosity > 0 ? stdout : nullptr);  // -progress: solver 0 reports for all
                // One alarm for all (the program's own), announced by solver 0 only.
                s.setSwitchClock(0, local == 0);
            };
            portfolio_->first();
            running_.store(portfolio_.get());
            if (stop_.load()) portfolio_->interrupt();
        }
        return portfolio_->first();
    }

    void fitMemory(uint64_t limit) override
    {
        int fit = portfolio_->fitThreads(limit);
        if (fit < threads_)
            printf("c Memory limit: %d of %d threads fit (about %.0f MB each); starting %d.\n", fit, threads_,
                   (double)portfolio_->bytesPerSolver() / (1024 * 1024), fit);
    }

    lbool solve() override
    {
        // More threads than cores is allowed (they share the cores); the run says so.
        const unsigned cores = std::thread::hardware_concurrency();
        if (verbosity_ > 0 && cores > 0 && (unsigned)portfolio_->threads() > cores)
            printf("c portfolio: %d threads on %u cores (the threads share the cores)\n", portfolio_->threads(), cores);
        lbool ret = portfolio_->solve();
        // What the threads read from the one shared copy instead of their own.
        const SharedClauses* sc = portfolio_->sharedClauses();
        if (verbosity_ > 0 && sc != nullptr && portfolio_->threads() > 1)
            printf("c portfolio: threads %d to %d share one copy of %llu binary, %llu ternary and %u longer clauses\n",
                   portfolio_->firstSharer(), portfolio_->threads() - 1, (unsigned long long)sc->clauses(),
                   (unsigned long long)sc->ternaries(), sc->longClauses());
        if (portfolio_->outOfMemory()) {
            running_.store(nullptr);
            throw OutOfMemoryException();
        }
        return ret;
    }

    void interrupt() override
    {
        stop_.store(true);
        Portfolio* p = running_.load();
        if (p != nullptr) p->interrupt();
    }
    void requestSwitch() override
    {
        Portfolio* p = running_.load();
        if (p != nullptr) p->requestSwitch();
    }

    void printStatistics(lbool) override
    {
        Portfolio& p = *portfolio_;
        printStats(p.winner());
        if (p.winnerLocal() >= 0)
            printf("c portfolio: thread %d of %d answered (configuration %s)\n", p.winnerLocal(), p.started(),
                   configurationName(p.winnerGlobal()));
        else
            printf("c portfolio: no thread of %d answered\n", p.started());
        ClauseExchange::Volume v = p.exchange().volume();
        printf("c portfolio: clauses exported %llu (%llu literals), imported %llu (duplicates %llu, dropped %llu)\n",
               (unsigned long long)v.exported, (unsigned long long)v.exported_literals, (unsigned long long)v.imported,
               (unsigned long long)v.duplicates, (unsigned long long)v.dropped);
        uint64_t all = 0, uses = 0, used = 0, using_conflicts = 0;
        for (int i = 0; i < p.started(); i++) {
            if (!p.hasSolver(i)) continue;
            const Solver& s = p.solver(i);
            all += s.conflicts;
            uses += s.imported_uses;
            used += s.imported_clauses_used;
            using_conflicts += s.conflicts_using_imports;
        }
        printf("c portfolio: conflicts in all threads %llu\n", (unsigned long long)all);
        // How much the imports took part in the search, in all and by thread.
        printf("c portfolio: imported clauses in conflict analysis %llu times (%llu clauses), in %llu of the conflicts\n",
               (unsigned long long)uses, (unsigned long long)used, (unsigned long long)using_conflicts);
        for (int i = 0; i < p.started(); i++) {
            if (!p.hasSolver(i)) continue;
            const Solver& s = p.solver(i);
            ClauseExchange::Volume t = p.exchange().threadVolume(i);
            printf("c portfolio: thread %d (%s): conflicts %llu, exported %llu (duplicates %llu), imported %llu, "
                   "in analysis %llu times (%llu clauses, %llu conflicts)\n",
                   i, configurationName(p.globalIndex(i)), (unsigned long long)s.conflicts, (unsigned long long)t.exported,
                   (unsigned long long)t.duplicates, (unsigned long long)t.imported, (unsigned long long)s.imported_uses,
                   (unsigned long long)s.imported_clauses_used, (unsigned long long)s.conflicts_using_imports);
        }
    }

    const vec<lbool>& model() override { return portfolio_->winner().model; }

private:
    const int verbosity_;
    const int threads_;
    Solver idle_;  // an idle solver: the statistics of a run stopped while reading
    Proof* proof_ = nullptr;
    FlatFormula formula_;
    std::unique_ptr<Portfolio> portfolio_;
    std::atomic<Portfolio*> running_{nullptr};  // what the signal handlers reach
    std::atomic<bool> stop_{false};             // a stop that came before the portfolio existed
};

}  // namespace

std::unique_ptr<SolveHook> portfolioSolve(const ProgramOptions& options, int threads)
{
    return std::unique_ptr<SolveHook>(new PortfolioSolve(options, threads));
}

}  // namespace Ostrel
