// The program with -threads=N, N >= 2: the designed run (limits, signals, reading, the answer
// line, the result file, the exit status) with a portfolio in place of the one solver. The
// statistics are the winning solver's; comment lines after them say which thread answered with
// which configuration and how many clauses were shared. The CPU limit counts the CPU time of
// the whole process (all threads), as the operating system does.
#include "parallel/PortfolioMain.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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
#include "parallel/Configurations.h"
#include "parallel/Portfolio.h"
#include "utils/InputSource.h"
#include "utils/System.h"

using namespace Ostrel;

void printStats(Solver& s);  // core/Main.cc

namespace {

// The formula as read: DIMACS literals, each clause ended by 0 (a reading target like a solver).
struct FormulaStore {
    int vars = 0;
    int clauses = 0;
    std::vector<int32_t> lits;
    int nVars() const { return vars; }
    Var newVar(bool, bool) { return vars++; }
    bool addClause_(vec<Lit>& ps)
    {
        for (int i = 0; i < ps.size(); i++) lits.push_back(sign(ps[i]) ? -(var(ps[i]) + 1) : var(ps[i]) + 1);
        lits.push_back(0);
        clauses++;
        return true;
    }
};

std::atomic<Portfolio*> running{nullptr};
Solver* reading = nullptr;  // an idle solver: the statistics of a run stopped while reading

void SIGINT_exit(int)
{
    printf("\n");
    printf("c *** INTERRUPTED ***\n");
    if (reading != nullptr && reading->verbosity > 0) {
        printStats(*reading);
        printf("\n");
        printf("c *** INTERRUPTED ***\n");
    }
    _exit(1);
}

void SIGINT_interrupt(int)
{
    Portfolio* p = running.load();
    if (p != nullptr) p->interrupt();
}

void SIGALRM_switch(int)
{
    Portfolio* p = running.load();
    if (p != nullptr) p->requestSwitch();
}

void proofWriteError(Proof& proof)
{
    printf("c ERROR! Could not write proof file: %s\n", proof.path());
    exit(1);
}

const char* const rule = "c ===============================================================================\n";

}  // namespace

