// The proof writer: the clause additions and deletions of a run as a DRAT or LRAT proof, in
// the binary or the text form, gzip-compressed when the path ends in ".gz". Everything goes
// out through one large buffer. Input clauses have the ids 1, 2, ... in input order (the
// caller counts them with input()); derived clauses get their ids from add().
//
// While the formula is read, the number of input clauses is not known yet, so no derived id
// can be written: the steps of that phase are kept in memory and written, with their final
// ids, by endInput() (or close()). Ids handed out meanwhile are internal values that this
// class translates when it writes them.
#ifndef Ostrel_Proof_h
#define Ostrel_Proof_h

#include <cstdint>

#include <zlib.h>

#include "core/SolverTypes.h"
#include "mtl/Vec.h"

namespace Ostrel {

class ProofChecker;

class Proof {
public:
    Proof();
    // The steps are virtual so that a portfolio can give each solver a view that forwards them
    // to one shared writer.
    virtual ~Proof();
    Proof(const Proof&) = delete;
    Proof& operator=(const Proof&) = delete;

    // Opens path for writing; false when it cannot be opened.
    bool open(const char* path, bool lrat, bool binary);
    // A proof that is written nowhere: its steps only feed the checker.
    bool openSilent(bool lrat);

    // Every step from now on is also fed to the checker, with this writer's ids (input clauses
    // through checkInput). The checker needs the LRAT steps.
    void attachChecker(ProofChecker* checker) { checker_ = checker; }
    ProofChecker* checker() const { return checker_; }
    void checkInput(uint64_t id, const Lit* lits, int n);
    // The id this writer's internal id has in the file (once the input is complete).
    uint64_t externalId(uint64_t id) const { return external(id); }

    bool lrat() const { return lrat_; }
    const char* path() const { return path_; }
    bool failed() const { return failed_; }
    bool inInput() const { return in_input_; }
    uint64_t inputs() const { return inputs_; }

    // Counts one input clause and returns its id.
    virtual uint64_t input() { return ++inputs_; }

    // Adds a clause derived by unit propagation from the clauses hinted (LRAT; DRAT ignores
    // the hints). Returns its id.
    virtual uint64_t add(const Lit* lits, int n, const uint64_t* hints, int nh);
    template <class V>
    uint64_t add(const V& lits, const vec<uint64_t>& hints)
    {
        return add((const Lit*)&lits[0], lits.size(), hints.size() ? &hints[0] : nullptr, hints.size());
    }
    uint64_t add(const Lit* lits, int n) { return add(lits, n, nullptr, 0); }

    // A hint that names a RAT candidate in LRAT (written as -id): the clause holds the negated
    // first literal of the added clause; the hints after it refute their resolvent.
    static const uint64_t kNegative = (uint64_t)1 << 63;
    static uint64_t ratHint(uint64_t id) { return id | kNegative; }

    // A variable that no clause of the formula or of the proof has used, at least nvars
    // (extension variables of derivations that need them).
    virtual int freshVar(int nvars);

    // Deletes a clause: LRAT names it by id, DRAT by its literals.
    virtual void remove(uint64_t id, const Lit* lits, int n);

    // The input is complete: writes the steps kept so far.
    void endInput();

    // Writes out the buffer; false once any write has failed.
    bool flush();
    // Flushes and closes the file; false when any write (or the closing) failed.
    bool close();

    // Called once when a write fails (a full disk); the run may end there. Without a hook the
    // rest of the proof is dropped and close() reports the failure.
    void (*on_write_error)(Proof& proof);

protected:
    // A view that writes nothing itself takes the form of the writer it forwards to.
    void setForm(bool lrat, bool binary) { lrat_ = lrat, binary_ = binary; }
    // Feeds an addition to the attached checker (there must be one).
    void feedAdd(uint64_t id, const Lit* lits, int n, const uint64_t* hints, int nh);
    // Test builds: spoils the derived step numbered 'step' (from 1) when BRIVANE_PROOF_FAULT
    // names it (see Proof.cc); scratch holds spoiled literals. Elsewhere it does nothing.
    static void spoilForTest(uint64_t step, const Lit*& lits, int n, int& nh, vec<Lit>& scratch);

private:
    static const uint64_t kDerived = (uint64_t)1 << 62;  // internal ids of derived clauses start here
    static const int kBufferSize = 1 << 20;

    uint64_t external(uint64_t id) const { return id >= kDerived ? id - kDerived + inputs_ + 1 : id; }

    void writeAdd(uint64_t id, const Lit* lits, int n, const uint64_t* hints, int nh);
    void writeRemove(uint64_t id, const Lit* lits, int n);
    bool writeOut(const char* data, int size);
    void fail();

    void room(int bytes)
    {
        if (pos_ + bytes > kBufferSize) flush();
    }
    void putByte(char b) { buf_[pos_++] = b; }
    void putNumber(uint64_t x);      // unsigned varint (binary) room-checked
    void putText(int64_t x);         // decimal and a space, room-checked
    void putLit(Lit p);
    void putId(uint64_t id);         // an id as the format writes it

    ProofChecker* checker_;
    bool silent_;
    vec<int> dimacs_;       // a step's literals for the checker
    vec<Lit> faulty_;       // literals of a step spoiled on purpose (test builds)
    char* buf_;
    int pos_;
    int fd_;
    gzFile gz_;
    char* path_;
    bool lrat_, binary_;
    bool failed_, in_input_;
    uint64_t inputs_;
    uint64_t next_;         // next internal derived id
    uint64_t last_added_;   // external id of the last addition (text LRAT deletions name it)
    int fresh_;             // the next extension variable
    vec<uint64_t> kept_;    // steps of the input phase: kind, size, literals, hint count, hints
};

}  // namespace Ostrel

#endif
