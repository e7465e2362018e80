// The rounds between the processes of an MPI run. At every round each process contributes its
// state (still searching, stopped, or answered) and a bounded buffer of its best new clauses;
// the buffers are combined with two all-gathers, every process imports the clauses of the
// others it has not seen before (records of the portfolio's outer exchange: the LBD, the DIMACS
// literals, 0), and the states decide, the same way everywhere, whether the
// run is over and which process answered.
#ifndef Brivane_MpiExchange_h
#define Brivane_MpiExchange_h

#include <mpi.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace Ostrel {

// Completes a non-blocking MPI operation by testing it between short sleeps: a process that
// waits for the others (in a round, at the end, while rank 0 reads) uses almost no CPU, where
// the library's blocking calls poll without pause.
void waitQuietly(MPI_Request& request);

class LocalSolvers;

// A process's state in a round; an answer carries the program's exit status.
enum ProcessState : int64_t { Searching = 0, Stopped = 1, OutOfMemory = 2, AnsweredSat = 10, AnsweredUnsat = 20 };

// Hashes of the clauses a process has taken in or sent, to drop duplicates. Open addressing
// over a fixed table, emptied when half full: a clause seen long ago may come in again.
class ClauseHashSet {
public:
    explicit ClauseHashSet(size_t log_capacity = 20);
    // True when the hash was not in the set (it is now).
    bool insert(uint64_t h);
    static uint64_t hashOf(const int32_t* lits, size_t n, std::vector<int32_t>& scratch);

private:
    std::vector<uint64_t> table;
    size_t used;
};

class MpiExchange {
public:
    MpiExchange(int rank, int processes, size_t max_literals);

    struct Outcome {
        bool over;
        ProcessState state;  // the answer, or why the run stopped
        int winner;          // the rank that answered (-1: none)
    };
    // Collective: every process calls it the same number of times.
    Outcome round(ProcessState mine, LocalSolvers& local);

    // A process that has an answer tells the others to join the next round now rather than at
    // their interval: it calls wakeOthers() before that round (which ends the run); the others test woken() while
    // they wait. The constructor listens; stopListening() ends that before MPI is finalised.
    void wakeOthers();
    bool woken();
    void stopListening();

    // Called in a round with the fresh records of each other process (rank, records with their
    // ids), before the local solvers are given them.
    std::function<void(int, const int32_t*, size_t)> before_import;

    uint64_t rounds = 0;
    uint64_t bytes_sent = 0, bytes_received = 0;
    uint64_t clauses_sent = 0, clauses_imported = 0, duplicates = 0;
    // The sums over all processes of bytes_sent, clauses_sent, clauses_imported and
    // duplicates, as each process stood at the last round: every round carries them, so that
    // the round that ends the run gives rank 0 the run's totals without a further collective.
    uint64_t totals[4] = {0, 0, 0, 0};

private:
    int rank, processes;
    size_t max_literals;
    std::vector<int32_t> out, all, incoming, scratch;
    std::vector<int64_t> heads;
    std::vector<int> counts, offsets;
    ClauseHashSet seen;
    MPI_Request wake_request = MPI_REQUEST_NULL;
    int wake_buffer = 0, wake_message = 1;
};

}  // namespace Ostrel

#endif
