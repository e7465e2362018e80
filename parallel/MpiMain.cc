// brivane-mpi: the program run as one job of P processes (mpirun -np P, srun). Rank 0 reads the
// input and broadcasts the clauses; every process runs its solvers; at a fixed interval the
// processes exchange their best learnt clauses and their states; the first answer ends the run
// everywhere, and rank 0 prints the transcript of the program with the winning solver's
// statistics, checks the model and writes the result file.

#include <mpi.h>

#include <algorithm>
#include <atomic>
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
#include <malloc.h>
#include <unistd.h>

#include "core/Dimacs.h"
#include "core/ProgramDriver.h"
#include "core/Solver.h"
#include "core/StatsOutput.h"
#include "parallel/CpuBinding.h"
#include "parallel/LocalSolvers.h"
#include "parallel/MpiExchange.h"
#include "parallel/MpiFormula.h"
#include "parallel/MpiProof.h"
#include "utils/InputSource.h"
#include "utils/Options.h"
#include "utils/System.h"

using namespace Ostrel;

//=================================================================================================

static LocalSolvers* local_solvers = nullptr;
// A stop that came before the solvers existed (a process still receiving the formula).
static volatile sig_atomic_t stop_early = 0;

//=================================================================================================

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

//=================================================================================================
// How the processes solve: rank 0 reads, every process loads the clauses into its solvers, and
// the search runs in a thread of its own while this thread runs the rounds with the others.

namespace {

class MpiSolve : public SolveHook {
public:
    MpiSolve(const ProgramOptions& o, int rank, int processes, std::vector<int> bindings)
        : rank_(rank), processes_(processes), threads_(opt_threads), first_global_(rank * threads_), verbosity_(o.verbosity),
          bindings_(std::move(bindings)), options_(o)
    {
    }

    bool speaks() const override { return rank_ == 0; }
    bool stopsOnSIGTERM() const override { return true; }
    bool readEndsOnSIGCONT() const override { return true; }
    bool writesStopDirectly() const override { return true; }

    void setProof(Proof*) override {}
    void read(InputSource& in) override { parse_DIMACS(in, formula_); }
    int shareReadOutcome(int status) override
    {
        if (status != formulaFollows) formula_ = FlatFormula();
        broadcastFormula(formula_, status, rank_);
        return status;
    }

    Solver& first() override
    {
        if (!local_) {
            // The solvers load the clauses in their own threads: the formula stays until the end.
            local_.reset(new LocalSolvers(threads_, first_global_, rank_ == 0 ? verbosity_ : 0));
            if (proofs()) {
                uint64_t inputs = (uint64_t)std::count(formula_.lits.begin(), formula_.lits.end(), 0);
                if (!proof_.open(options_.proof_path, options_.proof_lrat, !options_.proof_text, inputs, rank_, processes_,
                                 options_.check_proof))
                    leave(1);
                local_->setProof(proof_.writer());
            }
            local_->load(formula_);
            local_solvers = local_.get();
        }
        return local_->first();
    }
    void reportSetup() override { reportBinding(bindings_, processes_, threads_, verbosity_); }

    // Every process holds the same clauses and simplifies alike: all know this answer.
    bool simplify() override
    {
        if (stop_early) local_->interrupt();
        if (local_->simplify()) return true;
        if (options_.check_proof) checkProof(true, 0);
        if (proofs() && !proof_.finishAlone(true, verbosity_)) leave(1);
        return false;
    }

    void fitMemory(uint64_t limit) override
    {
        int fit = local_->fitThreads(limit);
        if (fit < threads_ && rank_ == 0)
            printf("c Memory limit: %d of %d threads fit in process 0 (about %.0f MB each); starting %d.\n", fit, threads_,
                   (double)local_->bytesPerSolver() / (1024 * 1024), fit);
    }

    lbool solve() override;

    void interrupt() override
    {
        stop_early = 1;
        LocalSolvers* l = local_solvers;
        if (l != nullptr) l->interrupt();
    }
    void requestSwitch() override
    {
        LocalSolvers* l = local_solvers;
        if (l != nullptr) l->requestSwitch();
    }

    void printStatistics(lbool ret) override
    {
        printSearchStats(win_.counts, win_.cpu_time);
        if (ret != l_Undef)
            printf("c answered by process %d of %d, thread %d of %d, configuration %s (solver %lld of %d)\n", winner_, processes_,
                   (int)win_.thread, threads_, win_.configuration, (long long)win_.global_index, processes_ * threads_);
        printf("c sharing: %llu rounds, %llu clauses sent, %llu imported, %llu duplicates dropped, %.0f bytes/s per process\n",
               (unsigned long long)rounds_, (unsigned long long)totals_[1], (unsigned long long)totals_[2],
               (unsigned long long)totals_[3], wall_ > 0 ? (double)totals_[0] / processes_ / wall_ : 0.0);
    }
    bool proofChecked() const override { return checked_; }
    const vec<lbool>& model() override { return model_; }
    // Standard input or a pipe is checked against the clauses kept from the first reading.
    void checkModelWithoutFile(const vec<lbool>& model) override
    {
        uint64_t bad = formula_.firstFalsified(model);
        if (bad != 0) printf("c clause %llu is not satisfied\n", (unsigned long long)bad);
    }

private:
    bool proofs() const { return options_.proof_path != nullptr || options_.check_proof; }
    // Collective: every process's checker's verdict (MpiProof::check); a refused step ends the
    // job with status 1 and no answer.
    void checkProof(bool unsat, int winner)
    {
        if (!proof_.check(unsat, winner)) leave(1);
        checked_ = unsat;
    }

