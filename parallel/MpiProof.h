// The proof of an MPI run (-proof=FILE): every process writes its part (ProofCombine.h) while it
// searches; after an unsatisfiable answer the parts reach rank 0, by MPI messages or through a
// directory all processes share (-proof-parts=DIR), and rank 0 combines them into FILE. No FILE
// is written for any other outcome, nor by a job that ends before the combination is complete.
#ifndef Brivane_MpiProof_h
#define Brivane_MpiProof_h

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel {

class Proof;
class ProofPartWriter;

class MpiProof {
public:
    MpiProof();
    ~MpiProof();

    // Collective. Opens this process's part; false on every process when one of them could not
    // (rank 0 has printed why). lrat, binary: the form of the combined proof.
    bool open(const char* path, bool lrat, bool binary, uint64_t inputs, int rank, int processes);
    Proof* writer();

    // Collective, after the last round: with an unsatisfiable answer (found by process 'winner')
    // rank 0 combines the parts into the proof. False on every process when that failed (rank 0
    // has printed why).
    bool finish(bool unsat, int winner, int verbosity);
    // Not collective: every process refuted the formula before the search (alike), so rank 0's
    // part alone proves it. False on rank 0 when the proof could not be written.
    bool finishAlone(bool unsat, int verbosity);

private:
    bool combine(std::vector<std::string>& parts, int verbosity);
    void dropParts();

    std::unique_ptr<ProofPartWriter> part_;
    std::string path_, part_path_, shared_dir_;
    bool lrat_ = true, binary_ = true;
    uint64_t inputs_ = 0;
    int rank_ = 0, processes_ = 1;
};

}  // namespace Ostrel

#endif
