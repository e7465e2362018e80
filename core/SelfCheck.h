// The library's checking mode: a copy of every clause a caller gave, in the caller's own
// numbering and before any simplification, against which each answer is checked. A model must
// satisfy every clause and every assumption; a failed set must be part of the assumptions.
// A failed check ends the process with a message on standard error: a wrong answer must never
// reach the caller silently.
#ifndef Ostrel_SelfCheck_h
#define Ostrel_SelfCheck_h

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Ostrel {

class SelfCheck {
public:
    // Literals of the clauses, each clause ended by 0.
    void addLiteral(int32_t lit) { lits.push_back(lit); }

    // val(lit) is lit when true, -lit when false, 0 when unassigned (ipasir_val's contract).
    template <class Val>
    void checkModel(const std::vector<int32_t>& assumptions, Val val) const
    {
        size_t start = 0, index = 0;
        bool sat = false;
        for (size_t i = 0; i < lits.size(); i++) {
            if (lits[i] == 0) {
                if (!sat) fail("a clause is falsified by the model", &lits[start], i - start, index);
                sat = false, start = i + 1, index++;
            } else if (!sat && val(lits[i]) == lits[i])
                sat = true;
        }
        for (size_t i = 0; i < assumptions.size(); i++)
            if (val(assumptions[i]) != assumptions[i]) fail("an assumption does not hold in the model", &assumptions[i], 1, i);
    }

    // failed(lit) tells whether the assumption lit is in the failed set; the set is given as
    // the literals the solver reports, each of which must be an assumption.
    void checkFailed(const std::vector<int32_t>& assumptions, const std::vector<int32_t>& failed_set) const;

    size_t clauses() const;

private:
    std::vector<int32_t> lits;

    [[noreturn]] static void fail(const char* what, const int32_t* lits, size_t n, size_t index);
};

}  // namespace Ostrel

#endif
