// brivane-mpi: the program run as one job of P processes (mpirun -np P, srun). Rank 0 reads the
// input and broadcasts the clauses; every process runs its solvers; at a fixed interval the
// processes exchange their best learnt clauses and their states; the first answer ends the run
// everywhere, and rank 0 prints the transcript of the program with the winning solver's
// statistics, checks the model and writes the result file.

#include <mpi.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/CompetitionOutput.h"
#include "core/Dimacs.h"
#include "core/ResultFile.h"
#include "core/ProgramSupport.h"
#include "core/Solver.h"
#include "core/StatsOutput.h"
#include "parallel/CpuBinding.h"
#include "parallel/LocalSolvers.h"
#include "parallel/MpiExchange.h"
#include "parallel/MpiFormula.h"
#include "utils/InputSource.h"
#include "utils/Options.h"
#include "utils/ParseUtils.h"
#include "utils/System.h"

using namespace Ostrel;

//=================================================================================================

static LocalSolvers* local_solvers = nullptr;
// A stop that came before the solvers existed (a process still receiving the formula).
static volatile sig_atomic_t stop_early = 0;

// While rank 0 reads there is no search to stop: report and leave at once (mpirun then ends
// the other processes). SIGCONT too: Open MPI's mpirun, told to stop (SIGINT, SIGTERM), sends its
// processes SIGCONT at once and SIGTERM only a second later, and returns 1 whatever they do; a
// read that ended within that second would otherwise go on to print an answer under that
// failure status. (A job suspended and resumed during the read, Ctrl-Z and fg, ends so too.)
static void SIGINT_exit(int)
{
    static const char msg[] = "\nc *** INTERRUPTED ***\n";
    if (write(1, msg, sizeof(msg) - 1) < 0) {
    }
    _exit(1);
}

// While solving, only raise the flags; the solvers stop at their next check, and the process
// joins a round at once (its waiting loop tests the flag) to report the stop.
static void SIGINT_interrupt(int)
{
    stop_early = 1;
    if (local_solvers != nullptr) local_solvers->interrupt();
}

static void SIGALRM_switch(int)
{
    if (local_solvers != nullptr) local_solvers->requestSwitch();
}

//=================================================================================================

static const char* const rule = "c ===============================================================================\n";

static int my_rank = 0;
static volatile sig_atomic_t told_to_end = 0;
static void SIGTERM_note(int) { told_to_end = 1; }
// Everything is said and flushed: the launcher's SIGTERM ends the process at once.
static void SIGTERM_leave(int) { _exit(0); }

// Ends this process after the others have reached the same point, so that no process is
// stopped by the launcher while rank 0 still writes.
//
// An exit status other than 0 makes Open MPI's mpirun end the job as a failure: it signals
// every process it has not yet reaped (SIGCONT, then SIGTERM, then SIGKILL) and sleeps a second
// after each of the first two, a sleep that only the end of one of its processes cuts short. A job whose
// processes all exit on their own would thus take two more seconds to end after an answer.
// Instead rank 0 ends the job with MPI_Abort and the status: mpirun returns that status, and the
// other processes, still there, end at its SIGTERM, which cuts its sleeps short.
//
// With status 0 every process finalises MPI, which needs the launcher. mpirun told to stop
// (SIGINT, SIGTERM) no longer answers: its thread sits in the sleeps between its signals to
// the processes, and it reads their output only after them, once their terminals hang up, and
// then not always before it exits. So its SIGTERM ends the process at once: the output of rank
// 0, complete by then, is waiting for it, and the second sleep is cut short.
[[noreturn]] static void leave(int status)
{
    fflush(stdout);
    fflush(stderr);
    // Everything is said: a signal now only marks the launcher's call to end.
    signal(SIGINT, SIG_IGN);
    signal(SIGTERM, status == 0 ? SIGTERM_leave : my_rank == 0 ? SIG_IGN : SIGTERM_note);
    signal(SIGXCPU, SIG_IGN);
    signal(SIGCONT, SIG_DFL);
    MPI_Request request;
    MPI_Ibarrier(MPI_COMM_WORLD, &request);
    waitQuietly(request);
    if (status == 0) {
        MPI_Finalize();
        exit(0);
    }
    if (my_rank == 0) MPI_Abort(MPI_COMM_WORLD, status);
    // Ends 20 ms after the launcher's SIGTERM (so that it is already asleep then), or by
    // itself should none come.
    for (int waited = 0; !told_to_end && waited < 30000; waited += 2) usleep(2000);
    usleep(20000);
    _exit(0);
}

