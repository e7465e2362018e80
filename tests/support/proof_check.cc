/*
 * Checks clausal proofs against a CNF formula, in DRAT or LRAT form, binary or text. Formula and
 * proof are first parsed in full, and both proof parsers produce the same list of steps, so the
 * checkers deal with one representation. The DRAT check searches for each conflict by unit
 * propagation in DratChecker, while the LRAT check only follows the hints in the step, over a map
 * from id to clause. Steps are taken in order, and a clause is added only after those before it
 * have justified it. The first failure ends the check with its error.
 */
#include "support/proof_check.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <unordered_map>

namespace prooftest {

namespace {

// DIMACS clauses in file order (comments and the header skipped).
bool parseCnf(const std::string& text, std::vector<std::vector<int>>& clauses)
{
    clauses.clear();
    std::vector<int> cur;
    size_t i = 0, n = text.size();
    while (i < n) {
        char ch = text[i];
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') {
            i++;
        } else if (ch == 'c' || ch == 'p') {
            while (i < n && text[i] != '\n') i++;
        } else {
            char* end;
            long v = strtol(text.c_str() + i, &end, 10);
            if (end == text.c_str() + i) return false;
            i = (size_t)(end - text.c_str());
            if (v == 0) {
                clauses.push_back(cur);
                cur.clear();
            } else
                cur.push_back((int)v);
        }
    }
    return cur.empty();
}

// Cursor over a binary proof. It keeps a reference, so the string must outlive it.
struct Reader {
    const std::string& s;
    size_t pos = 0;
    explicit Reader(const std::string& str) : s(str) {}
    bool done() const { return pos >= s.size(); }

    // Seven bits per byte, lowest group first; a set top bit means another byte follows. Bytes 129
    // and 1 give 1 + 128 = 129. The result is false at the end of input or when a tenth byte still
    // asks for more.
    bool varint(uint64_t& out)
    {
        out = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (pos >= s.size()) return false;
            unsigned char b = (unsigned char)s[pos++];
            out |= (uint64_t)(b & 127) << shift;
            if (!(b & 128)) return true;
        }
        return false;
    }
    // The lowest bit is the sign and the rest the magnitude: 6 gives 3, 7 gives -3 and 129 gives
    // -64. A 1 gives 0 just as a 0 does, and so ends a list.
    bool signedNumber(int64_t& out)
    {
        uint64_t u;
        if (!varint(u)) return false;
        out = (u & 1) ? -(int64_t)(u >> 1) : (int64_t)(u >> 1);
        return true;
    }
};

bool parseBinary(const std::string& bytes, bool lrat, std::vector<Step>& steps, std::string* error)
{
    Reader r(bytes);
    int64_t last_added = 0;  // a binary LRAT deletion has no leading id: it is this one
    while (!r.done()) {
        char kind = bytes[r.pos++];
        if (kind != 'a' && kind != 'd') {
            *error = "unknown step byte at offset " + std::to_string(r.pos - 1);
            return false;
        }
        Step st;
        st.deletion = kind == 'd';
        int64_t x;
        if (lrat && !st.deletion) {
            if (!r.signedNumber(st.id) || st.id <= 0) return *error = "bad id", false;
            last_added = st.id;
        } else if (lrat)
            st.id = last_added;
        // The list of literals (DRAT, LRAT additions) or of deleted ids (LRAT deletions).
        for (;;) {
            if (!r.signedNumber(x)) return *error = "truncated step", false;
            if (x == 0) break;
            if (lrat && st.deletion)
                st.ids.push_back(x);
            else
                st.lits.push_back((int)x);
        }
        if (lrat && !st.deletion)
            for (;;) {
                if (!r.signedNumber(x)) return *error = "truncated hints", false;
                if (x == 0) break;
                st.ids.push_back(x);
            }
        steps.push_back(st);
    }
    return true;
}

