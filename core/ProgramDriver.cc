// The driver shared by the programs: see ProgramDriver.h.
#include "core/ProgramDriver.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <unistd.h>

#include "core/Dimacs.h"
#include "core/ProgramSupport.h"
#include "core/Proof.h"
#include "core/ProofCheckRun.h"
#include "core/Solver.h"
#include "core/StatsOutput.h"
#include "core/WallClockLimit.h"
#include "utils/InputSource.h"
#include "utils/Options.h"
#include "utils/System.h"

namespace Ostrel {

void printStats(Solver& s) { printSearchStats(searchCounts(s), cpuTime()); }

bool SolveHook::simplify() { return first().simplify(); }

void Program::end(int status) { exit(status); }

void Program::endWhileReading(int status)
{
    fflush(stdout);
    _exit(status);
}

namespace {

const char* const rule = "c ===============================================================================\n";

// What the signal handlers reach: the hook, and whether its solvers exist yet.
SolveHook* volatile active = nullptr;
volatile sig_atomic_t verbose = 0;

// While the formula is read there is no search to stop: report and leave at once. A process
// that does not read (an MPI process waiting for the clauses) marks the stop for its solvers.
void stopWhileReading(int)
{
    SolveHook* h = active;
    if (h != nullptr && !h->speaks()) {
        h->interrupt();
        return;
    }
    if (h != nullptr && h->writesStopDirectly()) {
        static const char msg[] = "\nc *** INTERRUPTED ***\n";
        if (write(1, msg, sizeof(msg) - 1) < 0) {
        }
        _exit(1);
    }
    printf("\n");
    printf("c *** INTERRUPTED ***\n");
    Solver* s = h != nullptr ? h->readingSolver() : nullptr;
    if (s != nullptr && verbose) {
        printStats(*s);
        printf("\n");
        printf("c *** INTERRUPTED ***\n");
    }
    _exit(1);
}

// While solving, only raise the flag; the search stops at its next check.
void stopWhileSolving(int)
{
    SolveHook* h = active;
    if (h != nullptr) h->interrupt();
}

// The one-shot alarm of the solve: from then on the solvers switch to VSIDS at their next check.
void switchHeuristics(int)
{
    SolveHook* h = active;
    if (h != nullptr) h->requestSwitch();
}

void handleStops(SolveHook& hook, void (*handler)(int))
{
    signal(SIGINT, handler);
    if (hook.stopsOnSIGTERM()) signal(SIGTERM, handler);
    signal(SIGXCPU, handler);
    // A resumed search goes on.
    if (hook.readEndsOnSIGCONT()) signal(SIGCONT, handler == stopWhileReading ? handler : SIG_DFL);
}

// "--version" answers with one line and nothing else, unless a help request comes first.
void versionRequest(int argc, char** argv, Program& program)
{
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0 || strncmp(argv[i], "--help-verb", 11) == 0) return;
        if (strcmp(argv[i], "--version") == 0) {
            printf("%s %s\n", program.name(), BRIVANE_VERSION);
            program.end(0);
        }
    }
}

// Opens the input as in the first reading: the path, or descriptor 0 when there is none.
bool openInput(InputSource& in, int argc, char** argv)
{
    if (argc != 1) return in.open(argv[1]);
    in.attach(0);
    return true;
}

void reportReadError(const InputSource& in, const char* name)
{
    if (in.error() == InputSource::NotBuiltIn)
        printf("c ERROR! Could not read file: %s (%s support not built in)\n", name, InputSource::formatName(in.format()));
    else
        printf("c ERROR! Could not read file: %s\n", name);
}

// A proof that cannot be written completely must not look like a finished one.
Program* ending_program = nullptr;
void proofWriteError(Proof& proof)
{
    printf("c ERROR! Could not write proof file: %s\n", proof.path());
    ending_program->end(1);
}

void closeProof(Proof* proof)
{
    if (proof != nullptr) proof->close();
}

// The result file, opened once the formula is read; the run goes on without it when the path
// cannot be written.
// A result file that cannot be opened is reported on standard error; the answer and its status
// stay as they are.
FILE* openResultFile(int argc, char** argv)
{
    if (argc < 3) return nullptr;
    FILE* res = fopen(argv[2], "wb");
    if (res == nullptr) fprintf(stderr, "c ERROR! Could not open result file: %s\n", argv[2]);
    return res;
}