// The model check of the program on rank 0: a regular file is read a second time; standard
// input or a pipe is checked against the clauses kept from the first reading.
struct ModelHolder {
    vec<lbool> model;
};

static void checkModel(int argc, char** argv, const FlatFormula& f, ModelHolder& m)
{
    if (argc != 1 && isRegularFile(argv[1])) {
        InputSource check_in;
        if (check_in.open(argv[1])) {
            try {
                check_solution_DIMACS(check_in, m);
            } catch (StreamReadError&) {
                printf("c ERROR! Could not read file: %s\n", argv[1]);
            }
        }
        return;
    }
    uint64_t bad = f.firstFalsified(m.model);
    if (bad != 0) printf("c clause %llu is not satisfied\n", (unsigned long long)bad);
}

//=================================================================================================
// The answer of the winning process, packed for rank 0: the same bytes whether it comes from
// another process or from rank 0 itself.

struct AnswerRecord {
    int64_t state, thread, global_index, model_size;
    SearchCounts counts;
    double cpu_time;
    char configuration[64];
};

static void packAnswer(ProcessState state, LocalSolvers& local, int first_global, std::vector<char>& out)
{
    AnswerRecord a;
    memset(&a, 0, sizeof(a));
    a.state = state;
    a.thread = local.winnerThread();
    a.global_index = first_global + local.winnerThread();
    a.counts = local.winnerCounts();
    a.cpu_time = cpuTime();
    snprintf(a.configuration, sizeof(a.configuration), "%s", local.configurationName(local.winnerThread()));
    const vec<lbool>& model = local.winnerModel();
    a.model_size = state == AnsweredSat ? model.size() : 0;
    out.resize(sizeof(a) + (size_t)a.model_size);
    memcpy(out.data(), &a, sizeof(a));
    for (int i = 0; i < a.model_size; i++) out[sizeof(a) + (size_t)i] = (char)toInt(model[i]);
}

static void unpackAnswer(const std::vector<char>& in, AnswerRecord& a, vec<lbool>& model)
{
    memcpy(&a, in.data(), sizeof(a));
    a.configuration[sizeof(a.configuration) - 1] = 0;
    model.clear();
    model.growTo((int)a.model_size);
    for (int i = 0; i < a.model_size; i++) model[i] = toLbool((int)in[sizeof(a) + (size_t)i]);
}

