// A small proof checker for the tests, written from the public formats alone (it shares no code
// with the solver's proof writer): DRAT proofs are checked forwards, every added clause by unit
// propagation (RUP) over the clauses present or, failing that, as RAT on its first literal,
// deletions honoured; LRAT proofs by their hints, each of which must be unit (or, the last,
// falsified) in the order given, RAT steps in the negative-hint form (every present clause
// with the negated first literal named by -id, followed by the hints of its resolvent). Both forms, binary
// and text, are read. The checker is strict: a deletion of a clause that is not present, an id
// that is not fresh, a hint that is satisfied, not unit, unknown or left over after the conflict
// all reject the proof.
#ifndef TESTS_SUPPORT_PROOF_CHECK_H
#define TESTS_SUPPORT_PROOF_CHECK_H

#include <cstdint>
#include <string>
#include <vector>

namespace prooftest {

struct Verdict {
    bool valid = false;     // every step checks
    bool refutes = false;   // and the empty clause is among the added clauses
    std::string error;      // what failed, with the step number
    int steps = 0;
};

// One proof step. An LRAT deletion names its clauses in ids; a DRAT one by lits.
struct Step {
    bool deletion = false;
    int64_t id = 0;            // LRAT: the id of an added clause (the leading id of a text deletion)
    std::vector<int> lits;
    std::vector<int64_t> ids;  // LRAT: hints of an addition, or the deleted ids
};

// Parses a proof; false (with a message) on malformed input.
bool parseProof(const std::string& bytes, bool binary, bool lrat, std::vector<Step>& steps, std::string* error);

// The text form of parsed steps (used to build mutated proofs).
std::string textProof(const std::vector<Step>& steps, bool lrat);

Verdict checkDrat(const std::string& cnf, const std::string& proof, bool binary);
Verdict checkLrat(const std::string& cnf, const std::string& proof, bool binary);

// The four forms a proof can take, and the check of each.
struct Form {
    bool lrat, binary;
    const char* name;
};
extern const Form kForms[4];
Verdict check(const std::string& cnf, const std::string& proof, const Form& form);

}  // namespace prooftest

#endif