// Opens the input, reads it through the hook and closes it. Returns formulaFollows or the exit
// status of a reading that failed (its message is out).
int readFormula(int argc, char** argv, SolveHook& hook, int verbosity)
{
    try {
        if (argc == 1) printf("c Reading from standard input... Use '--help' for help.\n");
        if (hook.writesStopDirectly()) fflush(stdout);

        errno = 0;
        InputSource in;
        if (!openInput(in, argc, argv)) {
            if (errno == ENOMEM) throw OutOfMemoryException();
            printf("c ERROR! Could not open file: %s\n", inputName(argc, argv));
            return 1;
        }
        if (verbosity > 0) {
            printf("c ============================[ Problem Statistics ]=============================\n");
            printf("c |                                                                             |\n");
        }
        try {
            hook.read(in);
        } catch (StreamReadError&) {
            // A source that failed for want of memory is an out-of-memory condition, not a bad input.
            if (in.error() == InputSource::OutOfMemory) throw OutOfMemoryException();
            reportReadError(in, inputName(argc, argv));
            return 1;
        }
        in.close();
        return formulaFollows;
    } catch (ExitRequest& e) {
        return e.status;  // a syntax error: the reader's message is out
    } catch (OutOfMemoryException&) {
    } catch (std::bad_alloc&) {
    }
    printf("%s", rule);
    printf("s UNKNOWN\n");
    return 0;
}

// The run once the options are parsed.
int solveProgram(int argc, char** argv, Program& program, const ProgramOptions& o, WallClockLimit& wall)
{
    std::unique_ptr<SolveHook> owned = program.solver(o);
    SolveHook& hook = *owned;
    double initial_time = cpuTime();

    verbose = o.verbosity > 0;
    active = &hook;
    wall.watch(hook);
    handleStops(hook, stopWhileReading);

    if ((rlim_t)o.cpu_lim != no_limit && !lowerSoftLimit(RLIMIT_CPU, (rlim_t)o.cpu_lim))
        printf("c WARNING! Could not set resource limit: CPU-time.\n");
    uint64_t mem_bytes = 0;
    if ((rlim_t)o.mem_lim != no_limit) {
        reserveStack();
        mem_bytes = (uint64_t)o.mem_lim * 1024 * 1024;
        if (!lowerSoftLimit(RLIMIT_AS, (rlim_t)mem_bytes)) printf("c WARNING! Could not set resource limit: Virtual memory.\n");
    }

    Proof* proof = !program.writesProofs() ? nullptr : openRunProof(o.proof_path, o.proof_lrat, !o.proof_text, o.check_proof, proofWriteError);
    if (proof != nullptr) hook.setProof(proof);

    int read_status = formulaFollows;
    if (hook.speaks()) {
        wall.enterReading(argc, argv);
        read_status = readFormula(argc, argv, hook, o.verbosity);
        wall.leaveReading();
    }
    read_status = hook.shareReadOutcome(read_status);
    if (read_status != formulaFollows) program.end(read_status);

    Solver& S = hook.first();
    FILE* res = hook.speaks() ? openResultFile(argc, argv) : nullptr;
    // Under the MPI launcher a signal stops the search from here on, before the lines below are
    // out, so that one sent once they are seen finds the search's handlers.
    if (hook.readEndsOnSIGCONT()) handleStops(hook, stopWhileSolving);

    if (o.verbosity > 0) {
        printf("c |  Number of variables:  {%12d}                                         |\n", S.nVars());
        printf("c |  Number of clauses:    {%12d}                                         |\n", S.nFormulaClauses());
        printf("c |  Parse time:           %12.2f s                                       |\n", cpuTime() - initial_time);
        printf("c |                                                                             |\n");
    }
    if (hook.speaks()) hook.reportSetup();
    // The problem statistics reach a file or pipe now, not only when the run ends (a run killed
    // during a long search still shows them).
    fflush(stdout);

    handleStops(hook, stopWhileSolving);

    if (!hook.simplify()) {
        closeProof(proof);
        bool checked = awaitProofCheck(proof, l_False);
        if (res != nullptr) {
            fprintf(res, "UNSAT\n");
            fclose(res);
        }
        if (o.verbosity > 0) {
            printf("%s", rule);
            printf("c Solved by unit propagation\n");
            printStats(S);
            printf("\n");
        }
        if (checked || hook.proofChecked()) printf("c proof checked\n");
        printf("%s", o.competition ? competitionAnswer(l_False) : "s {UNSATISFIABLE}\n");
        active = nullptr;
        wall.release();
        program.end(20);
    }

    if (mem_bytes != 0) hook.fitMemory(mem_bytes);

    signal(SIGALRM, switchHeuristics);
    alarm(kVsidsSwitchSeconds);

    lbool ret = hook.solve();
    alarm(0);
    closeProof(proof);
    bool checked = awaitProofCheck(proof, ret);

    if (o.verbosity > 0 && hook.speaks()) {
        hook.printStatistics(ret);
        if (ret == l_True) {
            // Only a regular file can be read a second time: standard input, a pipe or a FIFO
            // has been consumed by the first reading (and reopening a FIFO would wait for a
            // writer that never comes).
            if (argc != 1 && isRegularFile(argv[1])) {
                InputSource check_in;
                if (check_in.open(argv[1])) {
                    struct {
                        const vec<lbool>& model;
                    } answer{hook.model()};
                    try {
                        check_solution_DIMACS(check_in, answer);
                    } catch (StreamReadError&) {
                        printf("c ERROR! Could not read file: %s\n", argv[1]);
                    }
                }
            } else
                hook.checkModelWithoutFile(hook.model());
        }
        printf("\n");
    }

    if (checked || hook.proofChecked()) printf("c proof checked\n");
    if (hook.speaks()) printAnswer(ret, hook.model(), o.competition, res);

    // The handlers must not reach the solvers once they are being destroyed.
    active = nullptr;
    wall.release();
    deleteRunProof(proof);
    return ret == l_True ? 10 : ret == l_False ? 20 : 0;
}

}  // namespace

