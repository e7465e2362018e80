// The shared proof of a portfolio (see SharedProof.h).
#include "parallel/SharedProof.h"

#include <algorithm>
#include <cstring>

namespace Ostrel {

// Each solver writes through its own view, but all views feed the one SharedProof, which does the
// locking and must outlive them.
ProofView::ProofView(SharedProof& shared) : shared_(shared) { setForm(shared.lrat(), true); }

uint64_t ProofView::add(const Lit* lits, int n, const uint64_t* hints, int nh) { return shared_.add(lits, n, hints, nh); }

void ProofView::remove(uint64_t id, const Lit* lits, int n) { shared_.remove(id, lits, n); }

int ProofView::freshVar(int nvars) { return shared_.freshVar(nvars); }

// Under the lock, so that two solvers asking at once are served one after the other by the single
// writer.
int SharedProof::freshVar(int nvars)
{
    std::lock_guard<std::mutex> lock(mu_);
    return writer_.freshVar(nvars);
}

//-------------------------------------------------------------------------------------------------

static uint64_t countClauses(const std::vector<int32_t>& clauses)
{
    uint64_t m = 0;
    for (int32_t x : clauses) m += x == 0;
    return m;
}

// Input ids are 1..m in the order of the clauses. The form decides the bookkeeping: LRAT counts
// deletions by id, DRAT counts copies by literal set.
SharedProof::SharedProof(Proof& writer, const std::vector<int32_t>& clauses) : writer_(writer), inputs_(countClauses(clauses))
{
    // The input clauses are known: the writer numbers them and can write derived ids at once.
    for (uint64_t i = 0; i < inputs_; i++) writer_.input();
    writer_.endInput();
    if (writer_.checker() != nullptr) {
        std::vector<Lit> c;
        uint64_t id = 0;
        for (int32_t x : clauses) {
            if (x != 0) {
                c.push_back(mkLit(x > 0 ? x - 1 : -x - 1, x < 0));
                continue;
            }
            writer_.checkInput(++id, c.data(), (int)c.size());
            c.clear();
        }
    }
    if (writer_.lrat()) {
        input_deletions_.assign(inputs_ + 1, 0);
        return;
    }
    std::vector<Lit> lits;
    for (int32_t x : clauses) {
        if (x != 0) {
            lits.push_back(mkLit(x > 0 ? x - 1 : -x - 1, x < 0));
            continue;
        }
        std::string k = key(lits.data(), (int)lits.size());
        // The number of solvers holding the clause is not known yet, so kUnknown stands in until
        // setHolders; it must exceed the removals that can come before.
        count_[k] += kUnknown;
        input_keys_.push_back(k);
        lits.clear();
    }
}

// The literal set as bytes: sorted, repeats dropped.
std::string SharedProof::key(const Lit* lits, int n)
{
    std::vector<int32_t> v(n);
    for (int i = 0; i < n; i++) v[i] = toInt(lits[i]);
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return std::string((const char*)v.data(), v.size() * sizeof(int32_t));
}

// Expects mu_ to be held. LRAT deletes by id alone; DRAT needs the literals, which are rebuilt
// from the key's bytes.
void SharedProof::writeDeletion(uint64_t id, const std::string& k)
{
    if (writer_.lrat()) {
        writer_.remove(id, nullptr, 0);
        return;
    }
    int n = (int)(k.size() / sizeof(int32_t));
    std::vector<Lit> lits(n);
    for (int i = 0; i < n; i++) {
        int32_t x;
        memcpy(&x, k.data() + i * sizeof(int32_t), sizeof(x));
        lits[i] = toLit(x);
    }
    writer_.remove(0, lits.data(), n);
}

// Settles the deletions that came before the number of solvers was known: input clauses all n have
// already dropped are deleted now, the others later by remove.
void SharedProof::setHolders(int n)
{
    std::lock_guard<std::mutex> lock(mu_);
    holders_ = n;
    if (writer_.lrat()) {
        for (uint64_t id = 1; id <= inputs_; id++)
            if (input_deletions_[id] >= n) writer_.remove(id, nullptr, 0);
        return;
    }
    for (const std::string& k : input_keys_) {
        auto it = count_.find(k);
        if (it == count_.end()) continue;
        // With n = 4 and one early removal, kUnknown - 1 becomes 3. A clause that is twice in the
        // input has two keys here, is corrected twice and ends at 2n less its removals.
        it->second -= kUnknown - n;
        if (it->second <= 0) {
            if (!done_) writeDeletion(0, k);
            count_.erase(it);
        }
    }
    std::vector<std::string>().swap(input_keys_);
}

uint64_t SharedProof::add(const Lit* lits, int n, const uint64_t* hints, int nh)
{
    std::lock_guard<std::mutex> lock(mu_);
    // Ids handed out after the end are never written; they only have to be fresh and not 0.
    if (done_) return ((uint64_t)1 << 61) + ++after_done_;
    // The empty clause ends the proof: later additions only get a fresh id, and remove returns at
    // once.
    if (n == 0) done_ = true;
    if (writer_.lrat()) return writer_.add(lits, n, hints, nh);
    // A literal set already present gets no second line, only one more count, so it takes as many
    // removals before its deletion is written.
    if (n > 0 && count_[key(lits, n)]++ > 0) return ((uint64_t)1 << 61) + ++after_done_;
    return writer_.add(lits, n, nullptr, 0);
}

void SharedProof::remove(uint64_t id, const Lit* lits, int n)
{
    std::lock_guard<std::mutex> lock(mu_);
    if (done_) return;
    if (writer_.lrat()) {
        if (id == 0) return;
        if (id <= inputs_) {
            int d = ++input_deletions_[id];
            // Equality writes the deletion once, at the last holder's removal; while holders_ is 0
            // removals are only counted.
            if (holders_ > 0 && d == holders_) writer_.remove(id, nullptr, 0);
        } else if (pinned_.count(id) == 0)
            writer_.remove(id, nullptr, 0);
        return;
    }
    auto it = count_.find(key(lits, n));
    if (it == count_.end()) return;
    if (--it->second == 0) {
        writer_.remove(0, lits, n);
        count_.erase(it);
    }
}

// Keeps a clause in the proof whatever its deriver removes: LRAT skips deletions of a pinned id,
// DRAT adds a count that outlasts the deriver's own.
void SharedProof::pin(uint64_t id, const Lit* lits, int n)
{
    std::lock_guard<std::mutex> lock(mu_);
    if (writer_.lrat()) {
        if (id > inputs_) pinned_.insert(id);
        return;
    }
    count_[key(lits, n)]++;
}

// Counts one more holder of a clause without writing a line, so another solver's removal does not
// delete it; LRAT keeps no such counts.
void SharedProof::hold(const Lit* lits, int n)
{
    if (writer_.lrat()) return;
    std::lock_guard<std::mutex> lock(mu_);
    count_[key(lits, n)]++;
}

}  // namespace Ostrel