// Handles one line per step. In LRAT "5 1 -2 0 3 4 0" gives id 5, literals {1, -2} and hints {3,
// 4}, while "5 d 3 4 0" deletes clauses 3 and 4. DRAT lines have neither id nor hints, so "d 1 -2
// 0" names the clause by its literals.
bool parseText(const std::string& text, bool lrat, std::vector<Step>& steps, std::string* error)
{
    size_t i = 0, n = text.size();
    int line = 0;
    while (i < n) {
        size_t eol = text.find('\n', i);
        if (eol == std::string::npos) eol = n;
        std::string l = text.substr(i, eol - i);
        i = eol + 1;
        line++;
        size_t k = l.find_first_not_of(" \t\r");
        if (k == std::string::npos || l[k] == 'c') continue;

        std::vector<std::string> tok;
        size_t p = k;
        while (p < l.size()) {
            size_t q = l.find_first_of(" \t\r", p);
            if (q == std::string::npos) q = l.size();
            if (q > p) tok.push_back(l.substr(p, q - p));
            p = l.find_first_not_of(" \t\r", q);
            if (p == std::string::npos) break;
        }
        auto number = [&](const std::string& t, int64_t& v) {
            char* end;
            v = strtoll(t.c_str(), &end, 10);
            return !t.empty() && *end == '\0';
        };
        Step st;
        size_t t = 0;
        const std::string where = " on line " + std::to_string(line);
        if (lrat) {
            if (tok.empty() || !number(tok[t++], st.id)) return *error = "missing id" + where, false;
        }
        if (t < tok.size() && tok[t] == "d") {
            st.deletion = true;
            t++;
        }
        int64_t v;
        bool closed = false;
        for (; t < tok.size(); t++) {
            if (!number(tok[t], v)) return *error = "bad number" + where, false;
            if (v == 0) {
                closed = true;
                t++;
                break;
            }
            if (lrat && st.deletion)
                st.ids.push_back(v);
            else
                st.lits.push_back((int)v);
        }
        if (!closed) return *error = "unterminated list" + where, false;
        if (lrat && !st.deletion) {
            closed = false;
            for (; t < tok.size(); t++) {
                if (!number(tok[t], v)) return *error = "bad hint" + where, false;
                if (v == 0) {
                    closed = true;
                    t++;
                    break;
                }
                st.ids.push_back(v);
            }
            if (!closed) return *error = "unterminated hints" + where, false;
        }
        // In DRAT anything after the first 0 lands here, since no hint list is read.
        if (t != tok.size()) return *error = "trailing text" + where, false;
        steps.push_back(st);
    }
    return true;
}

//-------------------------------------------------------------------------------------------------
// Assignment over DIMACS literals.

struct Assignment {
    std::vector<signed char> val;  // by variable: 1 true, -1 false, 0 unassigned
    // Literals in the order they became true; undo(to) cuts the list back to an earlier length and
    // clears just those variables.
    std::vector<int> trail;

    void fit(int lit)
    {
        size_t v = (size_t)std::abs(lit);
        if (v >= val.size()) val.resize(v + 1, 0);
    }
    int value(int lit) const
    {
        size_t v = (size_t)std::abs(lit);
        if (v >= val.size() || val[v] == 0) return 0;
        return lit > 0 ? val[v] : -val[v];
    }
    void assign(int lit)
    {
        fit(lit);
        val[(size_t)std::abs(lit)] = lit > 0 ? 1 : -1;
        trail.push_back(lit);
    }
    void undo(size_t to)
    {
        while (trail.size() > to) {
            val[(size_t)std::abs(trail.back())] = 0;
            trail.pop_back();
        }
    }
};

//-------------------------------------------------------------------------------------------------
// Forward DRAT checking with watched literals and a top-level assignment that is rebuilt when a
// clause it rests on is deleted. The literals of all clauses sit in one array.

class DratChecker {
public:
    // A clause is an index into start, len and active, and keeps that index after deletion. Its
    // literals may change places inside its own stretch, as the two watched ones are kept in
    // front.
    std::vector<int> mem;                // literals of all clauses, one after the other
    std::vector<size_t> start;           // by clause
    std::vector<int> len;                // by clause
    std::vector<char> active;            // by clause
    // Only present clauses are listed; equal clauses share a key, and each copy has its own entry.
    std::map<std::vector<int>, std::vector<int>> by_key;  // sorted literals -> clause indices
    struct Watch {
        int clause, blocker;  // blocker: another literal of the clause; when true, skip it
    };
    std::vector<std::vector<Watch>> watches;  // by literal index
    // Entries remain after a deletion, so a user of the list must test active.
    std::vector<std::vector<int>> occurs;     // by literal index: the clauses that hold it
    std::vector<signed char> val;             // by literal index: 1 true, -1 false, 0 unassigned
    // The clause that forced the variable, or -1 when none did, as for an assumption made in rup.
    // undo leaves old entries in place, which is why remove also asks for the value.
    std::vector<int> reason_of;               // by variable: clause index or -1
    std::vector<int> trail;
    size_t qhead = 0;
    // The present clauses are refuted by unit propagation alone. While this holds, added clauses
    // are stored but not watched; a rebuild attaches them.
    bool top_conflict = false;
    // Set when a deletion may have undercut the top-level assignment or conflict; the next rup
    // rebuilds before it relies on either.
    bool dirty = false;

