/*
 * Parses the formula and the proof, numbers every clause in order of arrival, and replays the
 * steps to the first empty clause while logging each addition or deletion. It then walks that log
 * in reverse, undoing each step, so that the active flags again describe the clauses present when
 * a lemma was added. A marked lemma is tested by assuming its negation and propagating over
 * watched literals; the clauses behind the conflict are marked in turn and met later in the walk.
 * Checker holds this shared state; its assignment is empty between tests.
 */
#include "bench/drat_backward.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

namespace dratcheck {

namespace {

// Literals as 2 * (v - 1) + negative.
inline unsigned code(int d) { return d > 0 ? 2u * (unsigned)(d - 1) : 2u * (unsigned)(-d - 1) + 1u; }
// The two signs of a variable are neighbouring codes: 3 is 4 and -3 is 5, so flipping the low bit
// negates and halving gives the variable's index.
inline unsigned neg(unsigned l) { return l ^ 1u; }

// A clause's id is its index in clauses, pivot, active, marked and tautology. Ids are not reused:
// a deletion only clears the active flag, so the backward walk can restore the clause by setting
// it again.
struct Checker {
    std::vector<std::vector<unsigned> > clauses;  // deduplicated; propagation reorders them
    std::vector<unsigned> pivot;                  // by clause: its first literal as written
    std::vector<char> active, marked, tautology;
    std::vector<std::vector<int> > watches;  // per literal: clauses watching it
    std::vector<int> units;                  // clauses of one literal
    // Ids stay listed after a deletion, so a lookup has to filter them by active.
    std::map<std::vector<unsigned>, std::vector<int> > byKey;  // sorted literals -> present clause ids
    unsigned nlits = 0;

    // Assignment of one check.
    std::vector<signed char> value;  // per literal: 1 true, -1 false, 0 open
    // The clause that forced the variable, or -1 when it is open or was assumed from the negated
    // lemma.
    std::vector<int> reason;         // per variable
    std::vector<unsigned> trail;

    void grow(unsigned l)
    {
        if (l + 2 > nlits) {
            // Rounds up to an even count, so both signs of the variable get a slot: code 4 or 5
            // gives 6.
            nlits = (l | 1u) + 1;
            watches.resize(nlits);
            value.resize(nlits, 0);
            reason.resize(nlits / 2, -1);
        }
    }

    static std::vector<unsigned> key(const std::vector<unsigned>& c)
    {
        std::vector<unsigned> k = c;
        std::sort(k.begin(), k.end());
        return k;
    }

    int add(const std::vector<int>& lits)
    {
        std::vector<unsigned> c;
        bool taut = false;
        for (int d : lits) {
            unsigned l = code(d);
            grow(l);
            // Repeated literals are dropped while the written order is kept, so c[0] is still the
            // first literal as written, which the RAT check needs as its pivot.
            if (std::find(c.begin(), c.end(), l) != c.end()) continue;
            if (std::find(c.begin(), c.end(), neg(l)) != c.end()) taut = true;
            c.push_back(l);
        }
        const int id = (int)clauses.size();
        clauses.push_back(c);
        pivot.push_back(c.empty() ? 0 : c[0]);
        active.push_back(1);
        marked.push_back(0);
        tautology.push_back(taut);
        byKey[key(c)].push_back(id);
        // A tautology can never propagate or conflict, so it is neither watched nor listed as a
        // unit, but it keeps its byKey entry so that a deletion step can find it.
        if (!taut) {
            if (c.size() == 1) units.push_back(id);
            if (c.size() >= 2) watches[c[0]].push_back(id), watches[c[1]].push_back(id);
        }
        return id;
    }

    // False means that l is already false, a conflict the caller must handle; nothing is changed
    // then. A literal already true keeps its first reason.
    bool assign(unsigned l, int why)
    {
        if (value[l] == 1) return true;
        if (value[l] == -1) return false;
        value[l] = 1, value[neg(l)] = -1;
        reason[l / 2] = why;
        trail.push_back(l);
        return true;
    }

    void reset()
    {
        // Only the variables on the trail are undone. The watches can stay where propagation left
        // them, since any two literals will do while nothing is assigned.
        for (unsigned l : trail) value[l] = value[neg(l)] = 0, reason[l / 2] = -1;
        trail.clear();
    }

