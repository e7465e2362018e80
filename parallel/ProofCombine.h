// The parts of a proof written by the processes of an MPI job, and their combination into one
// LRAT (or DRAT) proof.
//
// A part is a binary LRAT stream of additions only ('a', id, literals, 0, hints, 0; a RAT
// candidate's hint is odd, as in binary LRAT), written by one process. The input clauses have
// the ids 1..m in every part; the derived ids of process r of P are m + 1 + k * P + r
// (k = 0, 1, ...), so no two processes hand out the same id. A clause imported from another
// process keeps its origin's id, and the importer's hints name it so: a part alone is not
// checkable, the parts together are.
//
// The combination keeps only what the empty clause needs: from an empty clause it follows the
// hints backwards through all parts, then writes the clauses reached in an order where every
// hint comes before its use and each part's steps keep their order, renumbered m + 1, m + 2, ...
// (as the strict checkers want), each deleted after its last use. Should an empty clause lean
// on a clause no part holds (a process that stopped writing after its own answer may still
// have shared a clause), the next one is tried. The proof goes to a temporary name and is
// renamed to the path only once complete.
#ifndef Brivane_ProofCombine_h
#define Brivane_ProofCombine_h

#include <cstdint>
#include <string>
#include <vector>

#include "core/Proof.h"

namespace Ostrel {

// The writer of one process's part. Steps come from the process's shared proof (under its
// lock); deletions are not written (the combination works out its own).
class ProofPartWriter : public Proof {
public:
    ProofPartWriter(uint64_t inputs, int rank, int processes);
    ~ProofPartWriter() override;
    bool openPart(const std::string& path);
    uint64_t add(const Lit* lits, int n, const uint64_t* hints, int nh) override;
    // Extension variables (the XOR step's) are interleaved by rank like the ids: every process
    // has the same variables, and two processes must never define the same new one.
    int freshVar(int nvars) override;
    void remove(uint64_t, const Lit*, int) override {}
    // Writes out the rest and closes; false when any write failed. With contents, the whole
    // part is read back into it first (from the open file, which may already be unlinked).
    bool finish(std::string* contents = nullptr);
    uint64_t bytes() const { return bytes_; }

private:
    void put(uint64_t x);
    void drain();

    const uint64_t inputs_, rank_, processes_;
    uint64_t next_ = 0;
    int fresh_base_ = 0;
    int64_t fresh_next_ = 0;
    int fd_ = -1;
    bool bad_ = false;
    uint64_t bytes_ = 0;
    std::vector<char> buf_;
};

struct CombineResult {
    bool ok = false;
    std::string error;
    uint64_t part_bytes = 0;     // all parts together
    uint64_t part_clauses = 0;   // additions in all parts
    uint64_t kept = 0;           // derived clauses written
    uint64_t parts_used = 0;     // parts that gave any of them
    uint64_t bytes = 0;          // size of the written proof
    double seconds = 0;          // wall-clock time of the combination
    double cpu_seconds = 0;      // and its CPU time (it runs in the calling thread)
};

// parts: the bytes of each part, the preferred one (the answering process's) first.
// lrat false: a DRAT proof of the same clauses (the hints dropped). binary false: text form.
CombineResult combineProof(uint64_t inputs, const std::vector<std::string>& parts, const std::string& path, bool lrat,
                           bool binary);

bool readWholeFile(const std::string& path, std::string& out);

}  // namespace Ostrel

#endif