// Collective: rank 0 ends up with the record of 'from' (every process calls it alike).
static void answerToRankZero(int rank, int from, ProcessState state, LocalSolvers& local, int first_global,
                             AnswerRecord& a, vec<lbool>& model)
{
    std::vector<char> bytes;
    if (rank == from) packAnswer(state, local, first_global, bytes);
    if (from != 0) {
        if (rank == from) {
            int64_t n = (int64_t)bytes.size();
            MPI_Send(&n, 1, MPI_INT64_T, 0, 1, MPI_COMM_WORLD);
            MPI_Send(bytes.data(), (int)n, MPI_BYTE, 0, 2, MPI_COMM_WORLD);
        } else if (rank == 0) {
            int64_t n = 0;
            MPI_Recv(&n, 1, MPI_INT64_T, from, 1, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
            bytes.resize((size_t)n);
            MPI_Recv(bytes.data(), (int)n, MPI_BYTE, from, 2, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        }
    }
    if (rank == 0) unpackAnswer(bytes, a, model);
}

// Rank 0's lines on the CPU binding of all processes (four integers each: the CPUs held at
// start and now, whether the set was widened, and from where).
static void reportBinding(const std::vector<int>& all, int processes, int threads, int verb)
{
    int widened = 0, fewest_before = INT_MAX, fewest_after = INT_MAX, source = 0, short_of = 0, fewest_short = INT_MAX;
    for (int r = 0; r < processes; r++) {
        int before = all[4 * r], after = all[4 * r + 1];
        if (all[4 * r + 2]) {
            widened++;
            fewest_before = std::min(fewest_before, before);
            fewest_after = std::min(fewest_after, after);
            if (source == 0) source = all[4 * r + 3];
        }
        if (before > 0 && after < threads) short_of++, fewest_short = std::min(fewest_short, after);
    }
    if (widened > 0 && verb > 0)
        printf("c CPU binding: %d of %d processes were bound to fewer CPUs than their %d threads (%d at the fewest); "
               "widened to %s CPUs (%d at the fewest)\n",
               widened, processes, threads, fewest_before, cpuSourceName(source), fewest_after);
    if (short_of > 0)
        printf("c WARNING! CPU binding: %d of %d processes hold fewer CPUs than their %d threads: the threads of each "
               "share %d CPU%s (start mpirun with --bind-to none, or --map-by slot:PE=%d)\n",
               short_of, processes, threads, fewest_short, fewest_short == 1 ? "" : "s", threads);
}

//=================================================================================================

static IntOption opt_threads("PARALLEL", "threads", "Solvers run in parallel threads in each process (a portfolio sharing clauses).", 1,
                             IntRange(1, 1024));
static DoubleOption opt_share_interval("MPI", "share-interval", "Seconds between two rounds of clause sharing between the processes.", 0.2,
                                       DoubleRange(0.001, true, 60, true));
static IntOption opt_share_lits("MPI", "share-lits", "Integers each process sends at most per round (its clauses' literals, an LBD and a 0 each).",
                                4096, IntRange(0, 1 << 24));

int main(int argc, char** argv)
{
    // The job ends with MPI_Abort (see leave): Open MPI's processes would announce it with a help
    // message sent to mpirun as they exit, which at times arrives cut (mpirun then reports an
    // unpacking error instead). Their help messages are off unless the caller sets the variable.
    setenv("OMPI_MCA_orte_execute_quiet", "1", 0);
    // A job on one machine (Open MPI's launcher tells each process the job's size and how many
    // of its processes share its node) needs none of the cluster interconnects whose probing
    // (the matching transport layer and its libraries) takes 0.2 s of every start: it is left
    // out unless the caller chose the transport layers.
    const char* job_size = getenv("OMPI_COMM_WORLD_SIZE");
    const char* node_size = getenv("OMPI_COMM_WORLD_LOCAL_SIZE");
    if (job_size != nullptr && node_size != nullptr && strcmp(job_size, node_size) == 0 && getenv("OMPI_MCA_pml") == nullptr &&
        getenv("OMPI_MCA_mtl") == nullptr)
        setenv("OMPI_MCA_pml", "^cm", 0);
    int provided = 0;
    MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
    int rank = 0, processes = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &processes);
    my_rank = rank;

    // Only rank 0 speaks; the others would repeat every line.
    int saved_stderr = -1;
    if (rank != 0) {
        if (freopen("/dev/null", "w", stdout) == nullptr) {
        }
        saved_stderr = dup(2);
        int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd >= 0) dup2(null_fd, 2), close(null_fd);
    }

    try {
        for (int i = 1; i < argc; i++) {
            if (strcmp(argv[i], "--help") == 0 || strncmp(argv[i], "--help-verb", 11) == 0) break;
            if (strcmp(argv[i], "--version") == 0) {
                printf("brivane-mpi %s\n", BRIVANE_VERSION);
                leave(0);
            }
        }
        setUsageHelp("USAGE: mpirun -np <processes> %s [options] <input-file> <result-output-file>\n\n  where input may be either in plain or gzipped DIMACS.\n");
        printf("c This is Brivane.\n");

        IntOption verb("MAIN", "verb", "Verbosity level (0=silent, 1=some, 2=more).", 1, IntRange(0, 2));
        IntOption cpu_lim("MAIN", "cpu-lim", "Limit on CPU time allowed in seconds.\n", INT32_MAX, IntRange(0, INT32_MAX));
        IntOption mem_lim("MAIN", "mem-lim", "Limit on memory usage in megabytes.\n", INT32_MAX, IntRange(0, INT32_MAX));
        addExtensionCategory("OUTPUT");
        BoolOption competition("OUTPUT", "competition", "Answer with the lines of the competition format (s and v lines).", false);
        addExtensionCategory("PROOF");
        StringOption proof_path("PROOF", "proof", "Not available here: proofs are written by the program without MPI.");
        BoolOption proof_text("PROOF", "proof-text", "Not available here (see -proof).", false);
        BoolOption proof_lrat("PROOF", "lrat", "Not available here (see -proof).", false);
        BoolOption check_proof("PROOF", "check-proof", "Not available here (see -proof).", false);
        addExtensionCategory("EXTENSIONS");
        addExtensionCategory("PARALLEL");
        addExtensionCategory("MPI");

        parseOptions(argc, argv, true);
        if (saved_stderr >= 0) dup2(saved_stderr, 2), close(saved_stderr);

        if (proof_path != nullptr) {
            printf("c ERROR! brivane-mpi writes no proof (-proof): proofs across processes are not supported; run brivane for one.\n");
            leave(1);
        }
        if (check_proof) {
            printf("c ERROR! brivane-mpi checks no proof (-check-proof): proofs across processes are not supported; run brivane for one.\n");
            leave(1);
        }

        const int threads = opt_threads;
        const int first_global = rank * threads;

        // Before any solver thread starts (they inherit the mask).
        CpuBinding binding = widenCpuBinding(threads);
        int binding_ints[4] = {binding.before, binding.after, binding.widened ? 1 : 0, binding.source};
        std::vector<int> bindings(4 * (size_t)processes);
        MPI_Gather(binding_ints, 4, MPI_INT, bindings.data(), 4, MPI_INT, 0, MPI_COMM_WORLD);
        double initial_time = cpuTime();

        if ((rlim_t)(int)cpu_lim != no_limit && !lowerSoftLimit(RLIMIT_CPU, (rlim_t)(int)cpu_lim))
            printf("c WARNING! Could not set resource limit: CPU-time.\n");
        uint64_t mem_bytes = 0;
        if ((rlim_t)(int)mem_lim != no_limit) {
            mem_bytes = (uint64_t)(int)mem_lim * 1024 * 1024;
            if (!lowerSoftLimit(RLIMIT_AS, (rlim_t)mem_bytes)) printf("c WARNING! Could not set resource limit: Virtual memory.\n");
        }

        //---------------------------------------------------------------------------------------
        // Rank 0 reads; everyone learns the outcome and, when it is good, the clauses.

        FlatFormula formula;
        int read_status = formulaFollows;
        if (rank != 0) {
            signal(SIGINT, SIGINT_interrupt);
            signal(SIGTERM, SIGINT_interrupt);
            signal(SIGXCPU, SIGINT_interrupt);
        }
        if (rank == 0) {
            signal(SIGINT, SIGINT_exit);
            signal(SIGTERM, SIGINT_exit);
            signal(SIGXCPU, SIGINT_exit);
            signal(SIGCONT, SIGINT_exit);
            if (argc == 1) printf("c Reading from standard input... Use '--help' for help.\n");
            fflush(stdout);  // the interrupt handler writes past the buffer
            try {
                errno = 0;
                InputSource in;
                bool opened = true;
                if (argc != 1)
                    opened = in.open(argv[1]);
                else
                    in.attach(0);
                if (!opened) {
                    if (errno == ENOMEM) throw OutOfMemoryException();
                    printf("c ERROR! Could not open file: %s\n", inputName(argc, argv));
                    read_status = 1;
                } else {
                    if (verb > 0) {
                        printf("c ============================[ Problem Statistics ]=============================\n");
                        printf("c |                                                                             |\n");
                    }
                    try {
                        parse_DIMACS(in, formula);
                    } catch (StreamReadError&) {
                        if (in.error() == InputSource::OutOfMemory) throw OutOfMemoryException();
                        if (in.error() == InputSource::NotBuiltIn)
                            printf("c ERROR! Could not read file: %s (%s support not built in)\n", inputName(argc, argv),
                                   InputSource::formatName(in.format()));
                        else
                            printf("c ERROR! Could not read file: %s\n", inputName(argc, argv));
                        read_status = 1;
                    }
                    in.close();
                }
            } catch (ExitRequest& e) {
                read_status = e.status;  // a syntax error, reported by the reader
            } catch (OutOfMemoryException&) {
                printf("%s", rule);
                printf("s UNKNOWN\n");
                read_status = 0;
            } catch (std::bad_alloc&) {
                printf("%s", rule);
                printf("s UNKNOWN\n");
                read_status = 0;
            }
            if (read_status != formulaFollows) formula = FlatFormula();
            fflush(stdout);
        }
        broadcastFormula(formula, read_status, rank);
        if (read_status != formulaFollows) leave(read_status);

        // The solvers load the clauses in their own threads: the formula stays until the end.
        LocalSolvers local(threads, first_global, rank == 0 ? (int)verb : 0);
        local.load(formula);

        FILE* res = (rank == 0 && argc >= 3) ? fopen(argv[2], "wb") : nullptr;
        Solver& S = local.first();

        // From here a signal stops the search (before the lines below are out, so that one
        // that comes once they are seen finds the search's handlers).
        local_solvers = &local;
        signal(SIGINT, SIGINT_interrupt);
        signal(SIGTERM, SIGINT_interrupt);
        signal(SIGXCPU, SIGINT_interrupt);
        signal(SIGCONT, SIG_DFL);  // a resumed search goes on
        if (stop_early) local.interrupt();
        if (rank == 0 && verb > 0) {
            printf("c |  Number of variables:  {%12d}                                         |\n", S.nVars());
            printf("c |  Number of clauses:    {%12d}                                         |\n", S.nClauses());
            printf("c |  Parse time:           %12.2f s                                       |\n", cpuTime() - initial_time);
            printf("c |                                                                             |\n");
        }
        if (rank == 0) reportBinding(bindings, processes, threads, verb);
        fflush(stdout);

        // Every process holds the same clauses and simplifies alike: all know this answer.
        if (!local.simplify()) {
            if (res != nullptr) {
                fprintf(res, "UNSAT\n");
                fclose(res);
            }
            if (rank == 0 && verb > 0) {
                printf("%s", rule);
                printf("c Solved by unit propagation\n");
                printSearchStats(searchCounts(S), cpuTime());
                printf("\n");
            }
            printf("%s", competition ? competitionAnswer(l_False) : "s {UNSATISFIABLE}\n");
            local_solvers = nullptr;
            leave(20);
        }

        if (mem_bytes != 0) {
            int fit = local.fitThreads(mem_bytes);
            if (fit < threads && rank == 0)
                printf("c Memory limit: %d of %d threads fit in process 0 (about %.0f MB each); starting %d.\n", fit, threads,
                       (double)local.bytesPerSolver() / (1024 * 1024), fit);
        }

        signal(SIGALRM, SIGALRM_switch);
        alarm(kVsidsSwitchSeconds);

        //---------------------------------------------------------------------------------------
        // The search in a thread of its own; this thread runs the rounds.

        local.openExchange(processes * threads);
        std::mutex lock;
        std::condition_variable wake;
        bool done = false;
        ProcessState finished = Stopped;
        // For the tests only: with BRIVANE_MPI_TEST_IDLE_RANK0 set, rank 0's solvers do not
        // search (rank 0 still takes part in every round), so that the answer and the model
        // must come from another process.
        const bool idle = rank == 0 && processes > 1 && getenv("BRIVANE_MPI_TEST_IDLE_RANK0") != nullptr;
        std::thread worker;
        if (!idle) worker = std::thread([&]() {
            ProcessState st = Stopped;
            try {
                lbool r = local.solve();
                st = r == l_True ? AnsweredSat : r == l_False ? AnsweredUnsat : local.outOfMemory() ? OutOfMemory : Stopped;
            } catch (OutOfMemoryException&) {
                st = OutOfMemory;
            } catch (std::bad_alloc&) {
                st = OutOfMemory;
            }
            std::lock_guard<std::mutex> hold(lock);
            finished = st;
            done = true;
            wake.notify_all();
        });

        MpiExchange exchange(rank, processes, (size_t)(int)opt_share_lits);
        const auto interval = std::chrono::duration<double>((double)opt_share_interval);
        const auto search_start = std::chrono::steady_clock::now();
        MpiExchange::Outcome outcome;
        for (;;) {
            ProcessState mine;
            {
                // Until the interval is over, this process's search ends, it is told to stop,
                // or another process says it has an answer (tested every 2 ms). A stop goes to
                // the round at once, without waiting for the solver threads: when mpirun is
                // told to stop it ends the job, SIGTERM to every process and SIGKILL a second
                // later, so rank 0 must print within that second however busy the machine is.
                const auto until = std::chrono::steady_clock::now() +
                                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(interval);
                std::unique_lock<std::mutex> hold(lock);
                for (;;) {
                    const auto now = std::chrono::steady_clock::now();
                    if (done || stop_early || now >= until) break;
                    const std::chrono::steady_clock::duration step =
                        std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(2), until - now);
                    if (wake.wait_for(hold, step, [&] { return done; })) break;
                    hold.unlock();
                    const bool called = exchange.woken();
                    hold.lock();
                    if (called) break;
                }
                mine = done ? finished : stop_early ? Stopped : Searching;
            }
            if (mine == AnsweredSat || mine == AnsweredUnsat) exchange.wakeOthers();
            outcome = exchange.round(mine, local);
            if (outcome.over) break;
        }
        exchange.stopListening();
        local.interrupt();
        if (worker.joinable()) worker.join();
        alarm(0);
        local_solvers = nullptr;
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - search_start).count();

        // The sharing volume of all processes, for rank 0's report: the last round brought it.
        const uint64_t* totals = exchange.totals;

        // Without an answer rank 0 reports the statistics of its own first solver.
        bool answered = outcome.state == AnsweredSat || outcome.state == AnsweredUnsat;
        AnswerRecord win;
        ModelHolder model;
        answerToRankZero(rank, answered ? outcome.winner : 0, answered ? outcome.state : Stopped, local, first_global, win,
                         model.model);

        int status = outcome.state == AnsweredSat ? 10 : outcome.state == AnsweredUnsat ? 20 : 0;
        if (rank == 0) {
            lbool ret = outcome.state == AnsweredSat ? l_True : outcome.state == AnsweredUnsat ? l_False : l_Undef;
            if (outcome.state == OutOfMemory) {
                printf("%s", rule);
                printf("s UNKNOWN\n");
                leave(0);
            }
            if (verb > 0) {
                printSearchStats(win.counts, win.cpu_time);
                if (answered)
                    printf("c answered by process %d of %d, thread %d of %d, configuration %s (solver %lld of %d)\n",
                           outcome.winner, processes, (int)win.thread, threads, win.configuration,
                           (long long)win.global_index, processes * threads);
                printf("c sharing: %llu rounds, %llu clauses sent, %llu imported, %llu duplicates dropped, %.0f bytes/s per process\n",
                       (unsigned long long)exchange.rounds, (unsigned long long)totals[1], (unsigned long long)totals[2],
                       (unsigned long long)totals[3], wall > 0 ? (double)totals[0] / processes / wall : 0.0);
                if (ret == l_True) checkModel(argc, argv, formula, model);
                printf("\n");
            }
            printAnswer(ret, model.model, competition, res);
        }
        leave(status);
    } catch (ExitRequest& e) {
        // An option error or a help request, alike on every process: its message is out.
        local_solvers = nullptr;
        if (saved_stderr >= 0) dup2(saved_stderr, 2), close(saved_stderr);
        leave(e.status);
    }
}