    // Unit propagation over the present clauses; the id of a conflicting clause, or -1.
    int propagate(size_t head)
    {
        while (head < trail.size()) {
            const unsigned f = neg(trail[head++]);  // the literal that became false
            std::vector<int>& ws = watches[f];
            size_t i = 0, j = 0;
            int conflict = -1;
            for (; i < ws.size(); i++) {
                const int id = ws[i];
                std::vector<unsigned>& c = clauses[id];
                // Absent clauses keep their watch entries because the walk may make them present
                // again. After a conflict the remaining entries are only copied down, so that the
                // resize below loses none.
                if (!active[id] || conflict >= 0) {
                    ws[j++] = id;
                    continue;
                }
                // Puts the false literal at c[1], leaving c[0] as the one that may satisfy the
                // clause or be forced.
                if (c[0] == f) std::swap(c[0], c[1]);
                if (value[c[0]] == 1) {
                    ws[j++] = id;
                    continue;
                }
                bool moved = false;
                for (size_t k = 2; k < c.size(); k++)
                    if (value[c[k]] != -1) {
                        std::swap(c[1], c[k]);
                        // The new watch is not false while f is, so this appends to another list
                        // than ws and the loop over ws is undisturbed.
                        watches[c[1]].push_back(id);
                        moved = true;
                        break;
                    }
                if (moved) continue;
                // No replacement was found, so all literals but c[0] are false: the clause stays
                // watched here and either conflicts or forces c[0].
                ws[j++] = id;
                if (value[c[0]] == -1)
                    conflict = id;
                else
                    assign(c[0], id);
            }
            ws.resize(j);
            if (conflict >= 0) return conflict;
        }
        return -1;
    }

    // Marks the clauses of the implication graph under the conflict.
    void markConflict(int conflict)
    {
        std::vector<char> seen(nlits / 2, 0);
        std::vector<int> stack = {conflict};
        marked[conflict] = 1;
        while (!stack.empty()) {
            const int id = stack.back();
            stack.pop_back();
            for (unsigned l : clauses[id]) {
                const unsigned v = l / 2;
                // One visit per variable is enough, since it has a single reason. This also skips
                // the literal that a reason clause itself forced.
                if (seen[v]) continue;
                seen[v] = 1;
                const int r = reason[v];
                if (r >= 0 && r != id) marked[r] = 1, stack.push_back(r);
            }
        }
    }

    // Whether the negation of lits (plus the present units) propagates to a conflict; marks
    // the clauses used when it does.
    bool rup(const std::vector<unsigned>& lits)
    {
        reset();
        bool conflict_now = false;
        int conflict = -1;
        for (unsigned l : lits)
            if (!assign(neg(l), -1)) conflict_now = true;  // the clause holds l and ~l
        if (conflict_now) return reset(), true;
        // Units have no watches, so propagation would never find them; they are put on the trail
        // here, after the assumptions, and one that is already false is itself the conflict.
        for (int u : units)
            if (active[u] && !assign(clauses[u][0], u)) {
                conflict = u;
                break;
            }
        if (conflict < 0) conflict = propagate(0);
        if (conflict >= 0) markConflict(conflict);
        reset();
        return conflict >= 0;
    }

    // The caller must have cleared active[id] first, or the lemma could be used to prove itself.
    bool verify(int id, Stats& st)
    {
        st.checked++;
        const std::vector<unsigned> lemma = clauses[id];
        if (tautology[id] || rup(lemma)) return true;
        // The empty clause has no literal to resolve on, so only RUP can justify it.
        if (lemma.empty()) return false;
        // RAT on the first literal: every resolvent with a present clause holding its negation.
        st.rat++;
        const unsigned p = pivot[id];
        // With no present clause holding the negated pivot the loop finds nothing to refute and
        // the lemma is accepted.
        for (size_t d = 0; d < clauses.size(); d++) {
            if (!active[d] || tautology[d]) continue;
            const std::vector<unsigned>& c = clauses[d];
            if (std::find(c.begin(), c.end(), neg(p)) == c.end()) continue;
            // The resolvent keeps the pivot: lemma 3 against clause -3 1 gives 3 1, so both -3 and
            // -1 are assumed.
            std::vector<unsigned> r = lemma;
            for (unsigned l : c)
                if (l != neg(p) && std::find(r.begin(), r.end(), l) == r.end()) r.push_back(l);
            if (!rup(r)) return false;
            // The RAT step depends on this clause too, so if it is a lemma it must pass its own
            // check.
            marked[d] = 1;
        }
        return true;
    }
};

bool readNumbers(const std::string& text, std::vector<std::vector<int> >& out, std::vector<char>* deletions,
                 std::string* error)
{
    std::istringstream in(text);
    std::string line;
    std::vector<int> cur;
    bool del = false;
    while (std::getline(in, line)) {
        size_t p = line.find_first_not_of(" \t\r");
        if (p == std::string::npos || line[p] == 'c' || line[p] == 'p') continue;
        std::istringstream ls(line.substr(p));
        std::string tok;
        while (ls >> tok) {
            // A d counts only at the start of a step and only when deletions are collected; in a
            // formula it falls through and is refused as not a number.
            if (tok == "d" && deletions != nullptr && cur.empty()) {
                del = true;
                continue;
            }
            char* end = nullptr;
            long v = std::strtol(tok.c_str(), &end, 10);
            if (*end != 0) return *error = "not a number: " + tok, false;
            if (v == 0) {
                out.push_back(cur);
                if (deletions) deletions->push_back(del);
                cur.clear(), del = false;
            } else
                cur.push_back((int)v);
        }
    }
    // Clauses may span lines, so a missing 0 shows only at the end of the text; a lone d is caught
    // as well.
    if (!cur.empty() || del) return *error = "the last clause has no terminating 0", false;
    return true;
}

bool readBinary(const std::string& bytes, std::vector<std::vector<int> >& out, std::vector<char>& deletions,
                std::string* error)
{
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char kind = (unsigned char)bytes[i++];
        if (kind != 'a' && kind != 'd') return *error = "bad step byte at offset " + std::to_string(i - 1), false;
        std::vector<int> c;
        for (;;) {
            uint64_t x = 0;
            int shift = 0;
            for (;;) {
                if (i >= bytes.size()) return *error = "truncated binary proof", false;
                const unsigned char b = (unsigned char)bytes[i++];
                // Seven bits per byte, lowest group first, the high bit meaning more follow: 0x82
                // 0x01 is 2 + 128 = 130, literal 65. An odd code is negative, so 7 is -3.
                x |= (uint64_t)(b & 0x7f) << shift;
                shift += 7;
                if (!(b & 0x80)) break;
                if (shift > 35) return *error = "literal too long", false;
            }
            if (x == 0) break;
            if (x < 2) return *error = "bad literal code", false;
            const int v = (int)(x >> 1);
            c.push_back(x & 1 ? -v : v);
        }
        out.push_back(c);
        deletions.push_back(kind == 'd');
    }
    return true;
}

}  // namespace

