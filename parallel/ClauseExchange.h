// The clause exchange of a portfolio: each local thread exports the short or low-LBD clauses it
// learns into a buffer of its own (no lock), and at its safe point (a restart, at level 0)
// publishes them and takes the clauses the others published since its last visit, under one
// mutex. Published clauses are kept in a bounded ring of batches; a thread that visits rarely
// misses the oldest ones. A clause is never delivered back to the thread that made it, and a
// clause already published (by a hash of its literals) is not published again.
//
// The export limit (the largest LBD exported besides units and binaries) adapts per thread:
// it falls when a thread exports more than B / (threads - 1) literals per conflict between two
// visits, and rises when it exports less than a quarter of that. So each thread receives about
// B literals per conflict of its own, whatever the number of threads. B follows how much the
// importers use what they receive: from 1 literal when no conflict analysis of the other
// threads uses an imported clause to 6 when every one does. On the industrial set
// (docs/parallel.md), where nearly every conflict uses one, 3 literals took less CPU time than
// 1, and 6 less than 3 on large multiplier miters; on pigeonhole formulas, where few do, a
// fixed 3 made the importers' propagation slower than the clauses helped.
//
// Records, inside the exchange and in the vectors handed to a thread: size n, LBD, the low and
// high 32 bits of the clause's proof id (0 without an LRAT proof), then n literals as toInt(Lit).
//
// The outer exchange (between processes, the MPI program): enableOuterExchange() makes every
// publication also go to an outbox, and sets the export budget by the solvers of all processes
// (a clause exported here reaches every one of them, not only the local threads); collectForExport() takes the best of it, and
// importExternal() publishes clauses from elsewhere to every local thread. Their format is
// DIMACS integers: for each clause its LBD (>= 1; a unit has LBD 1), then its literals, then 0.
// With a proof (an LRAT one: the MPI program writes no other) the LBD is followed by the low and
// high 32 bits of the clause's proof id, which an importer keeps; a clause without an id is not
// taken.
#ifndef Ostrel_ClauseExchange_h
#define Ostrel_ClauseExchange_h

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "core/SolverTypes.h"

namespace Ostrel {

class ClauseExchange {
public:
    static const int kMaxSize = 24;                   // longer clauses are never exported
    static const int kMinLbdLimit = 2, kMaxLbdLimit = 8;
    static constexpr double kLiteralsPerConflict = 6.0;       // when the imports are used
    static constexpr double kLeastLiteralsPerConflict = 1.0;  // when they never are
    static const size_t kPendingLimit = 1 << 16;      // ints per thread between two visits
    static const size_t kRingLimit = 1 << 22;         // ints kept in the ring in all
    static const size_t kOutboxLimit = 1 << 22;       // ints kept for the outer exchange

    // threads: the local threads; vars: the formula's variables (external clauses over others
    // are dropped); with_proof: the outer exchange carries proof ids (LRAT) with the clauses.
    ClauseExchange(int threads, int vars, bool with_proof);

    //-- The threads' side. Each call names the calling thread; a thread's own state is touched
    //   only by that thread (and read by anyone after it has been joined).

    // Whether a learnt clause of n literals and this LBD is to be exported now.
    bool wanted(int thread, int n, int lbd) const
    {
        return n == 1 || n == 2 || (n <= kMaxSize && lbd <= local_[thread].lbd_limit);
    }
    // Puts a clause into the thread's buffer (dropped, and counted, when the buffer is full).
    void exportClause(int thread, const Lit* lits, int n, int lbd, uint64_t id);
    // Publishes the thread's buffer and appends to incoming the records published by the
    // others since the thread's last visit. conflicts: the thread's conflict count (for the
    // adaptive limit); conflicts_using_imports: how many of them used an imported clause in
    // their analysis (Solver::conflicts_using_imports), or -1 when not known.
    void exchange(int thread, uint64_t conflicts, std::vector<int32_t>& incoming, int64_t conflicts_using_imports = -1);
    // The budget of literals per conflict that each importer receives now: from
    // kLeastLiteralsPerConflict when the other threads' imports are never used in their
    // conflicts to kLiteralsPerConflict when all are (threads that did not report count as
    // using them). With the outer exchange it stays kLeastLiteralsPerConflict: the use of the
    // clauses in other processes is not known here, and more was not measured there.
    double literalsPerConflict(int thread) const;
    // Counts clauses a thread actually added from incoming (not satisfied at level 0).
    void countImported(int thread, uint64_t n) { add(local_[thread].imported, n); }

    //-- The outer exchange; callable from any thread at any time.
    // solvers: the solvers of all processes together (at least the local threads).
    void enableOuterExchange(int solvers);
    // Appends to out the best clauses published locally since the last call (units first, then
    // by LBD, then by length), as long as the ints appended (LBDs and 0s included) stay within
    // max_literals; the others are dropped.
    void collectForExport(std::vector<int32_t>& out, size_t max_literals);
    // Publishes clauses of other processes (the format above) to every local thread. Clauses
    // with a variable the formula does not have, or already published, are skipped. Returns
    // the number of clauses taken.
    size_t importExternal(const int32_t* buf, size_t n);

    //-- Volume, in all (exact once the threads have been joined; callable at any time).
    struct Volume {
        uint64_t exported = 0, exported_literals = 0, dropped = 0, duplicates = 0, imported = 0, external = 0;
    };
    Volume volume() const;
    // One local thread's share (duplicates: its clauses another had published first; external
    // stays 0).
    Volume threadVolume(int thread) const;
    int lbdLimit(int thread) const { return local_[thread].lbd_limit; }

private:
    struct Batch {
        int producer;  // local thread, or -1 for clauses of other processes
        uint64_t seq;
        std::vector<int32_t> data;
    };
    struct alignas(64) Local {
        std::vector<int32_t> pending;
        size_t pending_literals = 0;
        uint64_t last_seq = 0;
        uint64_t last_conflicts = 0;
        uint64_t last_using = 0;
        // The share of the conflicts between its last two visits that used an import, in
        // 1/1024 (written by the thread, read by the others).
        std::atomic<uint32_t> use_share{1024};
        int lbd_limit = kMinLbdLimit;
        // Written by the thread alone, read by volume() at any time.
        std::atomic<uint64_t> exported{0}, exported_literals{0}, dropped{0}, imported{0};
        std::atomic<uint64_t> duplicates{0};  // written under mu_ by publish, for this producer
        std::vector<uint64_t> recent;  // hashes of the thread's recent exports (direct-mapped)
    };

    // One writer: a plain load and store, no read-modify-write.
    static void add(std::atomic<uint64_t>& c, uint64_t n) { c.store(c.load(std::memory_order_relaxed) + n, std::memory_order_relaxed); }
    static uint64_t hashOf(const int32_t* lits, int n);
    bool firstTime(uint64_t h);  // under mu_: false when h was published already
    void publish(int producer, std::vector<int32_t>& records);  // under mu_

    const int threads_, vars_;
    std::atomic<int> receivers_;  // solvers a thread's exports reach, itself included
    std::atomic<bool> outer_budget_{false};  // the outer exchange is on: the least budget
    const bool with_proof_;
    std::vector<Local> local_;

    mutable std::mutex mu_;
    std::deque<Batch> ring_;
    size_t ring_size_ = 0;
    uint64_t next_seq_ = 1;
    std::vector<uint64_t> seen_;  // hashes of published clauses (direct-mapped)
    uint64_t duplicates_ = 0, external_ = 0;
    bool outer_ = false;
    std::vector<int32_t> outbox_;
    std::vector<int32_t> scratch_;
};

}  // namespace Ostrel

#endif
