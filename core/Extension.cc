// The extension stack: the clauses removed with a variable (eliminated or substituted), each
// with its witness literal, in removal order. A model of the remaining formula becomes one of
// the whole formula by going over the stack backwards and making the witness true wherever
// its clause is not yet satisfied. A removed variable that comes back into use (an assumption,
// a clause added later, a freeze) gets its clauses back first.
#include "core/Proof.h"
#include "core/Solver.h"

namespace Ostrel {

// Layout of an entry: count, the literals (witness first), count again, so that the stack can
// be read in both directions.
void Solver::pushExtension(const Lit* lits, int n, Lit witness)
{
    ext_stack.push((uint32_t)n);
    ext_stack.push((uint32_t)toInt(witness));
    for (int k = 0; k < n; k++)
        if (lits[k] != witness) ext_stack.push((uint32_t)toInt(lits[k]));
    ext_stack.push((uint32_t)n);
}

void Solver::extendModel()
{
    // A removed variable whose clauses all hold without it keeps this value.
    for (Var v = 0; v < var_removed.size() && v < model.size(); v++)
        if (var_removed[v] && model[v] == l_Undef) model[v] = l_False;
    int i = ext_stack.size();
    while (i > 0) {
        int n = (int)ext_stack[i - 1];
        int b = i - 1 - n;
        bool sat = false;
        for (int k = b; k < i - 1 && !sat; k++) {
            Lit p = toLit((int)ext_stack[k]);
            sat = (model[var(p)] ^ sign(p)) == l_True;
        }
        if (!sat) {
            Lit w = toLit((int)ext_stack[b]);
            model[var(w)] = sign(w) ? l_False : l_True;
        }
        i = b - 1;
    }
}

// A clause given back at level 0: satisfied ones are left out, false literals dropped.
static void addRestored(Solver& S, vec<Lit>& ps)
{
    int j = 0;
    for (int i = 0; i < ps.size(); i++) {
        if (S.value(ps[i]) == l_True) return;
        if (S.value(ps[i]) != l_False) ps[j++] = ps[i];
    }
    ps.shrink(ps.size() - j);
    if (!S.ok) return;
    if (S.proof != nullptr) S.proof->add((const Lit*)(ps.size() ? &ps[0] : nullptr), ps.size());
    if (ps.size() == 0) {
        S.ok = false;
    } else if (ps.size() == 1) {
        S.uncheckedEnqueue(ps[0]);
        if (S.propagate() != CRef_Undef) S.ok = false;
    } else {
        CRef cr = S.ca.alloc(ps, false);
        S.clauses.push(cr);
        S.attachClause(cr);
        if (S.proof != nullptr) S.proofBind(cr);
    }
}

/*
 * The entries whose witness variable is wanted come back, going forwards: a variable removed
 * later than the wanted one that occurs in one of its clauses is wanted as well (its own
 * entries come later on the stack). Variables removed earlier stay removed: their entries
 * only read the restored variables' values.
 */
void Solver::restoreVars(const Lit* lits, int n)
{
    if (removed_vars == 0) return;
    var_removed.growTo(nVars(), 0);
    vec<char> want(nVars(), 0);
    bool any = false;
    for (int k = 0; k < n; k++)
        if (var_removed[var(lits[k])]) want[var(lits[k])] = 1, any = true;
    if (!any) return;
    attachPending();
    assert(decisionLevel() == 0);

    vec<uint32_t> kept;
    vec<Lit> flat;
    vec<int> sizes;
    for (int pos = 0; pos < ext_stack.size();) {
        int m = (int)ext_stack[pos];
        Lit w = toLit((int)ext_stack[pos + 1]);
        if (want[var(w)]) {
            for (int k = 0; k < m; k++) {
                Lit p = toLit((int)ext_stack[pos + 1 + k]);
                if (var_removed[var(p)]) want[var(p)] = 1;
                flat.push(p);
            }
            sizes.push(m);
        } else
            for (int k = 0; k < m + 2; k++) kept.push(ext_stack[pos + k]);
        pos += m + 2;
    }
    kept.moveTo(ext_stack);
    for (Var v = 0; v < nVars(); v++)
        if (want[v] && var_removed[v]) {
            var_removed[v] = 0;
            removed_vars--;
            simp_stats.restored++;
            setDecisionVar(v, true);
        }
    vec<Lit> ps;
    for (int c = 0, at = 0; c < sizes.size(); at += sizes[c], c++) {
        ps.clear();
        for (int k = 0; k < sizes[c]; k++) ps.push(flat[at + k]);
        addRestored(*this, ps);
    }
}

void Solver::freezeVar(Var v)
{
    frozen.growTo(nVars(), 0);
    Lit p = mkLit(v);
    restoreVars(&p, 1);
    frozen[v]++;
}

void Solver::meltVar(Var v)
{
    if (v < frozen.size() && frozen[v] > 0) frozen[v]--;
}

}  // namespace Ostrel