// The error pointer must not be null, as each rejection writes through it. Counts are added to the
// given stats without clearing them first.
bool checkBackward(const std::string& cnf, const std::string& proof, bool binary, std::string* error, Stats* stats)
{
    Stats local;
    Stats& st = stats ? *stats : local;
    std::string err;
    std::vector<std::vector<int> > formula, steps;
    std::vector<char> dels;
    if (!readNumbers(cnf, formula, nullptr, &err)) return *error = "formula: " + err, false;
    if (!(binary ? readBinary(proof, steps, dels, &err) : readNumbers(proof, steps, &dels, &err)))
        return *error = "proof: " + err, false;

    Checker ch;
    for (const auto& c : formula) {
        // Both inputs have been parsed by now, so a malformed proof is rejected even for such a
        // formula.
        if (c.empty()) return true;  // the formula holds the empty clause
        ch.add(c);
    }
    const int originals = (int)ch.clauses.size();

    // Forwards to the empty clause.
    struct Done {
        bool deletion;
        int id;
    };
    std::vector<Done> done;
    int empty = -1;
    // Steps after the first empty clause are not replayed.
    for (size_t s = 0; s < steps.size() && empty < 0; s++) {
        if (dels[s]) {
            std::vector<unsigned> k;
            for (int d : steps[s]) {
                unsigned l = code(d);
                ch.grow(l);
                if (std::find(k.begin(), k.end(), l) == k.end()) k.push_back(l);
            }
            std::sort(k.begin(), k.end());
            auto it = ch.byKey.find(k);
            int id = -1;
            // Ids are listed in ascending order, so the latest present copy is taken; other copies
            // of the same clause stay present.
            if (it != ch.byKey.end())
                for (int c : it->second)
                    if (ch.active[c]) id = c;
            if (id < 0) return *error = "step " + std::to_string(s + 1) + ": deletion of a clause not present", false;
            ch.active[id] = 0;
            done.push_back({true, id});
        } else {
            st.lemmas++;
            const int id = ch.add(steps[s]);
            done.push_back({false, id});
            if (steps[s].empty()) empty = id;
        }
    }
    if (empty < 0) return *error = "no empty clause", false;

    // Backwards: each marked lemma against the clauses present before it.
    ch.marked[empty] = 1;
    // With clauses 1 2, -1 2, 1 -2, -1 -2 (ids 0 to 3) and proof 2, then empty (ids 4 and 5),
    // checking 5 propagates 2, then 1 from clause 2, and conflicts in clause 3, marking 2, 3 and
    // 4. Lemma 4 is then checked and conflicts through clauses 0 and 1.
    for (size_t s = done.size(); s-- > 0;) {
        const Done& d = done[s];
        if (d.deletion) {
            ch.active[d.id] = 1;
            continue;
        }
        ch.active[d.id] = 0;
        if (!ch.marked[d.id] || d.id < originals) continue;
        if (!ch.verify(d.id, st)) {
            std::string lits;
            for (unsigned l : ch.clauses[d.id]) lits += " " + std::to_string(l & 1 ? -(int)(l / 2 + 1) : (int)(l / 2 + 1));
            *error = "step " + std::to_string(s + 1) + ": lemma" + lits + " is neither RUP nor RAT";
            return false;
        }
    }
    return true;
}

}  // namespace dratcheck
