// The clause exchange (see ClauseExchange.h).
#include "parallel/ClauseExchange.h"

#include <algorithm>

namespace Ostrel {

// Moves learnt clauses between solver threads, and to and from an outside exchange, as flat int
// records of a header and the literals. A thread fills its own pending buffer through exportClause
// without a lock; its next call of exchange publishes that buffer under mu_ and copies out the
// other threads' batches it has not read. publish filters repeats by hash and appends one numbered
// batch to a bounded ring, so a thread that calls too rarely misses what was dropped.
// collectForExport drains the outbox that publish fills, and importExternal feeds outside clauses
// into the same ring.
static const int kHeader = 4;          // size, LBD, id low, id high
// Both table sizes must stay powers of two, because a slot is picked by masking the hash with size
// - 1.
static const size_t kSeenSlots = 1 << 20;
static const size_t kRecentSlots = 1 << 12;

ClauseExchange::ClauseExchange(int threads, int vars, bool with_proof)
    : threads_(threads), vars_(vars), receivers_(threads), with_proof_(with_proof), local_(threads), seen_(kSeenSlots, 0)
{
    for (Local& l : local_) l.recent.assign(kRecentSlots, 0);
}

// A hash of the literal set that does not depend on their order: the sum of a mix of each.
uint64_t ClauseExchange::hashOf(const int32_t* lits, int n)
{
    uint64_t h = 0x9e3779b97f4a7c15ull * (uint64_t)(n + 1);
    for (int i = 0; i < n; i++) {
        // The added constant keeps a literal of value 0 from mixing to 0, which would leave the
        // sum unchanged.
        uint64_t x = (uint64_t)(uint32_t)lits[i] + 0x632be59bd9b4e019ull;
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
        h += x ^ (x >> 31);
    }
    return h | 1;  // 0 marks an empty slot
}

// One slot per index and no probing: a different hash overwrites the older one, so a clause whose
// entry was replaced passes as new again. The table is shared by the threads; publish calls this
// with mu_ held.
bool ClauseExchange::firstTime(uint64_t h)
{
    uint64_t& slot = seen_[h & (kSeenSlots - 1)];
    if (slot == h) return false;
    slot = h;
    return true;
}

void ClauseExchange::exportClause(int thread, const Lit* lits, int n, int lbd, uint64_t id)
{
    Local& l = local_[thread];
    // Units are kept even when the buffer is full. The limit counts ints, not literals: a clause
    // of 3 literals needs 7.
    if (n > 1 && l.pending.size() + kHeader + n > kPendingLimit) {
        add(l.dropped, 1);
        return;
    }
    const size_t at = l.pending.size();
    l.pending.push_back(n);
    l.pending.push_back(n == 1 ? 1 : std::max(lbd, 1));
    l.pending.push_back((int32_t)(uint32_t)id);
    l.pending.push_back((int32_t)(uint32_t)(id >> 32));
    for (int i = 0; i < n; i++) l.pending.push_back(toInt(lits[i]));
    // The same thread may learn the same clause again (after a restart): sent once.
    uint64_t h = hashOf(&l.pending[at + kHeader], n);
    uint64_t& slot = l.recent[h & (kRecentSlots - 1)];
    if (slot == h) {
        // The record was appended first so that its literals could be hashed in place; a repeat is
        // cut off again before it counts towards pending_literals and so towards the budget.
        l.pending.resize(at);
        return;
    }
    slot = h;
    l.pending_literals += n;
}

// Keeps only the records seen for the first time, stores them as one batch and drops the
// oldest batches beyond the ring's bound.
void ClauseExchange::publish(int producer, std::vector<int32_t>& records)
{
    // scratch_ is one buffer shared by all callers, so mu_ must be held here, as exchange and
    // importExternal do.
    std::vector<int32_t>& kept = scratch_;
    kept.clear();
    for (size_t k = 0; k < records.size();) {
        int n = records[k];
        size_t len = kHeader + (size_t)n;
        if (firstTime(hashOf(&records[k + kHeader], n)))
            kept.insert(kept.end(), records.begin() + k, records.begin() + k + len);
        else {
            duplicates_++;
            if (producer >= 0) add(local_[producer].duplicates, 1);
        }
        k += len;
    }
    if (kept.empty()) return;
    // Batches from outside (producer -1) stay out of the outbox, so they are not sent back. A
    // batch that would overfill the outbox is left out of it whole but still reaches the ring.
    if (outer_ && producer >= 0 && outbox_.size() + kept.size() <= kOutboxLimit)
        outbox_.insert(outbox_.end(), kept.begin(), kept.end());
    ring_.push_back(Batch{producer, next_seq_++, kept});
    ring_size_ += kept.size();
    // The newest batch stays even if it alone exceeds the limit.
    while (ring_size_ > kRingLimit && ring_.size() > 1) {
        ring_size_ -= ring_.front().data.size();
        ring_.pop_front();
    }
}

// Interpolates between the least and the full rate by how much the other threads use imports,
// where 1024 means every conflict. With shares 1024 and 512 in the two others, use is 1536 / 2048
// = 0.75. A single thread gets the full rate.
double ClauseExchange::literalsPerConflict(int thread) const
{
    if (outer_budget_.load(std::memory_order_relaxed)) return kLeastLiteralsPerConflict;
    uint64_t sum = 0;
    int others = 0;
    for (int t = 0; t < threads_; t++)
        if (t != thread) sum += local_[t].use_share.load(std::memory_order_relaxed), others++;
    const double use = others > 0 ? (double)sum / (1024.0 * others) : 1.0;
    return kLeastLiteralsPerConflict + (kLiteralsPerConflict - kLeastLiteralsPerConflict) * use;
}

void ClauseExchange::exchange(int thread, uint64_t conflicts, std::vector<int32_t>& incoming, int64_t conflicts_using_imports)
{
    Local& l = local_[thread];

    // The export limit follows the volume since the last visit.
    uint64_t since = conflicts - l.last_conflicts;
    if (since > 0 && conflicts_using_imports >= 0) {
        uint64_t used = (uint64_t)conflicts_using_imports - l.last_using;
        // 30 using conflicts out of 120 store 256. A negative conflicts_using_imports skips this
        // and leaves the share as it was.
        l.use_share.store((uint32_t)(used >= since ? 1024 : used * 1024 / since), std::memory_order_relaxed);
        l.last_using = (uint64_t)conflicts_using_imports;
    }
    if (since > 0) {
        const int receivers = receivers_.load(std::memory_order_relaxed);
        // Each literal is read by all other receivers, so the rate is divided among them. A rate
        // of 20 with 5 receivers and 200 conflicts allows 20 / 4 * 200 = 1000 literals: above 1000
        // the LBD limit drops by one, below 250 it rises by one, and between them it holds still.
        double budget = literalsPerConflict(thread) / (receivers > 1 ? receivers - 1 : 1) * (double)since;
        if ((double)l.pending_literals > budget && l.lbd_limit > kMinLbdLimit)
            l.lbd_limit--;
        else if ((double)l.pending_literals * 4 < budget && l.lbd_limit < kMaxLbdLimit)
            l.lbd_limit++;
        l.last_conflicts = conflicts;
    }

    std::lock_guard<std::mutex> lock(mu_);
    if (!l.pending.empty()) {
        for (size_t k = 0; k < l.pending.size(); k += kHeader + (size_t)l.pending[k]) {
            add(l.exported, 1);
            add(l.exported_literals, (uint64_t)l.pending[k]);
        }
        publish(thread, l.pending);
        l.pending.clear();
        l.pending_literals = 0;
    }
    // The ring holds consecutive sequence numbers: the first batch not seen yet is found
    // directly, not by a walk over the old ones.
    if (!ring_.empty()) {
        uint64_t front = ring_.front().seq;
        // With last_seq 7 and front 5 reading starts at index 3, which is batch 8. With front 12
        // it starts at 0, and batches 8 to 11 are lost to this thread.
        size_t from = l.last_seq + 1 > front ? (size_t)(l.last_seq + 1 - front) : 0;
        for (size_t i = from; i < ring_.size(); i++) {
            const Batch& b = ring_[i];
            if (b.producer != thread) incoming.insert(incoming.end(), b.data.begin(), b.data.end());
        }
    }
    l.last_seq = next_seq_ - 1;
}

void ClauseExchange::enableOuterExchange(int solvers)
{
    std::lock_guard<std::mutex> lock(mu_);
    outer_ = true;
    outer_budget_.store(true, std::memory_order_relaxed);
    // The budget is now shared among all solvers, but never among fewer than the local threads.
    receivers_.store(std::max(solvers, threads_), std::memory_order_relaxed);
}

void ClauseExchange::collectForExport(std::vector<int32_t>& out, size_t max_literals)
{
    std::vector<size_t> order;
    std::vector<int32_t> box;
    {
        std::lock_guard<std::mutex> lock(mu_);
        // Swapping keeps the lock short, as sorting and writing work on the private copy. Clauses
        // that do not fit into max_literals are discarded with it.
        box.swap(outbox_);
    }
    for (size_t k = 0; k < box.size(); k += kHeader + (size_t)box[k]) order.push_back(k);
    // Units first, then by LBD, then by length; the position keeps the order total.
    std::sort(order.begin(), order.end(), [&box](size_t a, size_t b) {
        int ua = box[a] != 1, ub = box[b] != 1;
        if (ua != ub) return ua < ub;
        if (box[a + 1] != box[b + 1]) return box[a + 1] < box[b + 1];
        if (box[a] != box[b]) return box[a] < box[b];
        return a < b;
    });
    size_t used = 0;
    for (size_t k : order) {
        int n = box[k];
        // Counts the LBD and the closing 0, plus two id ints with a proof: 3 literals take 5 ints,
        // or 7.
        size_t len = (size_t)n + (with_proof_ ? 4 : 2);
        if (used + len > max_literals) break;  // every later clause is as long or longer
        out.push_back(box[k + 1]);
        if (with_proof_) out.push_back(box[k + 2]), out.push_back(box[k + 3]);
        for (int i = 0; i < n; i++) {
            Lit p = toLit(box[k + kHeader + i]);
            // Variables are written from 1 upwards with the sign as polarity, so 0 is free to end
            // the clause.
            out.push_back(sign(p) ? -(var(p) + 1) : var(p) + 1);
        }
        out.push_back(0);
        used += len;
    }
}

size_t ClauseExchange::importExternal(const int32_t* buf, size_t n)
{
    std::vector<int32_t> records;
    size_t taken = 0;
    for (size_t k = 0; k < n;) {
        int32_t lbd = buf[k++];
        size_t at = records.size();
        // Placeholder for the size, which is known only after repeats are dropped.
        records.push_back(0);
        records.push_back(lbd < 1 ? 1 : lbd);
        // With an LRAT proof the clause keeps its origin's id (two ints after the LBD).
        int32_t id_low = 0, id_high = 0;
        if (with_proof_ && k + 2 <= n) id_low = buf[k], id_high = buf[k + 1], k += 2;
        records.push_back(id_low);
        records.push_back(id_high);
        int size = 0;
        bool good = !with_proof_ || id_low != 0 || id_high != 0;
        for (; k < n && buf[k] != 0; k++) {
            int32_t d = buf[k];
            // INT32_MIN cannot be negated in 32 bits. A bad literal only marks the clause, and
            // scanning goes on to its 0 so that the next clause starts at the right place.
            if (d == INT32_MIN) {
                good = false;
                continue;
            }
            int v = d > 0 ? d - 1 : -d - 1;
            if (v >= vars_) good = false;
            if (good) records.push_back(toInt(mkLit(v, d < 0))), size++;
        }
        k++;  // the 0
        // Sorted, repeats dropped, tautologies skipped: the solvers take clauses as they are.
        std::sort(records.begin() + at + kHeader, records.end());
        records.erase(std::unique(records.begin() + at + kHeader, records.end()), records.end());
        size = (int)(records.size() - at - kHeader);
        // The two literals of a variable differ only in the lowest bit, such as 6 and 7, so after
        // sorting without repeats they are neighbours.
        for (size_t i = at + kHeader + 1; i < records.size(); i++)
            if ((records[i] ^ 1) == records[i - 1]) good = false;
        if (!good || size == 0 || size > kMaxSize) {
            records.resize(at);
            continue;
        }
        records[at] = size;
        taken++;
    }
    std::lock_guard<std::mutex> lock(mu_);
    // Counts well-formed clauses before publish filters out repeats, as does the returned number.
    external_ += taken;
    publish(-1, records);
    return taken;
}

ClauseExchange::Volume ClauseExchange::volume() const
{
    Volume v;
    for (const Local& l : local_) {
        v.exported += l.exported;
        v.exported_literals += l.exported_literals;
        v.dropped += l.dropped;
        v.imported += l.imported;
    }
    std::lock_guard<std::mutex> lock(mu_);
    // This total includes repeats that came from outside, which no thread's own counter holds.
    v.duplicates = duplicates_;
    v.external = external_;
    return v;
}

ClauseExchange::Volume ClauseExchange::threadVolume(int thread) const
{
    const Local& l = local_[thread];
    Volume v;
    v.exported = l.exported;
    v.exported_literals = l.exported_literals;
    v.dropped = l.dropped;
    v.imported = l.imported;
    v.duplicates = l.duplicates;
    return v;
}

}  // namespace Ostrel
