// Building small solver states by hand in tests: literals written as DIMACS numbers, clauses
// placed in the arena with their literals in the given order, decisions and trails.
#ifndef Ostrel_tests_solver_builder_h
#define Ostrel_tests_solver_builder_h

#include <cstdlib>
#include <set>
#include <tuple>
#include <vector>

#include "core/Solver.h"
#include "support/brute_force.h"
#include "support/random_cnf.h"

namespace solver_builder {

using namespace Ostrel;

// DIMACS numbers to literals and back.
inline Lit L(int d) { return d > 0 ? mkLit(d - 1) : ~mkLit(-d - 1); }
inline int D(Lit p) { return sign(p) ? -(var(p) + 1) : var(p) + 1; }

inline std::vector<int> dimacs(const vec<Lit>& ps)
{
    std::vector<int> r;
    for (int i = 0; i < ps.size(); i++) r.push_back(D(ps[i]));
    return r;
}

inline std::vector<int> lits(const Clause& c)
{
    std::vector<int> r;
    for (int i = 0; i < c.size(); i++) r.push_back(D(c[i]));
    return r;
}

inline std::vector<int> trailOf(const Solver& S) { return dimacs(S.trail); }

inline void ensureVars(Solver& S, int n)
{
    while (S.nVars() < n) S.newVar();
}

// An input clause through addClause_ (normalised), creating its variables first.
inline bool add(Solver& S, const std::vector<int>& c)
{
    vec<Lit> ps;
    for (int d : c) {
        ensureVars(S, abs(d));
        ps.push(L(d));
    }
    return S.addClause_(ps);
}

// A whole formula through addClause_, its variables created first (a clause that makes the
// formula unsatisfiable at level 0 leaves the solver in that state, as in the program).
inline void loadCnf(Solver& S, const testcnf::Cnf& f)
{
    ensureVars(S, f.vars);
    vec<Lit> ps;
    for (const testcnf::Clause& c : f.clauses) {
        ps.clear();
        for (int d : c) ps.push(L(d));
        S.addClause_(ps);
    }
}

// The solver's model (after l_True) as values by variable.
inline std::vector<testcnf::Value> modelValues(const Solver& S)
{
    std::vector<testcnf::Value> m;
    for (int v = 0; v < S.model.size(); v++)
        m.push_back(S.model[v] == l_True ? testcnf::Value::True
                                         : S.model[v] == l_False ? testcnf::Value::False : testcnf::Value::Undef);
    return m;
}

// A clause allocated with its literals in the given order and attached, but in no list.
inline CRef attachNew(Solver& S, const std::vector<int>& c, bool learnt = false)
{
    vec<Lit> ps;
    for (int d : c) {
        ensureVars(S, abs(d));
        ps.push(L(d));
    }
    CRef cr = S.ca.alloc(ps, learnt);
    S.attachClause(cr);
    return cr;
}

// The same, and a problem clause is also listed in S.clauses.
inline CRef place(Solver& S, const std::vector<int>& c, bool learnt = false)
{
    CRef cr = attachNew(S, c, learnt);
    if (!learnt) S.clauses.push(cr);
    return cr;
}

// Opens a new decision level with the decision d.
inline void decide(Solver& S, int d)
{
    ensureVars(S, abs(d));
    S.newDecisionLevel();
    S.uncheckedEnqueue(L(d), S.decisionLevel());
}

// Every watcher of a clause: (binary family?, list literal, blocker), as DIMACS numbers.
typedef std::tuple<bool, int, int> WatchEntry;
inline std::set<WatchEntry> watchersOf(Solver& S, CRef cr)
{
    std::set<WatchEntry> r;
    for (int v = 0; v < S.nVars(); v++)
        for (int s = 0; s < 2; s++) {
            Lit p = mkLit(v, s);
            for (int bin = 0; bin < 2; bin++) {
                const Solver::WatchList ws = bin ? S.watches_bin[p] : S.watches[p];
                for (int k = 0; k < ws.size(); k++)
                    if (ws[k].cref == cr) r.insert(WatchEntry(bin == 1, D(p), D(ws[k].blocker)));
            }
        }
    return r;
}

// The literals whose lists watch a clause.
inline std::set<int> watchLists(Solver& S, CRef cr)
{
    std::set<int> r;
    for (const WatchEntry& w : watchersOf(S, cr)) r.insert(std::get<1>(w));
    return r;
}

}  // namespace solver_builder

#endif
