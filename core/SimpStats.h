// The counters of formula simplification, one field each, accumulated over the solver's rounds
// (the "Simplified:" lines of the transcript print them). To count something new, add a field
// here and increment it where it happens.
#ifndef Ostrel_SimpStats_h
#define Ostrel_SimpStats_h

#include <cstdint>

namespace Ostrel {

struct SimpStats {
    uint64_t eliminated = 0;         // variables removed by bounded variable elimination
    uint64_t substituted = 0;        // variables replaced by an equivalent literal
    uint64_t failed_literals = 0;    // failed literals found by probing
    uint64_t subsumed = 0;           // clauses removed by subsumption
    uint64_t strengthened = 0;       // clauses strengthened by self-subsuming resolution
    uint64_t resolvents = 0;         // resolvents added by variable elimination
    uint64_t removed_with_vars = 0;  // clauses removed with the variables eliminated
    uint64_t rounds = 0;             // simplification rounds
    uint64_t restored = 0;           // removed variables restored (a new clause or assumption names them)
    uint64_t xors = 0;               // XOR constraints found
    uint64_t xor_facts = 0;          // facts derived by the elimination of the XOR constraints
    uint64_t gates = 0;              // gates congruence closure extracted (its first pass of a round)
    uint64_t congruent = 0;          // equivalences of congruent gate outputs
    uint64_t congruence_units = 0;   // units from degenerate or contradictory gates
    uint64_t congruence_vars = 0;    // variables substituted after those equivalences
    uint64_t sweep_defs = 0;         // variables sweeping simulated as functions of others
    uint64_t sweep_checked = 0;      // candidate equivalences and units sweeping checked
    uint64_t sweep_equivs = 0;       // equivalences sweeping proved
    uint64_t sweep_units = 0;        // units sweeping proved
};

}  // namespace Ostrel

#endif
