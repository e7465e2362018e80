// The program entry: options, resource limits, signal handling, reading the formula, solving,
// the statistics, the model check, the answer line and the result file.

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/CompetitionOutput.h"
#include "core/Dimacs.h"
#include "core/Proof.h"
#include "core/ProofCheckRun.h"
#include "core/ResultFile.h"
#include "core/ProgramSupport.h"
#include "core/Solver.h"
#include "core/StatsOutput.h"
#include "utils/InputSource.h"
#include "utils/Options.h"
#include "utils/ParseUtils.h"
#include "utils/System.h"

using namespace Ostrel;

//=================================================================================================

static Solver* solver = nullptr;

// The run with -threads above 1 (parallel/PortfolioMain.cc).
int portfolioMain(int argc, char** argv, int threads, int verbosity, int cpu_lim, int mem_lim, bool competition,
                  const char* proof_path, bool proof_text, bool proof_lrat, bool check_proof);

void printStats(Solver& s) { printSearchStats(searchCounts(s), cpuTime()); }

// While the formula is read there is no search to stop: report and leave at once.
static void SIGINT_exit(int signum)
{
    printf("\n");
    printf("c *** INTERRUPTED ***\n");
    if (solver != nullptr && solver->verbosity > 0) {
        printStats(*solver);
        printf("\n");
        printf("c *** INTERRUPTED ***\n");
    }
    _exit(1);
}

// While solving, only raise the flag; the search stops at its next check.
static void SIGINT_interrupt(int signum)
{
    if (solver != nullptr) solver->interrupt();
}

// The one-shot alarm of the solve: from then on the solver switches to VSIDS at its next check.
static void SIGALRM_switch(int signum)
{
    if (solver != nullptr) solver->requestSwitch();
}

//=================================================================================================

// Opens the input as in the first reading: the path, or descriptor 0 when there is none.
static bool openInput(InputSource& in, int argc, char** argv)
{
    if (argc != 1) return in.open(argv[1]);
    in.attach(0);
    return true;
}

// A source that failed for want of memory is an out-of-memory condition, not a bad input.
static void rethrowIfOutOfMemory(const InputSource& in)
{
    if (in.error() == InputSource::OutOfMemory) throw OutOfMemoryException();
}

static void reportReadError(const InputSource& in, const char* name)
{
    if (in.error() == InputSource::NotBuiltIn)
        printf("c ERROR! Could not read file: %s (%s support not built in)\n", name, InputSource::formatName(in.format()));
    else
        printf("c ERROR! Could not read file: %s\n", name);
}

// "--version" answers with one line and nothing else, unless a help request comes first.
static void versionRequest(int argc, char** argv)
{
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0 || strncmp(argv[i], "--help-verb", 11) == 0) return;
        if (strcmp(argv[i], "--version") == 0) {
            printf("brivane %s\n", BRIVANE_VERSION);
            exit(0);
        }
    }
}

// A proof that cannot be written completely must not look like a finished one.
static void proofWriteError(Proof& proof)
{
    printf("c ERROR! Could not write proof file: %s\n", proof.path());
    exit(1);
}

// Flushes and closes the proof (a failed write ends the run through proofWriteError).
static void closeProof(Proof* proof)
{
    if (proof != nullptr) proof->close();
}

static const char* const rule = "c ===============================================================================\n";

//=================================================================================================