    // Literal 3 maps to 6 and -3 to 7, so variable v needs 2v + 2 slots.
    static size_t idx(int lit) { return 2 * (size_t)std::abs(lit) + (lit < 0); }
    int value(int lit) const { return val[idx(lit)]; }
    void fit(int lit)
    {
        size_t v = (size_t)std::abs(lit);
        if (2 * v + 2 > val.size()) {
            val.resize(2 * v + 2, 0);
            watches.resize(2 * v + 2);
            occurs.resize(2 * v + 2);
            reason_of.resize(v + 1, -1);
        }
    }
    int* lits(int ci) { return &mem[start[ci]]; }

    // Order and repetition are removed, so a deletion finds its clause however the literals are
    // written: {2, -1, 2} becomes {-1, 2}.
    static std::vector<int> key(std::vector<int> c)
    {
        std::sort(c.begin(), c.end());
        c.erase(std::unique(c.begin(), c.end()), c.end());
        return c;
    }

    void enqueue(int lit, int reason)
    {
        val[idx(lit)] = 1;
        val[idx(-lit)] = -1;
        trail.push_back(lit);
        reason_of[(size_t)std::abs(lit)] = reason;
    }
    void undo(size_t to)
    {
        while (trail.size() > to) {
            int l = trail.back();
            val[idx(l)] = val[idx(-l)] = 0;
            trail.pop_back();
        }
    }

    // Propagates the queue; returns false on a conflict.
    bool propagate()
    {
        while (qhead < trail.size()) {
            int p = trail[qhead++];
            // This reference stays valid during the loop: a moved watch goes to the list of a
            // literal that is not false, hence never to this one, and the outer vector does not
            // change size.
            std::vector<Watch>& ws = watches[idx(-p)];  // clauses watching the now false literal -p
            size_t i = 0, j = 0;
            bool conflict = false;
            for (; i < ws.size(); i++) {
                const int ci = ws[i].clause;
                // Not copying the entry to ws[j] drops it, so a deleted clause leaves a watch list
                // when it is first met here.
                if (!active[ci]) continue;
                if (value(ws[i].blocker) == 1) {
                    ws[j++] = ws[i];
                    continue;
                }
                int* c = lits(ci);
                const int n = len[ci];
                // Puts the false literal at position 1. Take {-1, 2, 3} when 1 becomes true: it
                // turns into {2, -1, 3}. If 3 is not false the watch moves to 3; otherwise 2 is
                // enqueued, or the clause is a conflict if 2 is already false.
                if (c[0] == -p) std::swap(c[0], c[1]);
                if (value(c[0]) == 1) {
                    ws[j++] = {ci, c[0]};
                    continue;
                }
                int k = 2;
                for (; k < n; k++)
                    if (value(c[k]) != -1) break;
                if (k < n) {
                    std::swap(c[1], c[k]);
                    watches[idx(c[1])].push_back({ci, c[0]});
                    continue;
                }
                ws[j++] = {ci, c[0]};
                if (value(c[0]) == -1) {
                    conflict = true;
                    // The watches not yet visited must be kept, or their clauses would be lost to
                    // later propagation.
                    for (i++; i < ws.size(); i++) ws[j++] = ws[i];
                    break;
                }
                enqueue(c[0], ci);
            }
            ws.resize(j);
            if (conflict) return false;
        }
        return true;
    }