int portfolioMain(int argc, char** argv, int threads, int verbosity, int cpu_lim, int mem_lim, bool competition,
                  const char* proof_path, bool proof_text, bool proof_lrat, bool check_proof)
{
    Solver idle;
    idle.verbosity = verbosity;
    double initial_time = cpuTime();
    reading = &idle;

    signal(SIGINT, SIGINT_exit);
    signal(SIGXCPU, SIGINT_exit);

    if ((rlim_t)cpu_lim != no_limit && !lowerSoftLimit(RLIMIT_CPU, (rlim_t)cpu_lim))
        printf("c WARNING! Could not set resource limit: CPU-time.\n");
    uint64_t mem_bytes = 0;
    if ((rlim_t)mem_lim != no_limit) {
        reserveStack();
        mem_bytes = (uint64_t)mem_lim * 1024 * 1024;
        if (!lowerSoftLimit(RLIMIT_AS, (rlim_t)mem_bytes)) printf("c WARNING! Could not set resource limit: Virtual memory.\n");
    }

    Proof* proof = openRunProof(proof_path, proof_lrat, !proof_text, check_proof, proofWriteError);

    if (argc == 1) printf("c Reading from standard input... Use '--help' for help.\n");

    errno = 0;
    InputSource in;
    bool opened = argc != 1 ? in.open(argv[1]) : (in.attach(0), true);
    if (!opened) {
        if (errno == ENOMEM) throw OutOfMemoryException();
        printf("c ERROR! Could not open file: %s\n", inputName(argc, argv));
        exit(1);
    }

    if (verbosity > 0) {
        printf("c ============================[ Problem Statistics ]=============================\n");
        printf("c |                                                                             |\n");
    }

    FormulaStore formula;
    try {
        parse_DIMACS(in, formula);
    } catch (StreamReadError&) {
        if (in.error() == InputSource::OutOfMemory) throw OutOfMemoryException();
        if (in.error() == InputSource::NotBuiltIn)
            printf("c ERROR! Could not read file: %s (%s support not built in)\n", inputName(argc, argv),
                   InputSource::formatName(in.format()));
        else
            printf("c ERROR! Could not read file: %s\n", inputName(argc, argv));
        exit(1);
    }
    in.close();

    Portfolio portfolio(formula.vars, formula.lits);
    portfolio.setThreads(threads, 0);
    portfolio.setProof(proof);
    portfolio.prepare = [verbosity](Solver& s, int local) {
        s.applyCommandLine();
        s.verbosity = local == 0 ? verbosity : 0;
        // One alarm for all (the program's own), announced by solver 0 only.
        s.switch_seconds = 0;
        s.report_switch = local == 0;
    };
    Solver& S = portfolio.first();

    FILE* res = (argc >= 3) ? fopen(argv[2], "wb") : nullptr;

    if (verbosity > 0) {
        printf("c |  Number of variables:  {%12d}                                         |\n", S.nVars());
        printf("c |  Number of clauses:    {%12d}                                         |\n", S.nClauses());
    }
    double parsed_time = cpuTime();
    if (verbosity > 0) {
        printf("c |  Parse time:           %12.2f s                                       |\n", parsed_time - initial_time);
        printf("c |                                                                             |\n");
        fflush(stdout);
    }

    running.store(&portfolio);
    reading = nullptr;
    signal(SIGINT, SIGINT_interrupt);
    signal(SIGXCPU, SIGINT_interrupt);

    if (!S.simplify()) {
        if (proof != nullptr) proof->close();
        bool checked = awaitProofCheck(proof, l_False);
        if (res != nullptr) {
            fprintf(res, "UNSAT\n");
            fclose(res);
        }
        if (verbosity > 0) {
            printf("%s", rule);
            printf("c Solved by unit propagation\n");
            printStats(S);
            printf("\n");
        }
        if (checked) printf("c proof checked\n");
        printf("%s", competition ? competitionAnswer(l_False) : "s {UNSATISFIABLE}\n");
        exit(20);
    }

    if (mem_bytes != 0) {
        int fit = portfolio.fitThreads(mem_bytes);
        if (fit < threads)
            printf("c Memory limit: %d of %d threads fit (about %.0f MB each); starting %d.\n", fit, threads,
                   (double)portfolio.bytesPerSolver() / (1024 * 1024), fit);
    }

    signal(SIGALRM, SIGALRM_switch);
    alarm(kVsidsSwitchSeconds);

    lbool ret = portfolio.solve();
    if (portfolio.outOfMemory()) {
        running.store(nullptr);
        throw OutOfMemoryException();
    }
    if (proof != nullptr) proof->close();
    bool checked = awaitProofCheck(proof, ret);

    Solver& W = portfolio.winner();
    if (verbosity > 0) {
        printStats(W);
        if (portfolio.winnerLocal() >= 0)
            printf("c portfolio: thread %d of %d answered (configuration %s)\n", portfolio.winnerLocal(), portfolio.started(),
                   configurationName(portfolio.winnerGlobal()));
        else
            printf("c portfolio: no thread of %d answered\n", portfolio.started());
        ClauseExchange::Volume v = portfolio.exchange().volume();
        printf("c portfolio: clauses exported %llu (%llu literals), imported %llu (duplicates %llu, dropped %llu)\n",
               (unsigned long long)v.exported, (unsigned long long)v.exported_literals, (unsigned long long)v.imported,
               (unsigned long long)v.duplicates, (unsigned long long)v.dropped);
        uint64_t all = 0;
        for (int i = 0; i < portfolio.started(); i++) all += portfolio.solver(i).conflicts;
        printf("c portfolio: conflicts in all threads %llu\n", (unsigned long long)all);
        if (ret == l_True && argc != 1 && isRegularFile(argv[1])) {
            InputSource check_in;
            if (check_in.open(argv[1])) {
                try {
                    check_solution_DIMACS(check_in, W);
                } catch (StreamReadError&) {
                    printf("c ERROR! Could not read file: %s\n", argv[1]);
                }
            }
        }
        printf("\n");
    }

    if (checked) printf("c proof checked\n");
    printAnswer(ret, W.model, competition, res);

    running.store(nullptr);
    deleteRunProof(proof);
    return ret == l_True ? 10 : ret == l_False ? 20 : 0;
}