int main(int argc, char** argv)
{
    int exit_status = 0;
    try {
        versionRequest(argc, argv);
        setUsageHelp("USAGE: %s [options] <input-file> <result-output-file>\n\n  where input may be either in plain or gzipped DIMACS.\n");
        printf("c This is Brivane.\n");

        IntOption verb("MAIN", "verb", "Verbosity level (0=silent, 1=some, 2=more).", 1, IntRange(0, 2));
        IntOption cpu_lim("MAIN", "cpu-lim", "Limit on CPU time allowed in seconds.\n", INT32_MAX, IntRange(0, INT32_MAX));
        IntOption mem_lim("MAIN", "mem-lim", "Limit on memory usage in megabytes.\n", INT32_MAX, IntRange(0, INT32_MAX));
        addExtensionCategory("OUTPUT");
        BoolOption competition("OUTPUT", "competition", "Answer with the lines of the competition format (s and v lines).", false);
        addExtensionCategory("PROOF");
        addExtensionCategory("EXTENSIONS");
        StringOption proof_path("PROOF", "proof", "Write a proof of unsatisfiability to this file (gzip-compressed when the name ends in \".gz\").");
        BoolOption proof_text("PROOF", "proof-text", "Write the proof in the text form instead of the binary form.", false);
        BoolOption proof_lrat("PROOF", "lrat", "Write an LRAT proof (clause ids and hints) instead of a DRAT proof.", false);
        BoolOption check_proof("PROOF", "check-proof", "Check the proof's LRAT steps while they are made, in a thread of their own: an unsatisfiable answer is printed once the empty clause is accepted.", false);
        addExtensionCategory("PARALLEL");
        IntOption threads("PARALLEL", "threads", "Solvers run in parallel threads (a portfolio sharing clauses).", 1, IntRange(1, 1024));

        {
            // An option error or a help request: the message is out; end with its status once
            // the exception is released.
            int status = -1;
            try {
                parseOptions(argc, argv, true);
            } catch (ExitRequest& e) {
                status = e.status;
            }
            if (status >= 0) exit(status);
        }

        if (threads > 1)
            return portfolioMain(argc, argv, threads, verb, cpu_lim, mem_lim, competition, proof_path, proof_text, proof_lrat, check_proof);

        Solver S;
        S.applyCommandLine();
        double initial_time = cpuTime();

        S.verbosity = verb;
        // The program switches heuristics by its own alarm and announces it at every verbosity.
        S.switch_seconds = 0;
        S.report_switch = true;
        solver = &S;

        signal(SIGINT, SIGINT_exit);
        signal(SIGXCPU, SIGINT_exit);

        if ((rlim_t)(int)cpu_lim != no_limit && !lowerSoftLimit(RLIMIT_CPU, (rlim_t)(int)cpu_lim))
            printf("c WARNING! Could not set resource limit: CPU-time.\n");

        if ((rlim_t)(int)mem_lim != no_limit) {
            reserveStack();
            rlim_t new_mem_lim = (rlim_t)(uint64_t)(int)mem_lim * 1024 * 1024;
            if (!lowerSoftLimit(RLIMIT_AS, new_mem_lim)) printf("c WARNING! Could not set resource limit: Virtual memory.\n");
        }

        Proof* proof = openRunProof(proof_path, proof_lrat, !proof_text, check_proof, proofWriteError);
        if (proof != nullptr) S.setProof(proof);

        if (argc == 1) printf("c Reading from standard input... Use '--help' for help.\n");

        errno = 0;
        InputSource in;
        if (!openInput(in, argc, argv)) {
            if (errno == ENOMEM) throw OutOfMemoryException();
            printf("c ERROR! Could not open file: %s\n", inputName(argc, argv));
            exit(1);
        }

        if (S.verbosity > 0) {
            printf("c ============================[ Problem Statistics ]=============================\n");
            printf("c |                                                                             |\n");
        }

        int syntax_status = -1;
        try {
            // Clauses are watched in one pass at the end of the reading.
            S.setBulkLoad(true);
            parse_DIMACS(in, S);
            S.setBulkLoad(false);
        } catch (StreamReadError&) {
            rethrowIfOutOfMemory(in);
            reportReadError(in, inputName(argc, argv));
            exit(1);
        } catch (ExitRequest& e) {
            syntax_status = e.status;  // the message is out
        }
        if (syntax_status >= 0) exit(syntax_status);
        in.close();

        FILE* res = (argc >= 3) ? fopen(argv[2], "wb") : nullptr;

        if (S.verbosity > 0) {
            printf("c |  Number of variables:  {%12d}                                         |\n", S.nVars());
            printf("c |  Number of clauses:    {%12d}                                         |\n", S.nClauses());
        }

        double parsed_time = cpuTime();
        if (S.verbosity > 0) {
            printf("c |  Parse time:           %12.2f s                                       |\n", parsed_time - initial_time);
            printf("c |                                                                             |\n");
            // The problem statistics reach a file or pipe now, not only when the run ends (a
            // run killed during a long search still shows them).
            fflush(stdout);
        }

        signal(SIGINT, SIGINT_interrupt);
        signal(SIGXCPU, SIGINT_interrupt);

        if (!S.simplify()) {
            closeProof(proof);
            bool checked = awaitProofCheck(proof, l_False);
            if (res != nullptr) {
                fprintf(res, "UNSAT\n");
                fclose(res);
            }
            if (S.verbosity > 0) {
                printf("%s", rule);
                printf("c Solved by unit propagation\n");
                printStats(S);
                printf("\n");
            }
            if (checked) printf("c proof checked\n");
            printf("%s", competition ? competitionAnswer(l_False) : "s {UNSATISFIABLE}\n");
            exit(20);
        }

        signal(SIGALRM, SIGALRM_switch);
        alarm(kVsidsSwitchSeconds);

        vec<Lit> dummy;
        lbool ret = S.solveLimited(dummy);
        closeProof(proof);
        bool checked = awaitProofCheck(proof, ret);

        if (S.verbosity > 0) {
            printStats(S);
            // Only a regular file can be read a second time: standard input, a pipe or a FIFO
            // has been consumed by the first reading (and reopening a FIFO would wait for a
            // writer that never comes).
            if (ret == l_True && argc != 1 && isRegularFile(argv[1])) {
                InputSource check_in;
                if (check_in.open(argv[1])) {
                    try {
                        check_solution_DIMACS(check_in, S);
                    } catch (StreamReadError&) {
                        printf("c ERROR! Could not read file: %s\n", argv[1]);
                    }
                }
            }
            printf("\n");
        }

        if (checked) printf("c proof checked\n");
        printAnswer(ret, S.model, competition, res);

        // The handlers must not reach the solver once it is being destroyed.
        solver = nullptr;
        deleteRunProof(proof);
        return (ret == l_True ? 10 : ret == l_False ? 20 : 0);
    } catch (ExitRequest& e) {
        // An option error, a help request or a syntax error in the input: its message is out.
        // The process ends below, once the exception is released.
        solver = nullptr;
        exit_status = e.status;
    } catch (OutOfMemoryException&) {
        solver = nullptr;
        printf("%s", rule);
        printf("s UNKNOWN\n");
        exit(0);
    } catch (std::bad_alloc&) {
        // Storage that comes from the C++ runtime rather than the solver's own containers.
        solver = nullptr;
        printf("%s", rule);
        printf("s UNKNOWN\n");
        exit(0);
    }
    exit(exit_status);
}
