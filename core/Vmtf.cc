// The move-to-front queue of the focused mode: every variable in a doubly linked list ordered by
// the stamp of its last bump, the newest last. A conflict moves its analysed variables to the
// end, in the order of their old stamps; a decision takes the newest unassigned variable,
// walking from the search pointer towards older stamps. Everything after the pointer is
// assigned (or no decision variable), so the walk never skips a candidate: a backtrack that
// unassigns a variable of a later stamp moves the pointer there (cancelTrail).
#include <algorithm>

#include "core/Solver.h"

namespace Ostrel {

// Appends the variables created since the last call, as the newest ones.
void Solver::vmtfSync()
{
    for (Var v = vmtf_stamp.size(); v < nVars(); v++) {
        vmtf_prev.push(vmtf_last);
        vmtf_next.push(var_Undef);
        vmtf_stamp.push(++vmtf_clock);
        if (vmtf_last != var_Undef)
            vmtf_next[vmtf_last] = v;
        else
            vmtf_first = v;
        vmtf_last = v;
    }
}

// The variables of add_tmp (the analysed ones, all assigned) go to the end. Sorting by their
// old stamps keeps their relative order, so a variable bumped often stays ahead of one bumped
// once. Being assigned, they keep the search pointer's invariant.
void Solver::vmtfBump()
{
    Lit* const lits = add_tmp;
    const int n = add_tmp.size();
    uint64_t* const stamps = vmtf_stamp;
    Var* const prev = vmtf_prev;
    Var* const next = vmtf_next;
    std::sort(lits, lits + n, [stamps](Lit a, Lit b) { return stamps[var(a)] < stamps[var(b)]; });
    for (int i = 0; i < n; i++) {
        const Var v = var(lits[i]);
        assert(value(v) != l_Undef);
        if (v != vmtf_last) {
            // Unlink, then link at the end.
            if (prev[v] != var_Undef)
                next[prev[v]] = next[v];
            else
                vmtf_first = next[v];
            prev[next[v]] = prev[v];
            prev[v] = vmtf_last;
            next[v] = var_Undef;
            next[vmtf_last] = v;
            vmtf_last = v;
        }
        stamps[v] = ++vmtf_clock;
    }
    vmtf_bumps += (uint64_t)n;
    add_tmp.clear();
}

// A variable made a decision variable while focused (or created then) may stand after the search
// pointer: the pointer moves to it if it is unassigned.
void Solver::vmtfEnable(Var v)
{
    vmtfSync();
    if (value(v) == l_Undef) vmtfUnassigned(v, vmtf_stamp[v]);
}

// The newest unassigned decision variable, at or before the search pointer; none left there
// means every decision variable is assigned.
Lit Solver::vmtfPick()
{
#ifndef NDEBUG
    if (nVars() <= 200) assert(vmtfCheck());
#endif
    const Var* const prev = vmtf_prev;
    const char* const dec = decision;
    Var v = vmtf_search;
    while (v != var_Undef && (value(v) != l_Undef || !dec[v])) v = prev[v];
    if (v == var_Undef) return lit_Undef;
    vmtf_search = v;
    return decisionLit(v, false);
}

// The queue's structure and the search pointer's invariant, walked in full (for tests and
// assertions): the list links every variable once, stamps grow along it, and every variable
// after the pointer is assigned or no decision variable.
bool Solver::vmtfCheck() const
{
    if (vmtf_stamp.size() != nVars() || vmtf_prev.size() != nVars() || vmtf_next.size() != nVars()) return false;
    int count = 0;
    bool after_search = vmtf_search == var_Undef;
    Var last = var_Undef;
    for (Var v = vmtf_first; v != var_Undef; v = vmtf_next[v]) {
        if (++count > nVars()) return false;
        if (vmtf_prev[v] != last) return false;
        if (last != var_Undef && vmtf_stamp[last] >= vmtf_stamp[v]) return false;
        if (after_search && value(v) == l_Undef && decision[v]) return false;
        if (v == vmtf_search) after_search = true;
        last = v;
    }
    return count == nVars() && last == vmtf_last && after_search;
}

}  // namespace Ostrel