int runProgram(int argc, char** argv, Program& program)
{
    ending_program = &program;
    WallClockLimit wall;
    int exit_status = 0;
    try {
        versionRequest(argc, argv, program);
        setUsageHelp(program.usage());
        printf("c This is Brivane.\n");

        const bool proofs = program.offersProofs();
        const bool writes = program.writesProofs();
        const bool checks = program.checksProofs();
        IntOption verb("MAIN", "verb", "Verbosity level (0=silent, 1=some, 2=more).", 1, IntRange(0, 2));
        IntOption cpu_lim("MAIN", "cpu-lim", "Limit on CPU time allowed in seconds.\n", INT32_MAX, IntRange(0, INT32_MAX));
        IntOption mem_lim("MAIN", "mem-lim", "Limit on memory usage in megabytes.\n", INT32_MAX, IntRange(0, INT32_MAX));
        addExtensionCategory("OUTPUT");
        BoolOption competition("OUTPUT", "competition", "Answer with the lines of the competition format (s and v lines).", false);
        addExtensionCategory("PROOF");
        addExtensionCategory("EXTENSIONS");
        IntOption wall_lim("EXTENSIONS", "wall-lim",
                           "Limit on wall-clock time in seconds (the run then answers UNKNOWN, as at the CPU limit).",
                           INT32_MAX, IntRange(0, INT32_MAX));
        StringOption proof_path("PROOF", "proof",
                                !proofs  ? "Not available here: proofs are written by the program without MPI."
                                : writes ? "Write a proof of unsatisfiability to this file (gzip-compressed when the name ends in \".gz\")."
                                         : "Write a proof of unsatisfiability to this file (on rank 0; gzip-compressed when the name ends in \".gz\").");
        BoolOption proof_text("PROOF", "proof-text",
                              proofs ? "Write the proof in the text form instead of the binary form." : "Not available here (see -proof).",
                              false);
        BoolOption proof_lrat("PROOF", "lrat",
                              proofs ? "Write an LRAT proof (clause ids and hints) instead of a DRAT proof." : "Not available here (see -proof).",
                              false);
        BoolOption check_proof("PROOF", "check-proof",
                               !checks  ? "Not available here: a proof is checked while it is made by brivane alone."
                               : writes ? "Check the proof's LRAT steps while they are made, in a thread of their own: an unsatisfiable "
                                          "answer is printed once the empty clause is accepted."
                                        : "Check every process's LRAT steps while they are made, in a thread of its own: an "
                                          "unsatisfiable answer is printed once every step is accepted, the empty clause among them.",
                               false);
        program.addOptions();

        {
            // An option error or a help request: the message is out; end with its status once
            // the exception is released.
            int status = -1;
            try {
                parseOptions(argc, argv, true);
            } catch (ExitRequest& e) {
                status = e.status;
            }
            program.optionsParsed();
            if (status >= 0) program.end(status);
        }

        ProgramOptions o{verb, cpu_lim, mem_lim, wall_lim, competition, proof_path, proof_text, proof_lrat, check_proof};
        if ((rlim_t)o.wall_lim != no_limit) wall.start(o.wall_lim, program);
        exit_status = solveProgram(argc, argv, program, o, wall);
    } catch (ExitRequest& e) {
        // An option error, a help request or a syntax error in the input: its message is out.
        // The process ends below, once the exception is released.
        active = nullptr;
        exit_status = e.status;
    } catch (OutOfMemoryException&) {
        active = nullptr;
        printf("%s", rule);
        printf("s UNKNOWN\n");
        exit_status = 0;
    } catch (std::bad_alloc&) {
        // Storage that comes from the C++ runtime rather than the solver's own containers.
        active = nullptr;
        printf("%s", rule);
        printf("s UNKNOWN\n");
        exit_status = 0;
    }
    wall.stop();
    program.end(exit_status);
    return exit_status;
}

}  // namespace Ostrel
