#include "parallel/SharedFormula.h"

#include <algorithm>
#include <cstdlib>

#include "core/Solver.h"

namespace Ostrel {

namespace {

// A binary or ternary clause of distinct variables: the kinds the solvers may share (a repeated
// literal or a tautology goes through the solver's own clause addition).
bool plainBinary(const int32_t* c, size_t n) { return n == 2 && c[0] != c[1] && c[0] != -c[1]; }
bool plainTernary(const int32_t* c, size_t n)
{
    if (n != 3) return false;
    auto differ = [](int32_t a, int32_t b) { return a != b && a != -b; };
    return differ(c[0], c[1]) && differ(c[0], c[2]) && differ(c[1], c[2]);
}

// Four to kMaxLong literals of distinct variables.
bool plainLong(const int32_t* c, size_t n)
{
    if (n < 4 || n > (size_t)SharedClauses::kMaxLong) return false;
    if (n > 32) {
        std::vector<int32_t> v(c, c + n);
        for (int32_t& x : v) x = x < 0 ? -x : x;
        std::sort(v.begin(), v.end());
        return std::adjacent_find(v.begin(), v.end()) == v.end();
    }
    for (size_t a = 0; a < n; a++)
        for (size_t b = a + 1; b < n; b++)
            if (c[a] == c[b] || c[a] == -c[b]) return false;
    return true;
}

Lit litOf(int32_t x) { return mkLit(x > 0 ? x - 1 : -x - 1, x < 0); }

// Calls f(c, n) for every clause of the flat store.
template <class F>
void eachClause(const std::vector<int32_t>& clauses, F f)
{
    size_t from = 0;
    for (size_t i = 0; i < clauses.size(); i++) {
        if (clauses[i] != 0) continue;
        f(&clauses[from], i - from);
        from = i + 1;
    }
}

// Turns counts by literal (at index toInt(p) + 1) into list starts.
void sumUp(std::vector<uint64_t>& start)
{
    for (size_t l = 1; l < start.size(); l++) start[l] += start[l - 1];
}

}  // namespace

// A solver's own copy of a clause of n literals costs its arena words (four header words and
// the literals) and two watchers; a shared one its counter byte. But every variable of a
// shared one gets a record with room for its longest, its reference and room, and a flag.
void longClauseBytes(int vars, const std::vector<int32_t>& clauses, uint64_t& own, uint64_t& shared)
{
    std::vector<uint32_t> room(vars, 0);
    own = 0;
    shared = 9 * (uint64_t)vars;
    eachClause(clauses, [&](const int32_t* c, size_t n) {
        if (!plainLong(c, n)) return;
        own += 32 + 4 * n;
        shared += 1;
        for (size_t k = 0; k < n; k++) {
            uint32_t& r = room[std::abs(c[k]) - 1];
            r = std::max(r, (uint32_t)n);
        }
    });
    for (uint32_t r : room) shared += r == 0 ? 0 : 24 + 4 * r;
}

// The lists by literal, counted first, then filled.
std::unique_ptr<SharedClauses> buildSharedClauses(int vars, const std::vector<int32_t>& clauses, LongClauses longs,
                                                  int sharers, uint64_t large_bytes, uint64_t solver_bytes)
{
    std::unique_ptr<SharedClauses> sb(new SharedClauses);
    sb->vars = vars;
    sb->start.assign(2 * (size_t)vars + 1, 0);
    sb->tstart.assign(2 * (size_t)vars + 1, 0);
    eachClause(clauses, [&](const int32_t* c, size_t n) {
        if (plainBinary(c, n))
            for (int k = 0; k < 2; k++) sb->start[toInt(~litOf(c[k])) + 1]++;
        else if (plainTernary(c, n))
            for (int k = 0; k < 3; k++) sb->tstart[toInt(~litOf(c[k])) + 1]++;
    });
    sumUp(sb->start);
    sumUp(sb->tstart);
    const bool bins = sb->start.back() != 0, terns = sb->tstart.back() != 0;
    // The longer clauses: shared when that makes each solver smaller (longClauseBytes), and
    // for WhenLarge when it saves at least solver_bytes in each sharer or large_bytes over all.
    uint64_t own = 0, shared = 0;
    if (longs != LongClauses::Never) longClauseBytes(vars, clauses, own, shared);
    bool share_long = own > 0 && (longs == LongClauses::Always || shared < own);
    if (longs == LongClauses::WhenLarge && share_long)
        share_long = own - shared >= solver_bytes || (own - shared) * (uint64_t)sharers >= large_bytes;
    if (share_long) {
        // Counted first, so that the store is allocated once at its size.
        sb->ostart.assign(2 * (size_t)vars + 1, 0);
        size_t count = 0;
        eachClause(clauses, [&](const int32_t* c, size_t n) {
            if (!plainLong(c, n)) return;
            count++;
            for (size_t k = 0; k < n; k++) sb->ostart[toInt(~litOf(c[k])) + 1]++;
        });
        sumUp(sb->ostart);
        sb->lstart.reserve(count + 1);
        sb->lstart.push_back(0);
        sb->lits.reserve(sb->ostart.back());
        eachClause(clauses, [&](const int32_t* c, size_t n) {
            if (!plainLong(c, n)) return;
            for (size_t k = 0; k < n; k++) sb->lits.push_back(litOf(c[k]));
            sb->lstart.push_back(sb->lits.size());
        });
        // Padded by kOccPad entries, which propagation's prefetch may read past a list's end.
        sb->occ.assign(sb->ostart.back() + SharedClauses::kOccPad, 0);
        std::vector<uint64_t> ofill(sb->ostart.begin(), sb->ostart.end() - 1);
        for (uint32_t i = 0; i < sb->longClauses(); i++)
            for (const Lit* k = sb->lbegin(i); k != sb->lend(i); k++) sb->occ[ofill[toInt(~*k)]++] = i;
    }
    if (!bins && !terns && !sb->hasLong()) return nullptr;
    sb->implied.resize(sb->start.back());
    sb->pairs.resize(2 * sb->tstart.back());
    std::vector<uint64_t> fill(sb->start.begin(), sb->start.end() - 1);
    std::vector<uint64_t> tfill(sb->tstart.begin(), sb->tstart.end() - 1);
    eachClause(clauses, [&](const int32_t* c, size_t n) {
        if (plainBinary(c, n)) {
            sb->implied[fill[toInt(~litOf(c[0]))]++] = litOf(c[1]);
            sb->implied[fill[toInt(~litOf(c[1]))]++] = litOf(c[0]);
        } else if (plainTernary(c, n))
            for (int k = 0; k < 3; k++) {
                Lit* pair = &sb->pairs[2 * tfill[toInt(~litOf(c[k]))]++];
                pair[0] = litOf(c[(k + 1) % 3]);
                pair[1] = litOf(c[(k + 2) % 3]);
            }
    });
    if (!bins) std::vector<uint64_t>().swap(sb->start);
    if (!terns) std::vector<uint64_t>().swap(sb->tstart);
    return sb;
}

void loadFormula(Solver& s, const std::vector<int32_t>& clauses, const SharedClauses* sb)
{
    if (sb != nullptr) s.useSharedClauses(sb);
    const bool bins = sb != nullptr && sb->hasBinaries(), terns = sb != nullptr && sb->hasTernaries();
    const bool longs = sb != nullptr && sb->hasLong();
    vec<Lit> lits;
    s.setBulkLoad(true);
    eachClause(clauses, [&](const int32_t* c, size_t n) {
        const bool held = (bins && plainBinary(c, n)) || (terns && plainTernary(c, n)) || (longs && plainLong(c, n));
        lits.clear();
        for (size_t k = 0; k < n; k++) lits.push(litOf(c[k]));
        if (held) {
            // The shared copy holds it. What the solver's own addition would make of it at this
            // point of the formula still happens: a unit is assigned, a false clause ends the
            // formula, and one that would stay a clause is counted (nFormulaClauses).
            int open = 0;
            for (int k = 0; k < lits.size(); k++) {
                const lbool v = s.value(lits[k]);
                if (v == l_True) return;
                open += v == l_Undef;
            }
            if (open >= 2) {
                s.shared_kept++;
                return;
            }
        }
        s.addClause_(lits);
    });
    s.setBulkLoad(false);
}

void exportFormula(const Solver& s, std::vector<int32_t>& out)
{
    out.clear();
    auto dimacs = [](Lit p) { return sign(p) ? -(var(p) + 1) : var(p) + 1; };
    for (int i = 0; i < s.trail.size(); i++) {
        out.push_back(dimacs(s.trail[i]));
        out.push_back(0);
    }
    for (int i = 0; i < s.clauses.size(); i++) {
        const Clause& c = s.ca[s.clauses[i]];
        if (c.mark() == 1) continue;
        for (int k = 0; k < c.size(); k++) out.push_back(dimacs(c[k]));
        out.push_back(0);
    }
}

}  // namespace Ostrel
