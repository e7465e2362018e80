// The online LRAT checker (see ProofChecker.h).
#include "core/ProofChecker.h"

#include <algorithm>
#include <utility>

namespace Ostrel {

ProofChecker::ProofChecker()
{
    staging_.reserve(kChunkWords + 64);
    // Started in the body, once every member is initialised, because run() uses them at once.
    thread_ = std::thread(&ProofChecker::run, this);
}

ProofChecker::~ProofChecker()
{
    // run() leaves its loop only on stop_, so without this the join would never return. A chunk
    // already being checked is still completed first.
    abandon();
    thread_.join();
}

//-------------------------------------------------------------------------------------------------
// Producer side: the writer's thread.

void ProofChecker::input(uint64_t id, const int* lits, int n)
{
    push(Input), push((int64_t)id), push(n);
    for (int i = 0; i < n; i++) push(lits[i]);
    endStep();
}

void ProofChecker::add(uint64_t id, const int* lits, int n, const uint64_t* hints, int nh)
{
    // The step becomes a flat run of words that process() reads back in the same order. Clause 9 =
    // (1 -2) with hints 4 and 5 is stored as 1 9 2 1 -2 2 4 5: kind, id, size, literals, hint
    // count, hints.
    push(Add), push((int64_t)id), push(n);
    for (int i = 0; i < n; i++) push(lits[i]);
    push(nh);
    // The top bit becomes a sign: kNegative | 7 is pushed as -7.
    for (int i = 0; i < nh; i++) push(hints[i] & kNegative ? -(int64_t)(hints[i] & ~kNegative) : (int64_t)hints[i]);
    endStep();
}

void ProofChecker::imported(uint64_t id, const int* lits, int n)
{
    push(Imported), push((int64_t)id), push(n);
    for (int i = 0; i < n; i++) push(lits[i]);
    endStep();
}

void ProofChecker::remove(uint64_t id)
{
    push(Remove), push((int64_t)id);
    endStep();
}

void ProofChecker::endStep()
{
    // Chunks are cut only between steps, since process() parses each chunk on its own. A long step
    // simply makes its chunk larger than kChunkWords.
    if (staging_.size() >= kChunkWords) send();
}

void ProofChecker::send()
{
    if (staging_.empty()) return;
    std::unique_lock<std::mutex> lock(mu_);
    // Waiting on stop_ as well keeps a producer from blocking forever on a full queue that the
    // ended thread no longer empties.
    room_.wait(lock, [this] { return queue_.size() < kMaxChunks || stop_; });
    if (!stop_) queue_.push_back(std::move(staging_));
    lock.unlock();
    ready_.notify_one();
    staging_ = std::vector<int64_t>();
    staging_.reserve(kChunkWords + 64);
}

bool ProofChecker::finish()
{
    send();
    std::unique_lock<std::mutex> lock(mu_);
    // An empty queue is not enough: the last chunk leaves it before it is checked, and busy_
    // covers that time.
    idle_.wait(lock, [this] { return (queue_.empty() && !busy_) || stop_; });
    return !failed_;
}

void ProofChecker::abandon()
{
    {
        std::lock_guard<std::mutex> lock(mu_);
        stop_ = true;
        queue_.clear();
    }
    ready_.notify_all();
    room_.notify_all();
    idle_.notify_all();
}

bool ProofChecker::failed() const
{
    std::lock_guard<std::mutex> lock(mu_);
    return failed_;
}

//-------------------------------------------------------------------------------------------------
// Checker side: its own thread.

void ProofChecker::run()
{
    for (;;) {
        std::vector<int64_t> chunk;
        {
            std::unique_lock<std::mutex> lock(mu_);
            ready_.wait(lock, [this] { return !queue_.empty() || stop_; });
            if (stop_) return;
            chunk = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
        }
        room_.notify_one();
        // After a refusal the chunks are still taken but not checked, so the producer never stalls
        // on a full queue and finish() still returns.
        bool ok = reason_.empty();
        if (ok) process(chunk);
        {
            std::lock_guard<std::mutex> lock(mu_);
            busy_ = false;
            // reason_ belongs to this thread; failed_ is its copy under the lock, which the
            // producer may read at any time.
            if (!reason_.empty()) failed_ = true;
        }
        idle_.notify_all();
    }
}

void ProofChecker::refuse(uint64_t id, const std::string& why)
{
    if (!reason_.empty()) return;
    // steps_ counts additions only, so a refused deletion reports the number of the last addition
    // before it.
    failed_step_ = steps_;
    failed_id_ = id;
    reason_ = why;
}

void ProofChecker::process(const std::vector<int64_t>& w)
{
    size_t k = 0;
    while (k < w.size() && reason_.empty()) {
        int64_t kind = w[k++];
        uint64_t id = (uint64_t)w[k++];
        if (kind == Remove) {
            if (clauses_.erase(id) == 0) refuse(id, "deletion of a clause that is not there");
            continue;
        }
        int n = (int)w[k++];
        const int64_t* lits = &w[k];
        k += n;
        if (kind == Imported) {
            std::vector<int> c(lits, lits + n);
            auto it = clauses_.emplace(id, c);
            if (!it.second) {
                // Compared as sorted sets, on copies: (3 1 3) matches (1 3), and the stored clause
                // stays as it was.
                std::vector<int> had = it.first->second;
                std::sort(had.begin(), had.end());
                std::sort(c.begin(), c.end());
                had.erase(std::unique(had.begin(), had.end()), had.end());
                c.erase(std::unique(c.begin(), c.end()), c.end());
                if (had != c) refuse(id, "an imported clause differs from the clause of the same id");
            }
            continue;
        }
        if (kind == Add) {
            steps_++;
            int nh = (int)w[k++];
            const int64_t* hints = nh ? &w[k] : nullptr;
            k += nh;
            if (!check(id, lits, n, hints, nh)) continue;
            // Only a checked addition sets this; an empty input clause does not.
            if (n == 0) refuted_ = true;
        }
        std::vector<int> c(lits, lits + n);
        if (!clauses_.emplace(id, std::move(c)).second) refuse(id, "a second clause with the same id");
    }
}

// Runs the positive hints from hints[i] on, up to the first negative one or the end. True when
// a hint is falsified (the conflict); false when the hints end without one, or on a bad hint
// (then reason_ says why).
bool ProofChecker::propagateHints(const int64_t* hints, int nh, int& i)
{
    for (; i < nh && hints[i] > 0; i++) {
        auto it = clauses_.find((uint64_t)hints[i]);
        if (it == clauses_.end()) {
            reason_ = "hint " + std::to_string(hints[i]) + " names no clause";
            return false;
        }
        int unit = 0, open = 0;
        for (int q : it->second) {
            int v = value(q);
            if (v > 0) {
                reason_ = "hint " + std::to_string(hints[i]) + " is satisfied";
                return false;
            }
            // A repeated literal counts once: (5 5) with 5 unset is unit.
            if (v == 0 && unit != q) unit = q, open++;
        }
        if (open == 0) {
            // Moves past the falsified hint, so i is where a following group would start.
            i++;
            return true;
        }
        if (open > 1) {
            reason_ = "hint " + std::to_string(hints[i]) + " is not unit";
            return false;
        }
        assign(unit);
    }
    return false;
}

bool ProofChecker::check(uint64_t id, const int64_t* lits, int n, const int64_t* hints, int nh)
{
    undo(0);
    bool accepted = false;
    for (int j = 0; j < n && !accepted; j++) {
        int p = (int)lits[j];
        // A repeated literal is already false here and needs no second assignment.
        if (value(p) > 0) accepted = true;  // p and -p: a tautology
        else if (value(p) == 0) assign(-p);
    }
    int i = 0;
    if (!accepted) accepted = propagateHints(hints, nh, i);
    const bool witnesses = i < nh;
    if (!accepted && reason_.empty()) {
        // A RAT step on the first literal: every clause with its negation needs a witness group.
        if (n == 0) reason_ = "a RAT step without a pivot";
        int pivot = n ? (int)lits[0] : 0;
        std::unordered_map<uint64_t, int> groups;
        // Maps each witness clause to the index just after its negative hint. With hints 4 -7 3 -9
        // 5, clause 7 maps to 2 and clause 9 to 4.
        for (int j = i; j < nh && reason_.empty(); j++)
            if (hints[j] < 0) groups[(uint64_t)-hints[j]] = j + 1;
        // What the negated clause and the leading hints assigned stays for every group; each
        // undo(mark) drops only one group's assignments.
        size_t mark = trail_.size();
        // Scans all stored clauses. The new clause is not among them yet, and if none holds -pivot
        // the step is accepted without any witness.
        for (auto& entry : clauses_) {
            if (!reason_.empty()) break;
            const std::vector<int>& d = entry.second;
            bool holds = false;
            for (int q : d) holds |= q == -pivot;
            if (!holds) continue;
            auto g = groups.find(entry.first);
            if (g == groups.end()) {
                reason_ = "RAT: no witness for clause " + std::to_string(entry.first);
                break;
            }
            bool clash = false;
            for (int q : d) {
                // -pivot is already true from negating the new clause and would otherwise look
                // like a clash.
                if (q == -pivot) continue;
                // With (1 2) added on pivot 1, the clause (-1 -2) clashes: -2 is already true, so
                // no hints are needed.
                if (value(q) > 0) clash = true;
                else if (value(q) == 0) assign(-q);
                if (clash) break;
            }
            int at = g->second;
            if (!clash && !propagateHints(hints, nh, at) && reason_.empty())
                reason_ = "RAT: the witness of clause " + std::to_string(entry.first) + " leaves no conflict";
            undo(mark);
        }
        accepted = reason_.empty();
        // With no witness group given, the step was meant as plain propagation, so that message
        // replaces the RAT one.
        if (!accepted && !witnesses) reason_ = "the hints end without a conflict";
    }
    undo(0);
    if (!accepted) {
        // refuse() ignores calls while reason_ is set, so the text is moved out and reason_
        // cleared first.
        std::string why = reason_;
        reason_.clear();
        refuse(id, why);
    }
    return accepted;
}

}  // namespace Ostrel
