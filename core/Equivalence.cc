// Equivalent literal substitution: the literals of a strongly connected component of the
// binary implication graph are all equivalent. Each is replaced by the component's
// representative, whose two implications with it are derived first (each from its path of
// binary clauses); the substituted variable leaves the formula, its two equivalence clauses go
// to the extension stack.
#include "core/SimpRound.h"

namespace Ostrel {

namespace {

struct Graph {
    vec<int> start;  // by literal code: first edge; start[2n] ends the last
    vec<int> to;     // literal code the edge leads to
    vec<int> via;    // the binary entry the edge comes from
};

// Parent edges of a breadth-first search from root over the edges that stay in comp[root].
void searchFrom(const Graph& g, const vec<int>& comp, int root, vec<int>& parent, vec<int>& reached)
{
    reached.clear();
    reached.push(root);
    parent[root] = -2;
    for (int h = 0; h < reached.size(); h++) {
        int u = reached[h];
        for (int e = g.start[u]; e < g.start[u + 1]; e++) {
            int w = g.to[e];
            if (comp[w] != comp[root] || parent[w] != -1) continue;
            parent[w] = e;
            reached.push(w);
        }
    }
}

// The edges from the root to node, root first; from[e] is the tail of edge e.
void pathTo(const vec<int>& parent, const vec<int>& from, int node, vec<int>& path)
{
    path.clear();
    while (parent[node] >= 0) {
        path.push(parent[node]);
        node = from[parent[node]];
    }
    for (int i = 0, j = path.size() - 1; i < j; i++, j--) {
        int t = path[i];
        path[i] = path[j], path[j] = t;
    }
}

struct Equiv {
    Lit l, rep;
    uint64_t id1, id2;  // (~l | rep), (l | ~rep)
};

}  // namespace

// Rewrites the entries with m into ones with r (given the clause (~m | r) of id just), drops the
// tautologies that come of it.
static bool replaceLit(SimpRound& R, Lit m, Lit r, uint64_t just)
{
    R.cleanOcc(m);
    vec<int> list;
    R.occ[toInt(m)].copyTo(list);
    for (int k = 0; k < list.size(); k++) {
        int i = list[k];
        if (!R.live(i)) continue;
        Clause& c = R.clause(i);
        bool has_r = false, has_nr = false;
        for (int t = 0; t < c.size(); t++) has_r |= c[t] == r, has_nr |= c[t] == ~r;
        R.steps += c.size();
        if (has_nr) {
            R.removeEntry(i, true);
            continue;
        }
        R.tmp2.clear();
        for (int t = 0; t < c.size(); t++)
            if (c[t] != m)
                R.tmp2.push(c[t]);
            else if (!has_r)
                R.tmp2.push(r);
        R.hints.clear();
        R.hints.push(just);
        R.hints.push(R.ids[i]);
        uint64_t nid = R.proofAdd(R.tmp2, R.hints);
        if (R.tmp2.size() == 1) {
            Lit u = R.tmp2[0];
            R.proofDelete(R.ids[i], (const Lit*)c, c.size());
            for (int t = 0; t < c.size(); t++) R.touched[var(c[t])] = 1;
            c.mark(1);
            R.S.ca.free(R.cls[i]);
            R.cls[i] = CRef_Undef;
            if (!R.assignUnit(u, nid)) return false;
            continue;
        }
        R.proofDelete(R.ids[i], (const Lit*)c, c.size());
        R.ids[i] = nid;
        for (int t = 0; t < R.tmp2.size(); t++) c[t] = R.tmp2[t];
        c.shrink(c.size() - R.tmp2.size());
        if (!has_r) R.occ[toInt(r)].push(i);
        for (int t = 0; t < c.size(); t++) R.touched[var(c[t])] = 1;
        R.setSig(i);
        R.enqueue(i);
    }
    R.occ[toInt(m)].clear(true);
    return true;
}

bool SimpRound::substitute()
{
    const int nodes = 2 * S.nVars();
    Graph g;
    g.start.growTo(nodes + 1, 0);
    for (int i = 0; i < cls.size(); i++) {
        if (!live(i) || clause(i).size() != 2) continue;
        const Clause& c = clause(i);
        g.start[toInt(~c[0])]++;
        g.start[toInt(~c[1])]++;
    }
    int sum = 0;
    for (int u = 0; u <= nodes; u++) {
        int cnt = g.start[u];
        g.start[u] = sum;
        sum += cnt;
    }
    if (sum == 0) return true;
    g.to.growTo(sum, 0);
    g.via.growTo(sum, 0);
    vec<int> from(sum, 0), fill(nodes, 0);
    for (int u = 0; u < nodes; u++) fill[u] = g.start[u];
    for (int i = 0; i < cls.size(); i++) {
        if (!live(i) || clause(i).size() != 2) continue;
        const Clause& c = clause(i);
        for (int s = 0; s < 2; s++) {
            int u = toInt(~c[s]);
            int e = fill[u]++;
            g.to[e] = toInt(c[1 - s]);
            g.via[e] = i;
            from[e] = u;
        }
    }
    steps += sum;

    // Tarjan's algorithm, with an explicit stack of (node, next edge).
    vec<int> index(nodes, -1), low(nodes, 0), comp(nodes, -1);
    vec<char> on(nodes, 0);
    vec<int> st, cs_node, cs_edge;
    vec<int> members, member_start;
    int counter = 0, ncomp = 0;
    for (int s = 0; s < nodes; s++) {
        if (index[s] != -1 || g.start[s] == g.start[s + 1]) continue;
        index[s] = low[s] = counter++;
        st.push(s), on[s] = 1;
        cs_node.push(s), cs_edge.push(g.start[s]);
        while (cs_node.size() > 0) {
            int u = cs_node.last();
            int e = cs_edge.last();
            if (e < g.start[u + 1]) {
                cs_edge.last()++;
                int w = g.to[e];
                if (index[w] == -1) {
                    index[w] = low[w] = counter++;
                    st.push(w), on[w] = 1;
                    cs_node.push(w), cs_edge.push(g.start[w]);
                } else if (on[w] && index[w] < low[u])
                    low[u] = index[w];
                continue;
            }
            cs_node.pop(), cs_edge.pop();
            if (cs_node.size() > 0 && low[u] < low[cs_node.last()]) low[cs_node.last()] = low[u];
            if (low[u] == index[u]) {
                member_start.push(members.size());
                int w;
                do {
                    w = st.last();
                    st.pop();
                    on[w] = 0;
                    comp[w] = ncomp;
                    members.push(w);
                } while (w != u);
                ncomp++;
            }
        }
    }
    member_start.push(members.size());

    // The equivalences of every component first, while the edges are the clauses they came from.
    vec<Equiv> eqs;
    vec<int> parent(nodes, -1), parent_n(nodes, -1), reached, reached_n, path;
    vec<uint64_t> h;
    for (int k = 0; k < ncomp; k++) {
        int b = member_start[k], e = member_start[k + 1];
        if (e - b < 2) continue;
        bool consistent = true;
        for (int m = b; m < e; m++)
            if (comp[members[m] ^ 1] == k) consistent = false;
        if (!consistent) continue;  // l and ~l equivalent: left to probing and the search
        int rep = -1;
        for (int pass = 0; pass < 2 && rep < 0; pass++)
            for (int m = b; m < e; m++) {
                int l = members[m];
                if (pass == 0 && !S.isFrozen(l >> 1)) continue;
                if (rep < 0 || (l >> 1) < (rep >> 1)) rep = l;
            }
        if (rep & 1) continue;  // the mirror component, with the positive representative, does it
        searchFrom(g, comp, rep, parent, reached);
        searchFrom(g, comp, rep ^ 1, parent_n, reached_n);
        for (int m = b; m < e; m++) {
            int l = members[m];
            if (l == rep || S.isFrozen(l >> 1)) continue;
            Equiv q;
            q.l = toLit(l), q.rep = toLit(rep);
            // (~l | rep): from ~rep along its path to ~l.
            pathTo(parent_n, from, l ^ 1, path);
            h.clear();
            for (int t = 0; t < path.size(); t++) h.push(ids[g.via[path[t]]]);
            tmp.clear();
            tmp.push(~q.l), tmp.push(q.rep);
            q.id1 = proofAdd(tmp, h);
            // (l | ~rep): from rep along its path to l.
            pathTo(parent, from, l, path);
            h.clear();
            for (int t = 0; t < path.size(); t++) h.push(ids[g.via[path[t]]]);
            tmp.clear();
            tmp.push(q.l), tmp.push(~q.rep);
            q.id2 = proofAdd(tmp, h);
            eqs.push(q);
        }
        for (int t = 0; t < reached.size(); t++) parent[reached[t]] = -1;
        for (int t = 0; t < reached_n.size(); t++) parent_n[reached_n[t]] = -1;
    }

    for (int k = 0; k < eqs.size(); k++) {
        const Equiv q = eqs[k];
        Lit l = q.l, r = q.rep;
        Lit d1[2] = {~l, r}, d2[2] = {l, ~r};
        if (S.value(l) == l_Undef && S.value(r) != l_Undef) {
            h.clear();
            if (lrat()) h.push(S.proof_units[var(r)]);
            bool rt = S.value(r) == l_True;
            h.push(rt ? q.id2 : q.id1);
            tmp.clear();
            tmp.push(rt ? l : ~l);
            uint64_t id = proofAdd(tmp, h);
            if (!assignUnit(rt ? l : ~l, id)) return false;
        } else if (S.value(l) == l_Undef) {
            if (!replaceLit(*this, l, r, q.id1) || !replaceLit(*this, ~l, ~r, q.id2)) return false;
            S.pushExtension(d2, 2, l);
            S.pushExtension(d1, 2, ~l);
            S.var_removed[var(l)] = 2;
            S.setDecisionVar(var(l), false);
            S.removed_vars++;
            S.simp_stats.substituted++;
        }
        proofDelete(q.id1, d1, 2);
        proofDelete(q.id2, d2, 2);
        if (!propagateUnits()) return false;
    }
    return true;
}

}  // namespace Ostrel
