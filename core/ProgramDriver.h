// The program around a solve, shared by brivane, its threaded path and brivane-mpi: the program
// options, the resource limits, the signals, the reading and its errors, the ending by unit
// propagation, the proof, the statistics, the model check, the answer line and the result file.
// A program supplies how it solves (a SolveHook) through a Program, under a small main:
//
//     struct MyProgram : Program { ... solver(options) returns the hook ... };
//     int main(int argc, char** argv) { MyProgram p; return runProgram(argc, argv, p); }
//
// The driver calls the hook in this order: setProof, read (only where speaks()),
// shareReadOutcome, first, simplify, fitMemory, solve, printStatistics, model; interrupt and
// requestSwitch come from signal handlers and the wall-clock watchdog at any time.
#ifndef Ostrel_ProgramDriver_h
#define Ostrel_ProgramDriver_h

#include <cstdint>
#include <memory>

#include "core/SolverTypes.h"
#include "mtl/Vec.h"

namespace Ostrel {

class InputSource;
class Proof;
class Solver;

// The outcome of the reading a process learns when the clauses follow.
static const int formulaFollows = -1;

// The options every program takes, as parsed.
struct ProgramOptions {
    int verbosity;
    int cpu_lim;   // seconds, no_limit when unset
    int mem_lim;   // megabytes, no_limit when unset
    int wall_lim;  // seconds, no_limit when unset
    bool competition;
    const char* proof_path;  // nullptr without -proof
    bool proof_text;
    bool proof_lrat;
    bool check_proof;
};

// How a program solves. Everything else the driver does.
class SolveHook {
public:
    virtual ~SolveHook() {}

    // This process reads the input, prints and writes the result file (with MPI, rank 0 only).
    virtual bool speaks() const { return true; }
    // SIGTERM stops the run as SIGINT does (the MPI launcher's way of passing on a stop).
    virtual bool stopsOnSIGTERM() const { return false; }
    // SIGCONT while the formula is read stops the run too: the MPI launcher, told to stop,
    // sends SIGCONT at once and SIGTERM only a second later, and returns 1 whatever its
    // processes do; a read that ended within that second would otherwise print an answer under
    // that failure status. (A job suspended and resumed during the read ends so too.)
    virtual bool readEndsOnSIGCONT() const { return false; }
    // The stop while reading is written past stdio's buffer, so the output before it is
    // flushed before the reading starts (a pipe to the MPI launcher needs it).
    virtual bool writesStopDirectly() const { return false; }
    // The solver whose statistics a stop while reading prints (nullptr: none are printed).
    virtual Solver* readingSolver() { return nullptr; }

    // Before the reading: the opened proof every solver writes to.
    virtual void setProof(Proof* proof) = 0;
    // Reads the formula (only where speaks()); the reader's errors are the driver's.
    virtual void read(InputSource& in) = 0;
    // Every process learns the outcome of the reading: formulaFollows or the exit status.
    virtual int shareReadOutcome(int status) { return status; }
    // After a good reading: the solver of the problem statistics, loaded.
    virtual Solver& first() = 0;
    // After the problem statistics (where speaks()): lines on how the solvers were set up.
    virtual void reportSetup() {}
    // Level-0 simplification; false: the formula is unsatisfiable.
    virtual bool simplify();
    // With a memory limit (bytes), before the solve: start only the solvers that fit.
    virtual void fitMemory(uint64_t limit) {}
    // The search: l_Undef when stopped; throws OutOfMemoryException when memory ran out.
    virtual lbool solve() = 0;
    // Safe in a signal handler and from another thread, at any time (also before solve()).
    virtual void interrupt() = 0;
    virtual void requestSwitch() = 0;

    // Whether the hook checked the proof of its unsatisfiable answer itself (a program that
    // writes its proofs itself): "c proof checked" then comes before the answer line.
    virtual bool proofChecked() const { return false; }

    // After solve(): the statistics block of the answering solver and the lines after it.
    virtual void printStatistics(lbool result) = 0;
    virtual const vec<lbool>& model() = 0;
    // The model check of an input that cannot be read a second time (standard input, a pipe).
    virtual void checkModelWithoutFile(const vec<lbool>& model) {}
};

// What a program adds to the driver: its name, its own options and its solve hook.
class Program {
public:
    virtual ~Program() {}
    virtual const char* name() const = 0;  // the --version line
    virtual const char* usage() const = 0;
    // Whether -proof is offered (else its options say so and the hook is never given one).
    virtual bool writesProofs() const { return true; }
    // Whether -proof is offered at all (a program that writes its proofs itself opens them in
    // its hook).
    virtual bool offersProofs() const { return writesProofs(); }
    // Whether -check-proof is offered (by the driver, or by a hook that writes its own proofs).
    virtual bool checksProofs() const { return writesProofs(); }
    // Registers the program's own options (after the driver's categories).
    virtual void addOptions() {}
    // Once the options are parsed (also when that ended in an error or a help request).
    virtual void optionsParsed() {}
    virtual std::unique_ptr<SolveHook> solver(const ProgramOptions& options) = 0;
    // Ends the process with the status (after everything is printed).
    [[noreturn]] virtual void end(int status);
    // Ends the process while the main thread is still in the reading (the wall-clock limit).
    [[noreturn]] virtual void endWhileReading(int status);
};

int runProgram(int argc, char** argv, Program& program);

// The statistics block of one solver, with the process's CPU time.
void printStats(Solver& s);

}  // namespace Ostrel

#endif
