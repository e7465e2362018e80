// The proof of what Gaussian elimination reads off: a sum of XOR constraints of the formula,
// derived clause by clause. A constraint over k variables is its 2^(k-1) clauses; the sum of
// two constraints is derived from theirs by resolution on the variables they share. The
// running sum of many constraints is kept as a chain of short constraints linked by extension
// variables (each defined as the XOR of a few variables, by RAT steps), so that every single
// sum stays narrow and the proof grows with the number of constraints, not exponentially.
#ifndef Ostrel_GaussProof_h
#define Ostrel_GaussProof_h

#include <cstdint>
#include <vector>

#include "core/SolverTypes.h"

namespace Ostrel {

struct SimpRound;

// An XOR constraint present in the proof as all its clauses.
struct ProofXor {
    std::vector<Var> vars;      // sorted
    bool rhs = false;           // the sum of the variables
    std::vector<uint64_t> ids;  // LRAT ids by mask (bit j set: vars[j] is negative in the clause)
    bool owned = false;         // derived here, so deleted when no longer needed
};

class XorDerivation {
public:
    // lines: the most clauses the derivations may write.
    XorDerivation(SimpRound& R, int64_t lines);

    // A constraint of the formula; ids: the LRAT ids of its clauses by mask (2^k entries).
    void addInput(const Var* vars, int k, bool rhs, const uint64_t* ids);

    // Derives the sum of the listed constraints of the formula, variables assigned at level 0
    // dropped. False when the budget or the width of a sum stops it: then nothing derived is
    // left in the proof. Refuted: the empty clause came on the way (out then has no variable).
    bool derive(const std::vector<int>& rows, ProofXor& out);
    bool refuted() const { return refuted_; }
    // Deletes a derived constraint that is not used.
    void discard(ProofXor& x) { drop(x); }

    // The id of the clause of x with these literals.
    static uint64_t idOf(const ProofXor& x, const Lit* lits, int n);

private:
    struct Piece {
        ProofXor x;
        Var left, right;  // the extension variables shared with the neighbours (var_Undef at the ends)
    };

    uint64_t write(const std::vector<Var>& vars, unsigned mask, const uint64_t* hints, int nh, int pivot = -1);
    void erase(const std::vector<Var>& vars, unsigned mask, uint64_t id);
    void drop(ProofXor& x);
    bool sum(const ProofXor& a, const ProofXor& b, ProofXor& out);
    uint64_t node(int t, unsigned alpha, unsigned beta);
    void define(const std::vector<Var>& f, Var d, ProofXor& out);
    void reduce(const ProofXor& in, ProofXor& out);
    bool absorb(ProofXor& c);
    void reindex();
    void order(const std::vector<int>& rows, std::vector<int>& out);
    void clear();

    SimpRound& R;
    bool lrat_;
    bool refuted_ = false;
    int64_t lines_;
    std::vector<ProofXor> inputs_;
    std::vector<Piece> chain_;
    std::vector<int> pos_;       // by variable of the formula: its piece in the chain, or -1
    std::vector<Var> placed_;    // the variables pos_ holds
    // The sum in progress (node): its operands, the variables of the result and the shared ones.
    const ProofXor *a_, *b_;
    std::vector<Var> outv_, shared_, scratch_;
    std::vector<int> a_out_, a_sh_, b_out_, b_sh_;
};

}  // namespace Ostrel

#endif