    const int rank_, processes_, threads_, first_global_, verbosity_;
    const std::vector<int> bindings_;
    const ProgramOptions options_;
    FlatFormula formula_;
    MpiProof proof_;
    std::unique_ptr<LocalSolvers> local_;
    // The answer on rank 0, and the sharing volume of all processes.
    AnswerRecord win_;
    vec<lbool> model_;
    int winner_ = 0;
    bool checked_ = false;
    uint64_t rounds_ = 0;
    uint64_t totals_[4] = {0, 0, 0, 0};
    double wall_ = 0;
};

lbool MpiSolve::solve()
{
    LocalSolvers& local = *local_;
    const int rank = rank_, processes = processes_, threads = threads_;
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
    if (options_.check_proof)
        exchange.before_import = [this](int from, const int32_t* records, size_t n) { proof_.imported(from, records, n); };
    const auto interval = std::chrono::duration<double>((double)opt_share_interval);
    const auto search_start = std::chrono::steady_clock::now();
    MpiExchange::Outcome outcome;
    for (;;) {
        ProcessState mine;
        {
            // Until the interval is over, this process's search ends, it is told to stop, or
            // another process says it has an answer (tested every 2 ms). A stop goes to the
            // round at once, without waiting for the solver threads: when mpirun is told to
            // stop it ends the job, SIGTERM to every process and SIGKILL a second later, so
            // rank 0 must print within that second however busy the machine is.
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
    wall_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - search_start).count();
    rounds_ = exchange.rounds;

    // The sharing volume of all processes, for rank 0's report: the last round brought it.
    for (int i = 0; i < 4; i++) totals_[i] = exchange.totals[i];

    // Without an answer rank 0 reports the statistics of its own first solver.
    bool answered = outcome.state == AnsweredSat || outcome.state == AnsweredUnsat;
    winner_ = answered ? outcome.winner : 0;
    answerToRankZero(rank, winner_, answered ? outcome.state : Stopped, local, first_global_, win_, model_);
    if (options_.check_proof) checkProof(outcome.state == AnsweredUnsat, outcome.winner);
    if (proofs() && !proof_.finish(outcome.state == AnsweredUnsat, outcome.winner, verbosity_)) leave(1);

    if (outcome.state == OutOfMemory) throw OutOfMemoryException();
    return outcome.state == AnsweredSat ? l_True : outcome.state == AnsweredUnsat ? l_False : l_Undef;
}

class MpiProgram : public Program {
public:
    MpiProgram(int rank, int processes, int saved_stderr) : rank_(rank), processes_(processes), saved_stderr_(saved_stderr) {}
    const char* name() const override { return "brivane-mpi"; }
    const char* usage() const override
    {
        return "USAGE: mpirun -np <processes> %s [options] <input-file> <result-output-file>\n\n  where input may be either in "
               "plain or gzipped DIMACS.\n";
    }
    // The proof is written by the processes' own writers (MpiProof.h), not by the driver's.
    bool writesProofs() const override { return false; }
    bool offersProofs() const override { return true; }
    bool checksProofs() const override { return true; }
    void addOptions() override
    {
        addExtensionCategory("PARALLEL");
        addExtensionCategory("MPI");
    }
    // Only rank 0 speaks; the others kept their errors of the options to themselves.
    void optionsParsed() override
    {
        if (saved_stderr_ >= 0) dup2(saved_stderr_, 2), close(saved_stderr_);
        saved_stderr_ = -1;
    }
    std::unique_ptr<SolveHook> solver(const ProgramOptions& o) override
    {
        // Before any solver thread starts (they inherit the mask).
        CpuBinding binding = widenCpuBinding(opt_threads);
        int binding_ints[4] = {binding.before, binding.after, binding.widened ? 1 : 0, binding.source};
        std::vector<int> bindings(4 * (size_t)processes_);
        MPI_Gather(binding_ints, 4, MPI_INT, bindings.data(), 4, MPI_INT, 0, MPI_COMM_WORLD);
        return std::unique_ptr<SolveHook>(new MpiSolve(o, rank_, processes_, std::move(bindings)));
    }
    [[noreturn]] void end(int status) override { leave(status); }
    // The other processes wait for the clauses: the job ends with rank 0's status.
    [[noreturn]] void endWhileReading(int status) override
    {
        fflush(stdout);
        // Everything is said: the launcher's SIGCONT as it ends the job is no stop to report.
        signal(SIGCONT, SIG_DFL);
        signal(SIGINT, SIG_IGN);
        MPI_Abort(MPI_COMM_WORLD, status);
        _exit(status);
    }

private:
    const int rank_, processes_;
    int saved_stderr_;
};

}  // namespace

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
    // Under a memory limit (an address-space limit) the threads of the MPI library allocate from
    // the one arena of the C library as the solvers do (Portfolio::fitThreads): an arena of
    // their own reserves 64 MB of address space each, before any solver starts.
    for (int i = 1; i < argc; i++)
        if (strncmp(argv[i], "-mem-lim=", 9) == 0) mallopt(M_ARENA_MAX, 1);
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

    MpiProgram program(rank, processes, saved_stderr);
    return runProgram(argc, argv, program);
}
