// The designed program: one solver under the shared program driver (ProgramDriver.h), which does
// the options, limits, signals, reading, answer line and result file. With -threads above 1 the
// program solves through the threaded hook a program file above core/ plugs in (brivaneMain's
// argument; parallel/BrivaneMain.cc gives the portfolio).

#include "core/Main.h"

#include "core/Dimacs.h"
#include "core/Proof.h"
#include "core/Solver.h"
#include "utils/InputSource.h"
#include "utils/Options.h"

namespace Ostrel {

namespace {

// One solver reads the formula and solves it.
class SingleSolver : public SolveHook {
public:
    explicit SingleSolver(const ProgramOptions& o)
    {
        S.applyCommandLine();
        S.setVerbosity(o.verbosity);
        S.setProgressOutput(o.verbosity > 0 ? stdout : nullptr);  // -progress: rows inside the frame
        // The program switches heuristics by its own alarm and announces it at every verbosity.
        S.setSwitchClock(0, true);
    }
    Solver* readingSolver() override { return &S; }
    void setProof(Proof* proof) override { S.setProof(proof); }
    void read(InputSource& in) override
    {
        // Clauses are watched in one pass at the end of the reading.
        S.setBulkLoad(true);
        parse_DIMACS(in, S);
        S.setBulkLoad(false);
    }
    Solver& first() override { return S; }
    lbool solve() override
    {
        vec<Lit> dummy;
        return S.solveLimited(dummy);
    }
    void interrupt() override { S.interrupt(); }
    void requestSwitch() override { S.requestSwitch(); }
    void printStatistics(lbool) override { printStats(S); }
    const vec<lbool>& model() override { return S.model; }

private:
    Solver S;
};

class Brivane : public Program {
public:
    explicit Brivane(ThreadedSolve threaded) : threaded_(threaded) {}
    const char* name() const override { return "brivane"; }
    const char* usage() const override
    {
        return "USAGE: %s [options] <input-file> <result-output-file>\n\n  where input may be either in plain or gzipped DIMACS.\n";
    }
    void addOptions() override
    {
        if (threaded_ == nullptr) return;
        addExtensionCategory("PARALLEL");
        threads_.reset(new IntOption("PARALLEL", "threads", "Solvers run in parallel threads (a portfolio sharing clauses).", 1,
                                     IntRange(1, 1024)));
    }
    std::unique_ptr<SolveHook> solver(const ProgramOptions& o) override
    {
        if (threads_ && *threads_ > 1) return threaded_(o, *threads_);
        return std::unique_ptr<SolveHook>(new SingleSolver(o));
    }

private:
    ThreadedSolve threaded_;
    std::unique_ptr<IntOption> threads_;
};

}  // namespace

int brivaneMain(int argc, char** argv, ThreadedSolve threaded)
{
    Brivane program(threaded);
    return runProgram(argc, argv, program);
}

}  // namespace Ostrel