    // Puts a clause in the watch lists under the top-level assignment and propagates what it
    // implies there.
    void attach(int ci)
    {
        const int n = len[ci];
        if (n == 0) {
            top_conflict = true;
            return;
        }
        int* c = lits(ci);
        // Non-false literals first, so the watches are sound.
        std::stable_partition(c, c + n, [&](int l) { return value(l) != -1; });
        if (n >= 2) {
            watches[idx(c[0])].push_back({ci, c[1]});
            watches[idx(c[1])].push_back({ci, c[0]});
        }
        if (value(c[0]) == -1)
            top_conflict = true;
        else if (value(c[0]) == 0 && (n == 1 || value(c[1]) == -1)) {
            enqueue(c[0], ci);
            if (!propagate()) top_conflict = true;
        }
    }

    // Attaches the active clauses again from an empty assignment. It may stop at the first
    // conflict and leave later clauses unwatched, because rup then accepts at once and any
    // deletion brings another rebuild.
    void rebuild()
    {
        undo(0);
        qhead = 0;
        top_conflict = false;
        for (auto& w : watches) w.clear();
        std::fill(reason_of.begin(), reason_of.end(), -1);
        for (size_t ci = 0; ci < len.size(); ci++)
            if (active[ci]) {
                attach((int)ci);
                if (top_conflict) break;
            }
        dirty = false;
    }

    void add(const std::vector<int>& c)
    {
        for (int l : c) fit(l);
        start.push_back(mem.size());
        len.push_back((int)c.size());
        mem.insert(mem.end(), c.begin(), c.end());
        active.push_back(1);
        by_key[key(c)].push_back((int)len.size() - 1);
        for (int l : c) occurs[idx(l)].push_back((int)len.size() - 1);
        if (!top_conflict) attach((int)len.size() - 1);
    }

    // RUP: the negation of c propagates to a conflict.
    bool rup(const std::vector<int>& c)
    {
        if (dirty) rebuild();
        if (top_conflict) return true;
        for (int l : c) fit(l);
        size_t mark = trail.size();
        size_t q = qhead;
        bool refuted = false;
        for (int l : c) {
            int v = value(l);
            // A true literal settles it at once: either the top level already satisfies c, or c is
            // a tautology such as {1, -1}, where assuming -1 makes the second literal true.
            if (v == 1) {
                refuted = true;
                break;
            }
            if (v == 0) enqueue(-l, -1);
        }
        if (!refuted) refuted = !propagate();
        // Only the assumptions and what followed from them are withdrawn; the top level below mark
        // stays. Watches moved meanwhile can remain where they are, since undoing only frees
        // literals.
        undo(mark);
        qhead = q;
        return refuted;
    }

    // RAT on the first literal p: every resolvent with a present clause holding -p is RUP.
    bool rat(const std::vector<int>& c)
    {
        if (c.empty()) return false;
        const int p = c[0];
        fit(p);
        // Copied because rup calls fit, which can resize occurs and move its lists.
        const std::vector<int> candidates = occurs[idx(-p)];
        for (int ci : candidates) {
            if (!active[ci]) continue;
            // For c = {1, 2} and the clause {-1, 3} this tests {1, 2, 3}; p itself is kept. If no
            // active clause holds -p, c passes without a test.
            std::vector<int> r = c;
            for (int k = 0; k < len[ci]; k++)
                if (lits(ci)[k] != -p) r.push_back(lits(ci)[k]);
            if (!rup(r)) return false;
        }
        return true;
    }

    bool remove(const std::vector<int>& c)
    {
        auto it = by_key.find(key(c));
        if (it == by_key.end() || it->second.empty()) return false;
        // Of several equal copies the newest goes. It leaves by_key before the search for a
        // replacement below, so it cannot be chosen as its own substitute.
        int ci = it->second.back();
        it->second.pop_back();
        active[ci] = 0;
        // A clause the top-level assignment rests on: another unit clause of the same literal
        // takes its place, or the assignment is rebuilt without it.
        for (int k = 0; k < len[ci]; k++) {
            int l = lits(ci)[k];
            size_t v = (size_t)std::abs(l);
            if (reason_of[v] == ci && value(l) == 1) {
                auto u = by_key.find(std::vector<int>{l});
                if (u != by_key.end() && !u->second.empty())
                    reason_of[v] = u->second.back();
                else
                    dirty = true;
            }
        }
        // The clauses behind a top-level conflict are not recorded, so any deletion forces a fresh
        // computation.
        if (top_conflict) dirty = true;
        return true;
    }
};

}  // namespace

