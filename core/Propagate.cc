// Assignment, unit propagation and backtracking. Chronological backtracking means the trail is
// not ordered by level: an implied literal gets the highest level among its reason's other
// literals, and a backtrack keeps the surviving lower-level literals wherever they stand.
#include <cmath>

#include "core/ChbDecay.h"
#include "core/SharedClauses.h"
#include "core/Solver.h"

namespace Ostrel {

// Assigns p; in CHB mode also starts its conflict counters and applies the decay that was
// pending since it was last unassigned (0.95 per conflict in between).
void Solver::uncheckedEnqueue(Lit p, int level, CRef from)
{
    assert(value(p) == l_Undef);
    Var x = var(p);
    if (!VSIDS) chbOnAssign(x);

    setTrue(p);
    vardata[x] = mkVarData(from, level);
    trail.push_(p);
}

void Solver::chbOnAssign(Var x)
{
    if (chb_later) writeChbScores();
    picked[x] = (uint32_t)conflicts;
    conflicted[x] = 0;
    almost_conflicted[x] = 0;
    uint32_t age = (uint32_t)conflicts - canceled[x];
    if (age > 0) {
        activity_CHB[x] *= ChbDecay::of(age);
        if (order_heap_CHB.inHeap(x)) order_heap_CHB.increase(x);
    }
}

namespace {

// The value of a literal as a small number: 0 true, 1 false, 2 unassigned.
inline unsigned litValue(const lbool* vals, Lit p) { return (unsigned)toInt(vals[toInt(p)]); }

}  // namespace

/*_________________________________________________________________________________________________
|  propagateWatches<Search> : [void]  ->  [CRef]
|
|  The propagation loop of the search (Search = true, by propagate) and of vivification
|  (Search = false, by simplePropagate). Binary clauses go first and never touch the arena: the
|  watcher's blocker is the other literal. A conflict in a binary clause returns at once. The
|  search's loop counts the literals it propagates (a binary conflict drops the call's count)
|  and records levels: a unit long clause found below the current level is assigned at the
|  highest level of its other literals and re-watched by the literal of that level, so that a
|  later chronological backtrack finds it watched correctly. Vivification records no levels and
|  counts nothing. Both leave the watch lists in the same state.
|
|  The value array and the arena do not move while the loop runs (it allocates no clause and
|  assigning writes in place), so their bases are read once. Most of the loop's time is spent
|  waiting for memory: the first read of a clause and of a watch list. The lists of the next
|  literal, and the clause two watchers ahead whenever a clause is read, are prefetched so that
|  those reads overlap. Watchers kept for their true blocker take a short loop of their own.
|________________________________________________________________________________________________@*/
template <bool Search>
CRef Solver::propagateWatches()
{
    CRef confl = CRef_Undef;
    int num_props = 0;
    watches.cleanAll();
    watches_bin.cleanAll();

    const lbool* const vals = assigns;
    uint32_t* const arena = ca.base();
    const int dl = decisionLevel();

    while (qhead < trail.size()) {
        Lit p = trail[qhead++];  // 'p' is enqueued fact to propagate.
        const Lit false_lit = ~p;
        // The lists of the next literal to propagate, if it is already known, are most often
        // not in the cache: start loading them now.
        if (qhead < trail.size()) {
            Lit next = trail[qhead];
            __builtin_prefetch(watches[next].data());
            __builtin_prefetch(watches_bin[next].data());
        }
        int currLevel = Search ? level(var(p)) : 0;
        if (Search) num_props++;

        // Binary clauses first. Enqueueing changes no watch list, so the list is read in place.
        {
            WatchList ws_bin = watches_bin[p];
            const Watcher* bin = ws_bin.data();
            const Watcher* bin_end = bin + ws_bin.size();
            for (; bin != bin_end; bin++) {
                Lit the_other = bin->blocker;
                unsigned v = litValue(vals, the_other);
                if (v == 1) return bin->cref;
                if (v > 1) {
                    if (Search)
                        uncheckedEnqueue(the_other, currLevel, bin->cref);
                    else
                        simpleUncheckEnqueue(the_other, bin->cref);
                }
            }
        }
        // Then the clauses shared with other solvers: an implied literal's clause is kept by
        // its variable (shared_why), a conflict in the arena's record for its size.
        if (shared_cls != nullptr) {
            const SharedClauses& sc = *shared_cls;
            Lit* const why = shared_why;
            if (sc.hasBinaries()) {
                const Lit* b = sc.begin(p);
                const Lit* const b_end = sc.end(p);
                for (; b != b_end; b++) {
                    const Lit the_other = *b;
                    unsigned v = litValue(vals, the_other);
                    if (v == 0) continue;
                    if (v == 1) {
                        Clause& c = *reinterpret_cast<Clause*>(arena + bin_conflict);
                        c[0] = the_other;
                        c[1] = false_lit;
                        return bin_conflict;
                    }
                    Lit* const w = why + 2 * var(the_other);
                    w[0] = false_lit;
                    w[1] = lit_Undef;
                    if (Search)
                        uncheckedEnqueue(the_other, currLevel, CRef_Shared);
                    else
                        simpleUncheckEnqueue(the_other, CRef_Shared);
                }
            }
            // Ternary clauses are in the lists of all three literals: every clause with ~p is
            // looked at, and one false other literal makes it unit (both: a conflict).
            if (sc.hasTernaries()) {
                const Lit* t = sc.tbegin(p);
                const Lit* const t_end = sc.tend(p);
                for (; t != t_end; t += 2) {
                    const unsigned vq = litValue(vals, t[0]), vr = litValue(vals, t[1]);
                    if (vq == 0 || vr == 0 || vq + vr == 4) continue;
                    if (vq + vr == 2) {
                        // Counted like a conflict of the watched clauses (the search's schedules
                        // count propagations), p's watch lists untouched.
                        confl = ternaryConflict(false_lit, t[0], t[1]);
                        qhead = trail.size();
                        goto Done;
                    }
                    const Lit implied = vq == 1 ? t[1] : t[0];
                    const Lit other = vq == 1 ? t[0] : t[1];
                    Lit* const w = why + 2 * var(implied);
                    w[0] = false_lit;
                    w[1] = other;
                    if (Search) {
                        const int lo = level(var(other));
                        uncheckedEnqueue(implied, lo > currLevel ? lo : currLevel, CRef_Shared);
                    } else
                        simpleUncheckEnqueue(implied, CRef_Shared);
                }
            }
            // Longer clauses, by counting: each clause with ~p has one literal fewer left; one
            // left makes it unit unless that one is true (or false: a conflict), none a
            // conflict. A literal propagated again after a chronological backtrack counts
            // nothing but still looks at its clauses, one of whose literals may have been undone.
            if (sc.hasLong() && var(p) < sc.vars) {
                const bool fresh = !long_counted[var(p)];
                long_counted[var(p)] = 1;
                uint8_t* const left = long_left;
                const uint32_t* o = sc.obegin(p);
                const uint32_t* const o_end = sc.oend(p);
                // The counts first, in a loop of their own (the lists end in padding, so the
                // counter a few entries ahead is prefetched without a test), then the clauses
                // with at most one literal left.
                long_units.clear();
                if (fresh)
                    for (; o != o_end; o++) {
                        __builtin_prefetch(left + o[SharedClauses::kOccPad]);
                        if (--left[*o] <= 1) long_units.push(*o);
                    }
                else
                    for (; o != o_end; o++)
                        if (left[*o] <= 1) long_units.push(*o);
                for (int u = 0; u < long_units.size(); u++) {
                    const uint32_t ci = long_units[u];
                    const Lit* k = sc.lbegin(ci);
                    const Lit* const k_end = sc.lend(ci);
                    Lit implied = lit_Undef;
                    unsigned v = 1;
                    for (; k != k_end && (v = litValue(vals, *k)) != 0; k++)
                        if (v == 2) implied = *k;
                    if (v == 0) continue;
                    if (implied == lit_Undef) {
                        confl = sharedLongConflict(ci);
                        qhead = trail.size();
                        goto Done;
                    }
                    // The implied literal's level is the highest of the others.
                    int lvl = currLevel;
                    const CRef cr = sharedLongUnit(ci, implied, Search && currLevel != dl, lvl);
                    if (Search)
                        uncheckedEnqueue(implied, lvl, cr);
                    else
                        simpleUncheckEnqueue(implied, cr);
                }
            }
        }

        WatchList ws = watches[p];
        Watcher *i, *j, *end;
        for (i = j = ws.data(), end = i + ws.size();;) {
            // Watchers whose blocker is true are kept without reading their clause.
            while (i != end && litValue(vals, i->blocker) == 0) *j++ = *i++;
            if (i == end) break;
            // This clause is read now; the one two watchers ahead starts loading meanwhile.
            // Near the list's end the current clause is named instead, which costs no branch.
            const Watcher* const ahead = i + 2;
            __builtin_prefetch(arena + (ahead < end ? ahead : i)->cref);

            // Make sure the false literal is data[1]:
            CRef cr = i->cref;
            Clause& c = *reinterpret_cast<Clause*>(arena + cr);
            Lit* lits = &c[0];
            // One of the two watched literals is false_lit: the other one goes first, written
            // without a branch on which position held it.
            assert(lits[0] == false_lit || lits[1] == false_lit);
            const Lit first = toLit(toInt(lits[0]) ^ toInt(lits[1]) ^ toInt(false_lit));
            lits[0] = first;
            lits[1] = false_lit;
            i++;

            // If 0th watch is true, then clause is already satisfied. It is not the blocker then:
            // the blocker of this watcher is not true.
            Watcher w = Watcher(cr, first);
            if (litValue(vals, first) == 0) {
                *j++ = w;
                continue;
            }

            // Look for new watch:
            const int size = c.size();
            for (int k = 2; k < size; k++)
                if (litValue(vals, lits[k]) != 1) {
                    // The new watch is taken from the register, not read back after the stores.
                    const Lit watch = lits[k];
                    lits[1] = watch;
                    lits[k] = false_lit;
                    watches[~watch].push(w);
                    goto NextClause;
                }

            // Did not find watch -- clause is unit under assignment:
            *j++ = w;
            if (litValue(vals, first) == 1) {
                confl = cr;
                qhead = trail.size();
                // Copy the remaining watches:
                while (i < end) *j++ = *i++;
            } else if (!Search) {
                simpleUncheckEnqueue(first, cr);
            } else if (currLevel == dl) {
                uncheckedEnqueue(first, currLevel, cr);
            } else if (assignAtHighestLevel(c, first, currLevel, cr)) {
                j--;  // this clause is now watched by the literal of the highest level
            }

        NextClause:;
        }
        ws.shrink(i - j);
    }
Done:
    if (Search) {
        propagations += num_props;
        simpDB_props -= num_props;
    }

    return confl;
}

template CRef Solver::propagateWatches<false>();

// A clause that became unit below the current level: its implied literal gets the highest level
// among the other literals, and the clause is re-watched by the literal of that level (true when
// it was, so that the caller drops the watcher it kept).
__attribute__((noinline)) bool Solver::assignAtHighestLevel(Clause& c, Lit first, int currLevel, CRef cr)
{
    int nMaxLevel = currLevel;
    int nMaxInd = 1;
    // pass over all the literals in the clause and find the one with the biggest level
    for (int nInd = 2; nInd < c.size(); ++nInd) {
        int nLevel = level(var(c[nInd]));
        if (nLevel > nMaxLevel) {
            nMaxLevel = nLevel;
            nMaxInd = nInd;
        }
    }

    bool moved = nMaxInd != 1;
    if (moved) {
        std::swap(c[1], c[nMaxInd]);
        watches[~c[1]].push(Watcher(cr, first));
    }

    uncheckedEnqueue(first, nMaxLevel, cr);
    return moved;
}

CRef Solver::propagate()
{
    attachPending();
    return propagateWatches<true>();
}

// Undoes every assignment above 'bLevel'. Literals of levels at or below it that stand above
// the level's end survive and are re-appended in their order, to be propagated again. In CHB
// mode an undone variable is rewarded by its share of conflicts while it was assigned.
// The mode and the phase-saving setting are fixed for the whole call, so they are read once:
// phases are saved for the trail positions from save_from on.
void Solver::cancelUntil(int bLevel)
{
    if (decisionLevel() > bLevel) {
        const int lim = trail_lim[bLevel];
        if (shared_cls != nullptr && shared_cls->hasLong()) uncountLong(lim, bLevel);
        const int save_from = phase_saving > 1 ? 0 : phase_saving == 1 ? trail_lim.last() + 1 : INT32_MAX;
        if (focused)
            cancelTrail<kTrailQueue>(bLevel, lim, save_from);
        else if (VSIDS)
            cancelTrail<kTrailVsids>(bLevel, lim, save_from);
        else
            cancelTrail<kTrailChb>(bLevel, lim, save_from);
        qhead = lim;
        trail.shrink(trail.size() - lim);
        trail_lim.shrink(trail_lim.size() - bLevel);
        for (int nLitId = add_tmp.size() - 1; nLitId >= 0; --nLitId) {
            trail.push_(add_tmp[nLitId]);
        }

        add_tmp.clear();
    }
}

// In focused mode (kTrailQueue) no heap takes the undone variables back: the queue's search
// pointer moves to the undone variable of the latest stamp if that is later than its own.
template <int mode>
void Solver::cancelTrail(int bLevel, int lim, int save_from)
{
    constexpr bool vsids = mode != kTrailChb;
    constexpr bool queue = mode == kTrailQueue;
    add_tmp.clear();
    Heap<VarOrderLt>& order_heap = activeHeap();
    const Lit* tr = trail;
    // No per-variable array moves here, so their bases are read once: the byte stores below
    // (values, phases) could otherwise alias every vector's fields and force reloads.
    const VarData* const vd = vardata;
    lbool* const vals = assigns;
    char* const pol = polarity;
    const char* const dec = decision;
    uint32_t* const pick = vsids ? nullptr : (uint32_t*)picked;
    const uint32_t* const confl = vsids ? nullptr : (uint32_t*)conflicted;
    const uint32_t* const almost = vsids ? nullptr : (uint32_t*)almost_conflicted;
    uint32_t* const canc = vsids ? nullptr : (uint32_t*)canceled;
    double* const act = vsids ? nullptr : (double*)activity_CHB;
    const uint32_t now = (uint32_t)conflicts;
    const double step = step_size;
    const uint64_t* const stamps = queue ? (const uint64_t*)vmtf_stamp : nullptr;
    uint64_t latest = 0;
    Var latest_var = var_Undef;
    for (int c = trail.size() - 1; c >= lim; c--) {
        Lit l = tr[c];
        Var x = var(l);

        if (vd[x].level <= bLevel) {
            add_tmp.push(l);
        } else {
            if (!vsids) {
                uint32_t age = now - pick[x];
                if (age > 0) {
                    double adjusted_reward = ((double)(confl[x] + almost[x])) / ((double)age);
                    double old_activity = act[x];
                    double new_activity = step * adjusted_reward + ((1 - step) * old_activity);
                    act[x] = new_activity;
                    if (order_heap_CHB.inHeap(x)) {
                        if (new_activity > old_activity)
                            order_heap_CHB.decrease(x);
                        else
                            order_heap_CHB.increase(x);
                    }
                }
                canc[x] = now;
            }

            setUndef(vals, x);
            if (c >= save_from) pol[x] = sign(l);
            if (queue) {
                if (stamps[x] > latest) latest = stamps[x], latest_var = x;
            } else if (!order_heap.inHeap(x) && dec[x])
                order_heap.insert(x);
        }
    }
    if (queue && latest_var != var_Undef) vmtfUnassigned(latest_var, latest);
}

// Finds the highest level of a conflicting clause and moves a literal of it to position 0,
// re-watching the clause when the moved literal was not a watched one.
Solver::ConflictData Solver::FindConflictLevel(CRef cind)
{
    ConflictData data;
    Clause& conflCls = ca[cind];
    data.nHighestLevel = level(var(conflCls[0]));
    if (data.nHighestLevel == decisionLevel() && level(var(conflCls[1])) == decisionLevel()) {
        return data;
    }

    int highestId = 0;
    data.bOnlyOneLitFromHighest = true;
    // find the largest decision level in the clause
    for (int nLitId = 1; nLitId < conflCls.size(); ++nLitId) {
        int nLevel = level(var(conflCls[nLitId]));
        if (nLevel > data.nHighestLevel) {
            highestId = nLitId;
            data.nHighestLevel = nLevel;
            data.bOnlyOneLitFromHighest = true;
        } else if (nLevel == data.nHighestLevel && data.bOnlyOneLitFromHighest == true) {
            data.bOnlyOneLitFromHighest = false;
        }
    }

    if (highestId != 0) {
        std::swap(conflCls[0], conflCls[highestId]);
        if (highestId > 1) {
            // Only a clause of three or more literals can have its highest literal beyond position 1.
            remove(watches[~conflCls[highestId]], Watcher(cind, lit_Undef));
            watches[~conflCls[0]].push(Watcher(cind, conflCls[1]));
        }
    }

    return data;
}

namespace {

// Every longer shared clause has all its literals left, and every variable of one a record with
// room for the longest (and one for a conflict, with room for any).
void attachSharedLong(Solver& s, const SharedClauses& sb)
{
    const uint32_t n = sb.longClauses();
    s.long_left.growTo((int)n);
    s.long_counted.growTo(s.nVars(), 0);
    s.long_room.growTo(s.nVars() + 1, 0);
    int widest = 0;
    for (uint32_t i = 0; i < n; i++) {
        const Lit* c = sb.lbegin(i);
        const int len = (int)(sb.lend(i) - c);
        s.long_left[i] = (uint8_t)len;
        for (int k = 0; k < len; k++) s.long_room[var(c[k])] = std::max(s.long_room[var(c[k])], len);
        widest = std::max(widest, len);
    }
    s.long_room[s.nVars()] = widest;
    vec<Lit> room;
    for (int v = 0; v <= s.nVars(); v++) {
        room.clear();
        for (int k = 0; k < s.long_room[v]; k++) room.push(lit_Undef);
        s.long_slots.push(room.size() == 0 ? CRef_Undef : s.ca.alloc(room, false));
    }
}

}  // namespace

// Gives back the counts of the literals at trail positions from on that a backtrack to bLevel
// undoes (with bLevel < 0: all of them), before they are unassigned.
void Solver::uncountLong(int from, int bLevel)
{
    const SharedClauses& sc = *shared_cls;
    uint8_t* const left = long_left;
    for (int c = trail.size() - 1; c >= from; c--) {
        const Lit l = trail[c];
        const Var x = var(l);
        if (x >= sc.vars || !long_counted[x] || (bLevel >= 0 && level(x) <= bLevel)) continue;
        long_counted[x] = 0;
        for (const uint32_t* o = sc.obegin(l); o != sc.oend(l); o++) left[*o]++;
    }
}

void Solver::useSharedClauses(const SharedClauses* sb)
{
    assert(sb->vars == nVars());
    shared_cls = sb;
    bin_conflict = tern_conflict = CRef_Undef;
    shared_why.clear(true);
    if (sb->hasBinaries() || sb->hasTernaries()) shared_why.growTo(2 * nVars(), lit_Undef);
    if (sb->hasBinaries()) {
        vec<Lit> two;
        two.push(lit_Undef);
        two.push(lit_Undef);
        bin_conflict = ca.alloc(two, false);
    }
    if (sb->hasLong()) {
        attachSharedLong(*this, *sb);
        // The learnt literals may reach a quarter of the shared longer clauses' (4 M at least).
        learnt_cap = std::max<uint64_t>(uint64_t(1) << 22, sb->lits.size() / 4);
    }
    if (!sb->hasTernaries()) return;
    vec<Lit> three;
    for (int k = 0; k < 3; k++) three.push(lit_Undef);
    tern_conflict = ca.alloc(three, false);
}

// A shared ternary clause all of whose literals are false: the conflict record, its literal of
// the highest level first (FindConflictLevel then moves none beyond the first two).
CRef Solver::ternaryConflict(Lit a, Lit b, Lit c)
{
    if (level(var(b)) > level(var(a))) std::swap(a, b);
    if (level(var(c)) > level(var(a))) std::swap(a, c);
    Clause& r = ca[tern_conflict];
    r[0] = a;
    r[1] = b;
    r[2] = c;
    return tern_conflict;
}

// The record of a longer shared clause that is unit with implied true: implied first, then the
// others. With levels, the highest level among the others when it is above level_out (which
// holds the current one).
CRef Solver::sharedLongUnit(uint32_t ci, Lit implied, bool levels, int& level_out)
{
    const Lit* c = shared_cls->lbegin(ci);
    const int n = (int)(shared_cls->lend(ci) - c);
    const CRef cr = long_slots[var(implied)];
    Clause& r = ca[cr];
    r.setSize(n);
    r[0] = implied;
    int k = 1;
    for (int x = 0; x < n; x++) {
        if (c[x] == implied) continue;
        r[k++] = c[x];
        if (levels && level(var(c[x])) > level_out) level_out = level(var(c[x]));
    }
    return cr;
}

// The record of a longer shared clause all of whose literals are false, its literal of the
// highest level first (FindConflictLevel then moves none beyond the first two).
CRef Solver::sharedLongConflict(uint32_t ci)
{
    const Lit* c = shared_cls->lbegin(ci);
    const int n = (int)(shared_cls->lend(ci) - c);
    const CRef cr = long_slots.last();
    Clause& r = ca[cr];
    r.setSize(n);
    int top = 0;
    for (int x = 0; x < n; x++) {
        r[x] = c[x];
        if (level(var(c[x])) > level(var(c[top]))) top = x;
    }
    std::swap(r[0], r[top]);
    return cr;
}

// Garbage collection copies a clause by its size: each record moves with its whole room, then
// gets its size back. Before the reasons are moved (they find these records moved already).
void Solver::relocSharedRecords(ClauseAllocator& to)
{
    for (int i = 0; i < long_slots.size(); i++) {
        if (long_slots[i] == CRef_Undef) continue;
        const int size = ca[long_slots[i]].size();
        ca[long_slots[i]].setSize(long_room[i]);
        ca.reloc(long_slots[i], to);
        to[long_slots[i]].setSize(size);
    }
}

bool Solver::locked(const Clause& c) const
{
    int i = c.size() != 2 ? 0 : (value(c[0]) == l_True ? 0 : 1);
    const CRef r = reason(var(c[i]));
    return value(c[i]) == l_True && r != CRef_Undef && r != CRef_Shared && ca.lea(r) == &c;
}

}  // namespace Ostrel
