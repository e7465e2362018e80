// A backward DRAT checker for the campaigns, separate from the test suite's forward checker:
// the proof is first replayed forwards up to its empty clause (deletions applied), then walked
// backwards, and only the lemmas that the refutation uses are checked, each against the clauses
// present when it was added: reverse unit propagation, else resolution asymmetric tautology on
// its first literal. The clauses the checks use are marked and their own lemmas checked in
// turn. Deleting a clause that is not present rejects the proof; so does a proof without the
// empty clause.
#ifndef BENCH_DRAT_BACKWARD_H
#define BENCH_DRAT_BACKWARD_H

#include <string>

namespace dratcheck {

struct Stats {
    long lemmas = 0;    // additions read
    long checked = 0;   // lemmas checked (used by the refutation)
    long rat = 0;       // of which needed the RAT check
};

// cnf: DIMACS text; proof: DRAT, binary or text. True when the proof refutes the formula.
bool checkBackward(const std::string& cnf, const std::string& proof, bool binary, std::string* error,
                   Stats* stats = nullptr);

}  // namespace dratcheck

#endif
