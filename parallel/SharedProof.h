// One proof for all the threads of a portfolio. Each solver writes through a ProofView of its
// own; the views forward every step to one writer under one lock, so the file holds the steps
// in the order they happened and every id a hint names has been written before.
//
// The checker's clause set must stay a superset of every solver's clause set, so a deletion is
// written only when no solver holds the clause any more:
//  - DRAT: clauses are counted by their literal sets. An addition is written when the count
//    goes from 0 to 1 (an equal clause in the file serves every solver) and a deletion when it
//    returns to 0. Each input clause starts with one holder per solver.
//  - LRAT: ids are global (the writer's counter; input clauses 1..m). An input clause is
//    deleted when every solver has deleted it; a derived clause has a single holder.
//  - An exported clause is pinned: it is never deleted, since any solver may import it at any
//    later time (an LRAT import keeps the exporter's id). A DRAT import counts as a holder.
// After the empty clause, nothing more is written.
#ifndef Ostrel_SharedProof_h
#define Ostrel_SharedProof_h

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Proof.h"

namespace Ostrel {

class SharedProof;

// A solver's proof: its input ids count 1, 2, ... in its own loading order (every solver loads
// the same clauses in the same order); all else goes to the shared writer.
class ProofView : public Proof {
public:
    explicit ProofView(SharedProof& shared);
    uint64_t input() override { return ++inputs_seen_; }
    uint64_t add(const Lit* lits, int n, const uint64_t* hints, int nh) override;
    void remove(uint64_t id, const Lit* lits, int n) override;
    int freshVar(int nvars) override;

private:
    SharedProof& shared_;
    uint64_t inputs_seen_ = 0;
};

class SharedProof {
public:
    // writer: opened, nothing written yet. clauses: the formula, DIMACS 0-terminated.
    SharedProof(Proof& writer, const std::vector<int32_t>& clauses);

    bool lrat() const { return writer_.lrat(); }
    // The number of solvers holding the input clauses; deletions of input clauses wait for it.
    void setHolders(int n);

    uint64_t add(const Lit* lits, int n, const uint64_t* hints, int nh);
    void remove(uint64_t id, const Lit* lits, int n);
    // Extension variables are unique across the solvers.
    int freshVar(int nvars);
    // The clause is exported: never deleted from now on.
    void pin(uint64_t id, const Lit* lits, int n);
    // A solver imported the clause (DRAT: one more holder; LRAT: nothing to do).
    void hold(const Lit* lits, int n);

private:
    static std::string key(const Lit* lits, int n);
    void writeDeletion(uint64_t id, const std::string& k);  // under mu_

    std::mutex mu_;
    Proof& writer_;
    const uint64_t inputs_;
    int holders_ = 0;  // 0: not known yet
    bool done_ = false;
    uint64_t after_done_ = 0;
    // LRAT
    std::vector<int> input_deletions_;
    std::unordered_set<uint64_t> pinned_;
    // DRAT: holders by literal set; the keys of the input clauses, for setHolders.
    std::unordered_map<std::string, int64_t> count_;
    std::vector<std::string> input_keys_;
    static const int64_t kUnknown = (int64_t)1 << 40;  // an input clause's count before setHolders
};

}  // namespace Ostrel

#endif