bool parseProof(const std::string& bytes, bool binary, bool lrat, std::vector<Step>& steps, std::string* error)
{
    std::string dummy;
    if (error == nullptr) error = &dummy;
    steps.clear();
    return binary ? parseBinary(bytes, lrat, steps, error) : parseText(bytes, lrat, steps, error);
}

std::string textProof(const std::vector<Step>& steps, bool lrat)
{
    std::string out;
    for (const Step& s : steps) {
        if (lrat) out += std::to_string(s.id) + " ";
        if (s.deletion) out += "d ";
        if (lrat && s.deletion) {
            for (int64_t x : s.ids) out += std::to_string(x) + " ";
            out += "0\n";
            continue;
        }
        for (int l : s.lits) out += std::to_string(l) + " ";
        out += "0";
        if (lrat) {
            out += " ";
            for (int64_t x : s.ids) out += std::to_string(x) + " ";
            out += "0";
        }
        out += "\n";
    }
    return out;
}

Verdict checkDrat(const std::string& cnf, const std::string& proof, bool binary)
{
    Verdict v;
    std::vector<std::vector<int>> input;
    if (!parseCnf(cnf, input)) return v.error = "formula does not parse", v;
    std::vector<Step> steps;
    if (!parseProof(proof, binary, false, steps, &v.error)) return v;

    DratChecker ch;
    for (const auto& c : input) ch.add(c);
    for (const Step& s : steps) {
        v.steps++;
        const std::string at = "step " + std::to_string(v.steps);
        if (s.deletion) {
            if (!ch.remove(s.lits)) return v.error = at + ": deleted clause is not present", v;
        } else {
            // RUP is tried first, as it takes a single propagation, and RAT only if that fails;
            // the pivot is the first literal as the proof lists it. The clause joins the set only
            // afterwards, so it cannot support itself.
            if (!ch.rup(s.lits) && !ch.rat(s.lits)) return v.error = at + ": added clause is not RUP", v;
            // valid and refutes are separate: a proof can pass at every step without deriving the
            // empty clause.
            if (s.lits.empty()) v.refutes = true;
            ch.add(s.lits);
        }
    }
    v.valid = true;
    return v;
}

