// The proof of an MPI run (-proof=FILE): every process writes its part (ProofCombine.h) while it
// searches; after an unsatisfiable answer the parts reach rank 0, by MPI messages or through a
// directory all processes share (-proof-parts=DIR), and rank 0 combines them into FILE. No FILE
// is written for any other outcome, nor by a job that ends before the combination is complete.
//
// With -check-proof every process also feeds its steps to a checker of its own (ProofChecker.h),
// with or without a FILE (without one no part is written). The part's checker knows the input
// clauses and the clauses the process imports from the others: those keep their origin's id and
// are taken as axioms, each recorded with the process it came from (its id and a hash of its
// literals). At the end every process's checker takes the rest of its steps, and each process
// confirms the clauses the others imported from it: the id is one it gave out for a step its
// checker accepted (its ids follow the order of its steps) and the literals are that step's. The
// answer is certified when every step of every process is accepted, every import is confirmed,
// and the answering process's steps include the empty clause: each clause is then checked in the
// process that derived it, from the inputs and clauses derived (and checked) before it. Only a
// process that refuted the formula itself may have handed out clauses it never wrote (its
// threads go on briefly after its end); their imports are not confirmed, and need not be.
#ifndef Brivane_MpiProof_h
#define Brivane_MpiProof_h

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel {

class Proof;
class ProofChecker;

class MpiProof {
public:
    MpiProof();
    ~MpiProof();

    // Collective. Opens this process's part; false on every process when one of them could not
    // (rank 0 has printed why). lrat, binary: the form of the combined proof.
    // path null: no part is written (with check only). check: the steps also go to a checker.
    bool open(const char* path, bool lrat, bool binary, uint64_t inputs, int rank, int processes, bool check);
    Proof* writer();

    // The clauses this process takes from process 'from', before its solvers see them: records
    // of the rounds with ids (the LBD, the id's two halves, the DIMACS literals, 0). Any thread.
    void imported(int from, const int32_t* records, size_t n);

    // Collective, after the search (with check): the verdict of every process's checker. With
    // an unsatisfiable answer (of process 'winner') each checker first takes all its steps;
    // otherwise the checkers stop, and only a step already refused counts. True when nothing
    // was refused (and, when unsat, the answer is certified); else rank 0 has printed which
    // step of which process failed, the parts are removed, and the job is to end with status 1.
    bool check(bool unsat, int winner);

    // Collective, after the last round: with an unsatisfiable answer (found by process 'winner')
    // rank 0 combines the parts into the proof. False on every process when that failed (rank 0
    // has printed why).
    bool finish(bool unsat, int winner, int verbosity);
    // Not collective: every process refuted the formula before the search (alike), so rank 0's
    // part alone proves it. False on rank 0 when the proof could not be written.
    bool finishAlone(bool unsat, int verbosity);

private:
    bool combine(std::vector<std::string>& parts, int verbosity);
    bool finishPart(std::string& own);
    void dropParts();

    class Part;
    std::unique_ptr<Part> part_;
    std::unique_ptr<ProofChecker> checker_;
    std::string path_, part_path_, shared_dir_;
    bool lrat_ = true, binary_ = true, writes_ = false;
    uint64_t inputs_ = 0;
    int rank_ = 0, processes_ = 1;
};

}  // namespace Ostrel

#endif
