// An LRAT checker that runs beside the search: the proof writer feeds it every step as the step
// is made, and a thread of its own checks each derived clause against its own copy of the
// clauses. It is deliberately apart from the solver: standard containers and DIMACS integers
// only, no solver types, so that a fault in the solver's clause handling cannot also hide here.
//
// A derived clause C with hints h1 .. hk is accepted when, starting from the negation of C, each
// hint is unit (one literal left, which is then set) and the last is falsified (reverse unit
// propagation along the hints). A negative hint -j starts the witness of a RAT step on the
// first literal p of C: every clause holding -p must have a group "-j h .. h" that refutes
// C and that clause without -p, unless the two clash (the resolvent is a tautology).
//
// Ids are whatever the writer uses; they need only be unique. Steps come through a bounded
// queue of chunks: the producer blocks when the checker lags too far behind.
//
// A clause imported from elsewhere (another process of an MPI job, which derives and checks it
// there) is taken as an axiom: whoever feeds it must have it confirmed by its origin.
#ifndef Ostrel_ProofChecker_h
#define Ostrel_ProofChecker_h

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Ostrel {

class ProofChecker {
public:
    // A hint with this bit set is negative: it names the clause of a RAT witness group.
    static const uint64_t kNegative = (uint64_t)1 << 63;

    ProofChecker();
    ~ProofChecker();
    ProofChecker(const ProofChecker&) = delete;
    ProofChecker& operator=(const ProofChecker&) = delete;

    // The steps, in the order the writer makes them; literals are DIMACS integers.
    void input(uint64_t id, const int* lits, int n);
    void add(uint64_t id, const int* lits, int n, const uint64_t* hints, int nh);
    void remove(uint64_t id);
    // An axiom derived elsewhere. Taking the same id again is allowed when the clause is the
    // same (as a set).
    void imported(uint64_t id, const int* lits, int n);

    // Waits until every step fed so far is checked. True when all were accepted.
    bool finish();
    // Stops checking without waiting for the rest (the answer needs no proof).
    void abandon();

    // After finish(): the empty clause was among the accepted steps.
    bool refuted() const { return refuted_; }
    // After a refused step: its number among the derived steps (from 1), its id, and why.
    uint64_t failedStep() const { return failed_step_; }
    uint64_t failedId() const { return failed_id_; }
    const std::string& reason() const { return reason_; }
    // A refused step has been seen (may be read at any time).
    bool failed() const;

private:
    enum Kind : int64_t { Input = 0, Add = 1, Remove = 2, Imported = 3 };
    static const size_t kChunkWords = 1 << 14;
    static const size_t kMaxChunks = 256;

    void push(int64_t w) { staging_.push_back(w); }
    void endStep();
    void send();  // hands the staging chunk to the thread
    void run();
    void process(const std::vector<int64_t>& chunk);
    bool check(uint64_t id, const int64_t* lits, int n, const int64_t* hints, int nh);
    bool propagateHints(const int64_t* hints, int nh, int& i);
    void assign(int lit) { int v = lit > 0 ? lit : -lit; if ((size_t)v >= val_.size()) val_.resize(v + 1, 0); val_[v] = lit > 0 ? 1 : -1; trail_.push_back(v); }
    int value(int lit) const { int v = lit > 0 ? lit : -lit; if ((size_t)v >= val_.size()) return 0; return lit > 0 ? val_[v] : -val_[v]; }
    void undo(size_t to) { while (trail_.size() > to) val_[trail_.back()] = 0, trail_.pop_back(); }
    void refuse(uint64_t id, const std::string& why);

    // Producer side.
    std::vector<int64_t> staging_;

    // Shared.
    mutable std::mutex mu_;
    std::condition_variable ready_, room_, idle_;
    std::deque<std::vector<int64_t>> queue_;
    bool stop_ = false, busy_ = false, failed_ = false;

    // Checker side.
    std::unordered_map<uint64_t, std::vector<int>> clauses_;
    std::vector<signed char> val_;
    std::vector<int> trail_;
    uint64_t steps_ = 0;
    bool refuted_ = false;
    uint64_t failed_step_ = 0, failed_id_ = 0;
    std::string reason_;

    std::thread thread_;
};

}  // namespace Ostrel

#endif