Verdict checkLrat(const std::string& cnf, const std::string& proof, bool binary)
{
    Verdict v;
    std::vector<std::vector<int>> input;
    if (!parseCnf(cnf, input)) return v.error = "formula does not parse", v;
    std::vector<Step> steps;
    if (!parseProof(proof, binary, true, steps, &v.error)) return v;

    std::unordered_map<int64_t, std::vector<int>> db;
    // Input clauses take ids 1 to n in file order; with three of them the first added id must be
    // at least 4. Gaps between ids are allowed.
    for (size_t i = 0; i < input.size(); i++) db[(int64_t)i + 1] = input[i];
    int64_t max_id = (int64_t)input.size();
    int64_t last_added = 0;
    Assignment a;

    for (const Step& s : steps) {
        v.steps++;
        const std::string at = "step " + std::to_string(v.steps);
        if (s.deletion) {
            // In binary form the parser filled in this id itself, so there is nothing to compare.
            if (!binary && s.id != last_added) return v.error = at + ": deletion does not name the last added id", v;
            for (int64_t id : s.ids)
                if (db.erase(id) == 0) return v.error = at + ": deleted id " + std::to_string(id) + " is not present", v;
            continue;
        }
        if (s.id <= max_id) return v.error = at + ": id " + std::to_string(s.id) + " is not fresh", v;
        a.undo(0);
        bool conflict = false;
        for (int l : s.lits) {
            int val = a.value(l);
            if (val == 1) conflict = true;  // a tautology
            if (val == 0) a.assign(-l);
        }
        // One hint: false when it is not a present clause, satisfied, or not unit.
        auto useHint = [&](int64_t id) {
            auto it = db.find(id);
            if (id <= 0 || it == db.end()) return v.error = at + ": hint " + std::to_string(id) + " is not a present clause", false;
            int unassigned = 0, last = 0;
            for (int l : it->second) {
                int val = a.value(l);
                if (val == 1) return v.error = at + ": hint " + std::to_string(id) + " is satisfied", false;
                // Comparing with last counts a literal repeated in a row once, so {4, 4} is unit.
                if (val == 0 && l != last) unassigned++, last = l;
            }
            // With 1 true, the hint {-1, 2} assigns 2 if it is open, and is the conflict if 2 is
            // false.
            if (unassigned == 0)
                conflict = true;
            else if (unassigned == 1)
                a.assign(last);
            else
                return v.error = at + ": hint " + std::to_string(id) + " is not unit", false;
            return true;
        };
        size_t h = 0;
        for (; h < s.ids.size() && s.ids[h] > 0; h++) {
            // Once a conflict is reached no further positive hint is accepted, so a tautology must
            // come without any here.
            if (conflict) return v.error = at + ": hints after the conflict", v;
            if (!useHint(s.ids[h])) return v;
        }
        if (!conflict) {
            // RAT on the first literal p: every present clause with -p is named once by a
            // negative hint, followed by the hints that refute the resolvent.
            if (s.lits.empty()) return v.error = at + ": the hints reach no conflict", v;
            const int p = s.lits[0];
            // Maps a clause id to the half-open range of its hints in s.ids. For {5, -2, 7, 8,
            // -3}, the 5 was used above, clause 2 gets positions 2 up to 4, and clause 3 gets the
            // empty range from 5 to 5.
            std::unordered_map<int64_t, std::pair<size_t, size_t>> groups;
            while (h < s.ids.size()) {
                if (s.ids[h] >= 0) return v.error = at + ": a RAT group without its clause", v;
                size_t b = h + 1, e = b;
                while (e < s.ids.size() && s.ids[e] > 0) e++;
                if (!groups.emplace(-s.ids[h], std::make_pair(b, e)).second)
                    return v.error = at + ": a clause named twice in the RAT hints", v;
                h = e;
            }
            // What the leading hints assigned is shared by all groups; each candidate starts from
            // this point and is undone back to it.
            const size_t base = a.trail.size();
            size_t named = 0;
            for (const auto& entry : db) {
                const std::vector<int>& d = entry.second;
                if (std::find(d.begin(), d.end(), -p) == d.end()) continue;
                auto g = groups.find(entry.first);
                if (g == groups.end() && groups.empty()) return v.error = at + ": the hints reach no conflict", v;
                if (g == groups.end()) return v.error = at + ": RAT candidate " + std::to_string(entry.first) + " has no hints", v;
                named++;
                conflict = false;
                for (int l : d) {
                    if (l == -p) continue;
                    int val = a.value(l);
                    if (val == 1) conflict = true;  // the resolvent is a tautology
                    if (val == 0) a.assign(-l);
                }
                for (size_t k = g->second.first; k < g->second.second; k++) {
                    if (conflict) return v.error = at + ": hints after the conflict", v;
                    if (!useHint(s.ids[k])) return v;
                }
                if (!conflict) return v.error = at + ": RAT candidate " + std::to_string(entry.first) + " is not refuted", v;
                a.undo(base);
            }
            // Each id occurs once in db, so the counts differ only when a group names an absent
            // clause or one without -p.
            if (named != groups.size()) return v.error = at + ": a RAT hint names a clause without the negated pivot", v;
            // Also reached when no clause holds -p and no group is given: then there is nothing to
            // refute.
            conflict = true;
        }
        if (!conflict) return v.error = at + ": the hints reach no conflict", v;
        a.undo(0);
        // Stored after the check, so the hints of a step cannot cite its own id.
        db[s.id] = s.lits;
        max_id = s.id;
        last_added = s.id;
        if (s.lits.empty()) v.refutes = true;
    }
    v.valid = true;
    return v;
}

// Each entry gives lrat, binary and a name; the first two select the checker and the parser in
// check.
const Form kForms[4] = {
    {false, true, "binary DRAT"}, {false, false, "text DRAT"}, {true, true, "binary LRAT"}, {true, false, "text LRAT"}};

Verdict check(const std::string& cnf, const std::string& proof, const Form& form)
{
    return form.lrat ? checkLrat(cnf, proof, form.binary) : checkDrat(cnf, proof, form.binary);
}

}  // namespace prooftest
