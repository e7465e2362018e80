/*
 * Builds CNF formulas for tests: noisy small ones, uniform k-SAT, and structured families whose
 * answer follows from how they are built. Variables are numbered from 1 and a negative literal is
 * a negation, so arrays indexed from 0 are shifted by one against the variables. Randomness comes
 * only from the Rng passed in, and each draw advances it, so adding or reordering draws can change
 * the formulas built afterwards. The remaining functions print a formula as DIMACS, extend it with
 * units, or rename and reorder it without changing its satisfiability.
 */
#include "support/random_cnf.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <utility>

namespace testcnf {

namespace {

int randomLiteral(Rng& rng, int vars)
{
    int v = 1 + (int)rng.below((uint32_t)vars);
    return rng.chance(0.5) ? v : -v;
}

// One clause of the given length over 1..vars; with small probabilities a position repeats an
// earlier literal of the clause or takes its complement.
Clause noisyClause(Rng& rng, int vars, int length)
{
    Clause c;
    for (int i = 0; i < length; i++) {
        // The first position is always a fresh literal, since there is nothing to copy yet. After
        // {3}, a repeat gives {3, 3} and a complement gives {3, -3}, a clause that is always true.
        if (!c.empty() && rng.chance(1.0 / 14))
            c.push_back(c[rng.below((uint32_t)c.size())]);
        else if (!c.empty() && rng.chance(1.0 / 14))
            c.push_back(-c[rng.below((uint32_t)c.size())]);
        else
            c.push_back(randomLiteral(rng, vars));
    }
    return c;
}

// Draws x below the sum of the weights and walks down the list until x falls inside a weight. With
// {1, 6, 8, 3, 1} the sum is 19; x = 9 becomes 8, then 2, which is below 8, so the length is 3.
// The sum must be positive.
int weightedLength(Rng& rng, const std::vector<int>& weights)  // weights[i] for length i+1
{
    int total = 0;
    for (int w : weights) total += w;
    int x = (int)rng.below((uint32_t)total);
    for (size_t i = 0; i < weights.size(); i++) {
        if (x < weights[i]) return (int)i + 1;
        x -= weights[i];
    }
    return (int)weights.size();
}

}  // namespace

Cnf randomSmallCnf(Rng& rng)
{
    Cnf f;
    f.vars = 3 + (int)rng.below(12);
    const int profile = (int)rng.below(4);

    int k = 0;                 // uniform length, or 0 for mixed lengths
    std::vector<int> weights;  // mixed length distribution
    double ratio = 0;
    switch (profile) {
        case 0:  // 3-SAT, the threshold of small formulas lies a little above 4.3
            k = 3, ratio = 3.4 + 2.4 * rng.unit();
            break;
        case 1: {  // 2-, 4- or 5-SAT around their thresholds
            static const int ks[] = {2, 4, 5};
            static const double thresholds[] = {1.0, 9.9, 21.1};
            int pick = (int)rng.below(3);
            // The factor runs from 0.7 to 1.4, so formulas fall on both sides of the threshold:
            // for length 5 the ratio lies between about 14.8 and 29.5.
            k = ks[pick], ratio = thresholds[pick] * (0.7 + 0.7 * rng.unit());
            break;
        }
        case 2:  // mixed lengths, mostly 2 and 3
            weights = {1, 6, 8, 3, 1}, ratio = 1.6 + 2.6 * rng.unit();
            break;
        default:  // mixed lengths, longer clauses
            weights = {1, 3, 6, 6, 4}, ratio = 2.5 + 4.0 * rng.unit();
            break;
    }

    const int m = std::max(1, (int)std::lround(ratio * f.vars));
    // A length of 5 is possible with only 3 variables, because noisyClause may use a variable more
    // than once; randomKSat would never finish on such input.
    for (int i = 0; i < m; i++) f.clauses.push_back(noisyClause(rng, f.vars, k ? k : weightedLength(rng, weights)));

    if (rng.chance(1.0 / 8)) {
        int units = 1 + (int)rng.below(2);
        for (int i = 0; i < units; i++)
            f.clauses.insert(f.clauses.begin() + rng.below((uint32_t)f.clauses.size() + 1),
                             Clause{randomLiteral(rng, f.vars)});
    }
    // An empty clause makes the formula unsatisfiable whatever the rest says. The + 1 lets the
    // insertion point be the end of the list too.
    if (rng.chance(1.0 / 50)) f.clauses.insert(f.clauses.begin() + rng.below((uint32_t)f.clauses.size() + 1), Clause{});
    return f;
}

// Redraws a literal whose variable is already in the clause, whatever its sign, so each clause has
// k distinct variables and is never a tautology. This needs k <= vars, or the inner loop cannot
// end. The same clause may appear twice.
Cnf randomKSat(Rng& rng, int vars, int clauses, int k)
{
    Cnf f;
    f.vars = vars;
    for (int i = 0; i < clauses; i++) {
        Clause c;
        while ((int)c.size() < k) {
            int lit = randomLiteral(rng, vars);
            bool clash = false;
            for (int x : c) clash = clash || std::abs(x) == std::abs(lit);
            if (!clash) c.push_back(lit);
        }
        f.clauses.push_back(c);
    }
    return f;
}

// Each pigeon sits in some hole and no two share one, so the formula is unsatisfiable exactly when
// pigeons > holes. For 3 pigeons and 2 holes there are 6 variables and 3 + 2 * 3 = 9 clauses.
Cnf pigeonhole(int pigeons, int holes)
{
    Cnf f;
    f.vars = pigeons * holes;
    auto x = [holes](int p, int h) { return p * holes + h + 1; };  // pigeon p sits in hole h
    for (int p = 0; p < pigeons; p++) {
        Clause c;
        for (int h = 0; h < holes; h++) c.push_back(x(p, h));
        f.clauses.push_back(c);
    }
    for (int h = 0; h < holes; h++)
        for (int p = 0; p < pigeons; p++)
            for (int q = p + 1; q < pigeons; q++) f.clauses.push_back({-x(p, h), -x(q, h)});
    return f;
}

// Each edge is a variable and each vertex demands that the parity of its edges equals its charge.
// Every edge is counted at both ends, so the parities sum to an even number: an odd total charge
// is unsatisfiable, an even one satisfiable because the graph is connected. At least 3 vertices
// are needed; with 2, every matching repeats the cycle's edge and the search below cannot end.
Cnf parityOnGraph(Rng& rng, int vertices, bool odd_total)
{
    // A random cycle through all vertices plus a random perfect matching that adds no second
    // edge between neighbours: connected, every vertex of degree 3 (vertices is made even).
    const int n = vertices + (vertices & 1);
    std::vector<int> order(n);
    for (int i = 0; i < n; i++) order[i] = i;
    for (int i = n - 1; i > 0; i--) std::swap(order[i], order[rng.below((uint32_t)i + 1)]);

    std::vector<std::pair<int, int>> edges;
    std::set<std::pair<int, int>> present;
    auto key = [](int a, int b) { return std::make_pair(std::min(a, b), std::max(a, b)); };
    for (int i = 0; i < n; i++) {
        edges.push_back(key(order[i], order[(i + 1) % n]));
        present.insert(edges.back());
    }
    for (;;) {
        std::vector<int> perm(n);
        for (int i = 0; i < n; i++) perm[i] = i;
        for (int i = n - 1; i > 0; i--) std::swap(perm[i], perm[rng.below((uint32_t)i + 1)]);
        bool fine = true;
        for (int i = 0; i < n && fine; i += 2) fine = present.count(key(perm[i], perm[i + 1])) == 0;
        // One clash discards the whole matching. edges is extended only after all pairs pass, so a
        // failed try leaves nothing behind.
        if (!fine) continue;
        for (int i = 0; i < n; i += 2) edges.push_back(key(perm[i], perm[i + 1]));
        break;
    }

    // Charges: random, then the last vertex fixes the parity of the total.
    std::vector<int> charge(n);
    int total = 0;
    for (int i = 0; i < n - 1; i++) total += (charge[i] = (int)rng.below(2));
    // If the others sum to 3, the last charge is 0 for an odd total and 1 for an even one.
    charge[n - 1] = ((total & 1) == (odd_total ? 1 : 0)) ? 0 : 1;

    std::vector<std::vector<int>> incident(n);
    for (size_t e = 0; e < edges.size(); e++) {
        incident[edges[e].first].push_back((int)e + 1);
        incident[edges[e].second].push_back((int)e + 1);
    }

    Cnf f;
    f.vars = (int)edges.size();
    for (int v = 0; v < n; v++) {
        const std::vector<int>& es = incident[v];
        const int d = (int)es.size();
        // Forbid every assignment of the incident edges whose parity differs from the charge.
        for (int a = 0; a < (1 << d); a++) {
            if ((__builtin_popcount((unsigned)a) & 1) == charge[v]) continue;
            Clause c;
            // The clause is false only under assignment a, so set bits become negative literals.
            // With charge 1, edges 4, 7, 9 and a = 3 (4 and 7 true), the parity is 0 and the
            // clause is {-4, -7, 9}. A vertex of degree 3 gets four clauses.
            for (int i = 0; i < d; i++) c.push_back(((a >> i) & 1) ? -es[i] : es[i]);
            f.clauses.push_back(c);
        }
    }
    return f;
}

Cnf hiddenSolution3Sat(Rng& rng, int vars, int clauses, double q, std::vector<bool>* hidden)
{
    std::vector<bool> sigma(vars);
    for (int v = 0; v < vars; v++) sigma[v] = rng.chance(0.5);

    Cnf f;
    f.vars = vars;
    while ((int)f.clauses.size() < clauses) {
        Clause c = randomKSat(rng, vars, 1, 3).clauses[0];
        int t = 0;
        for (int lit : c) t += (lit > 0) == sigma[std::abs(lit) - 1];
        // t counts the literals true under sigma. Dropping t = 0 keeps sigma a solution; the
        // others are kept with probability q^(t-1), so q = 0.5 gives 1, 0.5 and 0.25 for t = 1, 2,
        // 3. A smaller q weakens the literals' lean towards sigma.
        if (t > 0 && rng.chance(std::pow(q, t - 1))) f.clauses.push_back(c);
    }
    if (hidden != nullptr) *hidden = sigma;
    return f;
}

Cnf hiddenSolutionXor3(Rng& rng, int vars, std::vector<bool>* hidden)
{
    std::vector<bool> sigma(vars);
    for (int v = 0; v < vars; v++) sigma[v] = rng.chance(0.5);

    // Three rounds; each shuffles the variables and cuts them into triples, so every variable
    // sits in exactly three equations and none can be eliminated by counting occurrences.
    Cnf f;
    f.vars = vars;
    for (int round = 0; round < 3; round++) {
        std::vector<int> perm(vars);
        for (int v = 0; v < vars; v++) perm[v] = v + 1;
        for (int i = vars - 1; i > 0; i--) std::swap(perm[i], perm[rng.below((uint32_t)i + 1)]);
        // Variables left over after the last full triple sit out the round, so three equations per
        // variable holds when vars is a multiple of 3.
        for (int e = 0; e + 3 <= vars; e += 3) {
            const int xs[3] = {perm[e], perm[e + 1], perm[e + 2]};
            int rhs = 0;
            // The right side is computed from sigma, which therefore satisfies every equation.
            for (int x : xs) rhs ^= sigma[x - 1] ? 1 : 0;
            for (int m = 0; m < 8; m++) {
                if ((__builtin_popcount((unsigned)m) & 1) == rhs) continue;
                Clause c;
                for (int i = 0; i < 3; i++) c.push_back(((m >> i) & 1) ? -xs[i] : xs[i]);
                f.clauses.push_back(c);
            }
        }
    }
    if (hidden != nullptr) *hidden = sigma;
    return f;
}

// Encodes a * b = n as a shift-and-add multiplier, satisfiable exactly when n has factors of at
// least 2 that fit the given widths. n must fit in bits_a + bits_b bits, since higher bits are not
// constrained. The factor bits take the first variables, lowest bit first: a[i] is i + 1 and b[j]
// is bits_a + j + 1.
Cnf factoring(uint64_t n, int bits_a, int bits_b)
{
    Cnf f;
    auto fresh = [&f]() { return ++f.vars; };
    std::vector<int> a(bits_a), b(bits_b);
    for (int& x : a) x = fresh();
    for (int& x : b) x = fresh();

    const int width = bits_a + bits_b;
    const int zero = fresh();
    f.clauses.push_back({-zero});

    auto andGate = [&](int x, int y) {
        int z = fresh();
        f.clauses.push_back({-z, x});
        f.clauses.push_back({-z, y});
        f.clauses.push_back({z, -x, -y});
        return z;
    };
    // s = x xor y xor c and carry = majority(x, y, c); returns {s, carry}.
    auto fullAdder = [&](int x, int y, int c) {
        int s = fresh(), carry = fresh();
        const int in[3] = {x, y, c};
        for (int m = 0; m < 16; m++) {  // forbid every (x, y, c, s) whose s is not the parity
            int parity = __builtin_popcount((unsigned)(m & 7)) & 1;
            if (((m >> 3) & 1) == parity) continue;
            Clause cl;
            for (int i = 0; i < 3; i++) cl.push_back(((m >> i) & 1) ? -in[i] : in[i]);
            cl.push_back(((m >> 3) & 1) ? -s : s);
            f.clauses.push_back(cl);
        }
        // Among three bits two always agree, and that pair decides the majority, so these six
        // clauses fix carry in both directions.
        for (int i = 0; i < 3; i++)
            for (int j = i + 1; j < 3; j++) {
                f.clauses.push_back({-in[i], -in[j], carry});
                f.clauses.push_back({in[i], in[j], -carry});
            }
        return std::make_pair(s, carry);
    };

    std::vector<int> acc(width, zero);
    for (int j = 0; j < bits_b; j++) {
        int carry = zero;
        for (int k = 0; k < width; k++) {
            // Row j adds a shifted left by j where b[j] is set: for j = 2, column k = 3 takes a[1]
            // and b[2]. The carry out of the top column can be dropped, because a partial sum
            // never exceeds the full product, which fits in width bits.
            int addend = (k >= j && k - j < bits_a) ? andGate(a[k - j], b[j]) : zero;
            std::pair<int, int> sc = fullAdder(acc[k], addend, carry);
            acc[k] = sc.first;
            carry = sc.second;
        }
    }
    // The test k < 64 must come first, as shifting a 64-bit value by 64 or more is undefined;
    // those product bits are forced to 0.
    for (int k = 0; k < width; k++) f.clauses.push_back({(k < 64 && ((n >> k) & 1)) ? acc[k] : -acc[k]});

    // Neither factor is 0 or 1: each has a set bit above bit 0.
    Clause big_a(a.begin() + 1, a.end()), big_b(b.begin() + 1, b.end());
    // With a width of 1 this clause is empty and the formula unsatisfiable, which is right, as one
    // bit cannot hold a factor of 2 or more.
    f.clauses.push_back(big_a);
    f.clauses.push_back(big_b);
    return f;
}

std::string toDimacs(const Cnf& f)
{
    std::ostringstream s;
    s << "p cnf " << f.vars << " " << f.clauses.size() << "\n";
    for (const Clause& c : f.clauses) {
        for (int lit : c) s << lit << " ";
        s << "0\n";
    }
    return s.str();
}

int maxVarUsed(const Cnf& f)
{
    int m = 0;
    for (const Clause& c : f.clauses)
        for (int lit : c) m = std::max(m, std::abs(lit));
    return m;
}

Cnf withUnits(Cnf f, const std::vector<int>& units)
{
    for (int a : units) {
        f.clauses.push_back({a});
        f.vars = std::max(f.vars, std::abs(a));
    }
    return f;
}

// Permutes the variables, the literals in each clause and the clauses. Signs are kept and perm[0]
// stays 0, since 0 is no variable. The formula needs at least one clause: size() - 1 is unsigned
// and would wrap on an empty list.
void renameAndShuffle(Cnf& f, Rng& rng)
{
    std::vector<int> perm(f.vars + 1);
    for (int v = 0; v <= f.vars; v++) perm[v] = v;
    for (int v = f.vars; v > 1; v--) std::swap(perm[v], perm[1 + rng.below((uint32_t)v)]);
    for (Clause& cl : f.clauses) {
        for (int& l : cl) l = l > 0 ? perm[l] : -perm[-l];
        for (int j = (int)cl.size() - 1; j > 0; j--) std::swap(cl[j], cl[rng.below((uint32_t)j + 1)]);
    }
    for (size_t i = f.clauses.size() - 1; i > 0; i--) std::swap(f.clauses[i], f.clauses[rng.below((uint32_t)i + 1)]);
}

}  // namespace testcnf
