#include "parallel/MpiExchange.h"

#include <mpi.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "parallel/LocalSolvers.h"

namespace Ostrel {

static const int kWakeTag = 7;  // the answer's messages to rank 0 use tags 1 and 2
static const int kHead = 6;     // integers each process contributes to a round's first gather

void waitQuietly(MPI_Request& request)
{
    // The pause grows from 50 to 500 microseconds: a short wait costs little latency, a long
    // one about 2000 tests a second.
    int pause_us = 50;
    for (;;) {
        int done = 0;
        MPI_Test(&request, &done, MPI_STATUS_IGNORE);
        if (done) return;
        std::this_thread::sleep_for(std::chrono::microseconds(pause_us));
        if (pause_us < 500) pause_us *= 2;
    }
}

ClauseHashSet::ClauseHashSet(size_t log_capacity) : table((size_t)1 << log_capacity, 0), used(0) {}

bool ClauseHashSet::insert(uint64_t h)
{
    h |= 1;  // 0 marks a free slot
    if (2 * used >= table.size()) {
        std::fill(table.begin(), table.end(), 0);
        used = 0;
    }
    size_t mask = table.size() - 1;
    for (size_t i = (size_t)(h ^ (h >> 29)) & mask;; i = (i + 1) & mask) {
        if (table[i] == h) return false;
        if (table[i] == 0) {
            table[i] = h;
            used++;
            return true;
        }
    }
}

// The same clause hashes alike whatever the order of its literals.
uint64_t ClauseHashSet::hashOf(const int32_t* lits, size_t n, std::vector<int32_t>& sorted)
{
    sorted.assign(lits, lits + n);
    std::sort(sorted.begin(), sorted.end());
    uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
    for (int32_t l : sorted) {
        h ^= (uint64_t)(uint32_t)l;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    return h;
}

MpiExchange::MpiExchange(int rank_, int processes_, size_t max_literals_)
    : rank(rank_), processes(processes_), max_literals(max_literals_), heads(kHead * (size_t)processes_),
      counts(processes_), offsets(processes_)
{
    out.reserve(max_literals);
    all.reserve(max_literals * processes);
    incoming.reserve(max_literals * processes);
    if (processes > 1) MPI_Irecv(&wake_buffer, 1, MPI_INT, MPI_ANY_SOURCE, kWakeTag, MPI_COMM_WORLD, &wake_request);
}

void MpiExchange::wakeOthers()
{
    for (int r = 0; r < processes; r++) {
        if (r == rank) continue;
        MPI_Request request;
        MPI_Isend(&wake_message, 1, MPI_INT, r, kWakeTag, MPI_COMM_WORLD, &request);
        MPI_Request_free(&request);
    }
}

bool MpiExchange::woken()
{
    if (wake_request == MPI_REQUEST_NULL) return false;
    int done = 0;
    MPI_Test(&wake_request, &done, MPI_STATUS_IGNORE);
    if (!done) return false;
    // Listen again: a round that a wake brings about ends the run, but nothing depends on it.
    MPI_Irecv(&wake_buffer, 1, MPI_INT, MPI_ANY_SOURCE, kWakeTag, MPI_COMM_WORLD, &wake_request);
    return true;
}

void MpiExchange::stopListening()
{
    if (wake_request == MPI_REQUEST_NULL) return;
    MPI_Cancel(&wake_request);
    MPI_Wait(&wake_request, MPI_STATUS_IGNORE);
}

static size_t countClauses(const std::vector<int32_t>& lits)
{
    return (size_t)std::count(lits.begin(), lits.end(), 0);
}

MpiExchange::Outcome MpiExchange::round(ProcessState mine, LocalSolvers& local)
{
    rounds++;
    if (mine == Searching)
        local.collectForExport(out, max_literals);
    else
        out.clear();
    // The state, the length of the clause buffer, and this process's sharing counts so far
    // (this round's head included).
    int64_t head[kHead] = {(int64_t)mine,
                           (int64_t)out.size(),
                           (int64_t)(bytes_sent + sizeof(head)),
                           (int64_t)clauses_sent,
                           (int64_t)clauses_imported,
                           (int64_t)duplicates};
    MPI_Request request;
    MPI_Iallgather(head, kHead, MPI_INT64_T, heads.data(), kHead, MPI_INT64_T, MPI_COMM_WORLD, &request);
    waitQuietly(request);
    bytes_sent += sizeof(head);
    bytes_received += sizeof(head) * (processes - 1);
    for (int k = 0; k < 4; k++) {
        totals[k] = 0;
        for (int r = 0; r < processes; r++) totals[k] += (uint64_t)heads[kHead * r + 2 + k];
    }

    // Every process sees the same states and decides alike: the lowest rank with an answer
    // wins, a model (which rank 0 checks) before a refutation should two ever disagree;
    // without an answer, running out of memory anywhere ends the run before a stop does.
    Outcome o{false, Searching, -1};
    for (ProcessState answer : {AnsweredSat, AnsweredUnsat})
        for (int r = 0; r < processes && o.winner < 0; r++)
            if ((ProcessState)heads[kHead * r] == answer) o = Outcome{true, answer, r};
    if (o.winner < 0)
        for (int r = 0; r < processes; r++) {
            ProcessState s = (ProcessState)heads[kHead * r];
            if (s == OutOfMemory || (s == Stopped && o.state != OutOfMemory)) o = Outcome{true, s, -1};
        }
    if (o.over) return o;

    size_t total = 0;
    for (int r = 0; r < processes; r++) {
        counts[r] = (int)heads[kHead * r + 1];
        offsets[r] = (int)total;
        total += (size_t)counts[r];
    }
    if (total == 0) return o;
    all.resize(total);
    MPI_Iallgatherv(out.data(), (int)out.size(), MPI_INT32_T, all.data(), counts.data(), offsets.data(), MPI_INT32_T,
                    MPI_COMM_WORLD, &request);
    waitQuietly(request);
    bytes_sent += out.size() * sizeof(int32_t);
    bytes_received += (total - out.size()) * sizeof(int32_t);

    // Own clauses enter the set first, so that the same clause found elsewhere is not taken in.
    incoming.clear();
    const int ids = local.carriesIds() ? 2 : 0;  // an LRAT proof id after the LBD
    for (int k = 0; k < processes; k++) {
        int r = (rank + k) % processes;
        const size_t first = incoming.size();
        const int32_t* p = all.data() + offsets[r];
        const int32_t* end = p + counts[r];
        while (p < end) {
            const int32_t* record = p++;  // the LBD, then the literals up to 0
            if (end - p < ids) break;
            p += ids;
            const int32_t* c = p;
            while (p < end && *p != 0) p++;
            size_t n = (size_t)(p - c);
            if (p == end) break;  // a cut record (never sent so)
            p++;
            bool fresh = seen.insert(ClauseHashSet::hashOf(c, n, scratch));
            if (r == rank) continue;
            if (!fresh) {
                duplicates++;
                continue;
            }
            incoming.insert(incoming.end(), record, p);
        }
        if (before_import && incoming.size() > first) before_import(r, incoming.data() + first, incoming.size() - first);
    }
    clauses_sent += countClauses(out);
    if (!incoming.empty()) {
        clauses_imported += countClauses(incoming);
        local.importExternal(incoming.data(), incoming.size());
    }
    return o;
}

}  // namespace Ostrel
