// Formula generators for the tests: a small deterministic random number generator (the same
// sequence on every platform), small random formulas with the awkward features a reader and
// a solver must survive (duplicate and complementary literals, empty clauses, units), and
// medium formulas whose answer is known by construction (pigeonhole, parity on a graph,
// random clauses around a hidden solution).
#ifndef TESTS_SUPPORT_RANDOM_CNF_H
#define TESTS_SUPPORT_RANDOM_CNF_H

#include <cstdint>
#include <string>
#include <vector>

namespace testcnf {

// DIMACS numbering: variable v is 1..vars, a literal is +v or -v.
using Clause = std::vector<int>;

struct Cnf {
    int vars = 0;
    std::vector<Clause> clauses;
};

// splitmix64: fixed seed, fixed sequence, no dependence on the standard library's engines.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t next()
    {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Uniform in 0 .. n-1 (n > 0); the modulo bias is irrelevant at these sizes.
    uint32_t below(uint32_t n) { return (uint32_t)(next() % n); }
    // Uniform in [0, 1).
    double unit() { return (double)(next() >> 11) * (1.0 / 9007199254740992.0); }
    bool chance(double p) { return unit() < p; }

private:
    uint64_t state_;
};

// A small random formula over 3..14 variables: uniform k-SAT or mixed clause lengths 1..5,
// with clause-to-variable ratios spread around the satisfiability threshold, occasional
// duplicate and complementary literals inside a clause, occasional units and empty clauses.
Cnf randomSmallCnf(Rng& rng);

// Uniform random k-SAT (distinct variables within each clause).
Cnf randomKSat(Rng& rng, int vars, int clauses, int k);

// Pigeonhole: pigeons into holes, every pigeon somewhere, no two in one hole. Unsatisfiable
// exactly when pigeons > holes.
Cnf pigeonhole(int pigeons, int holes);

// Parity constraints on a random connected graph of the given number of vertices where every
// vertex has degree 3 or 4 (one variable per edge, the edges at a vertex must sum to the
// vertex's charge modulo 2). Satisfiable exactly when the charges sum to an even number;
// odd_total selects the unsatisfiable variant.
Cnf parityOnGraph(Rng& rng, int vertices, bool odd_total);

// Random 3-SAT around a hidden assignment: only clauses that the assignment satisfies are
// kept, and a clause with t true literals is kept with probability q^(t-1), which hides the
// assignment from a majority vote on literal counts. Satisfiable by construction; the hidden
// assignment is returned through hidden (index v-1 for variable v) when not null.
Cnf hiddenSolution3Sat(Rng& rng, int vars, int clauses, double q, std::vector<bool>* hidden = nullptr);

// Random parity equations over three distinct variables each, every variable in exactly three
// of them, with the right-hand sides of a hidden assignment (so the formula is satisfiable);
// each equation becomes the four clauses that forbid the assignments of the wrong parity.
// There are as many equations as variables (vars is rounded down to a multiple of 3 in use),
// so the solutions are few and well hidden.
Cnf hiddenSolutionXor3(Rng& rng, int vars, std::vector<bool>* hidden = nullptr);

// Factoring n as a product of two factors of the given bit widths, both greater than 1, as a
// multiplier circuit (partial products and ripple-carry adders) whose output is fixed to n.
// Satisfiable exactly when such factors exist: the first factor is variables 1..bits_a (least
// significant first), the second the next bits_b variables.
Cnf factoring(uint64_t n, int bits_a, int bits_b);

// DIMACS text: a "p cnf" header with the given counts, one clause a line.
std::string toDimacs(const Cnf& f);

// Largest variable number that occurs in a clause (0 when none does).
int maxVarUsed(const Cnf& f);

// The formula with each of the literals as a unit clause (assumptions as facts).
Cnf withUnits(Cnf f, const std::vector<int>& units);

// Renames the variables of f at random and shuffles the literals of every clause and the clauses
// (an encoder's order says nothing then).
void renameAndShuffle(Cnf& f, Rng& rng);

}  // namespace testcnf

#endif
