// The value types in which the solver speaks (variables, literals, truth values, clause
// references) and the clause record with its arena.
#ifndef Ostrel_SolverTypes_h
#define Ostrel_SolverTypes_h

#include <cassert>
#include <cstdint>

#include "mtl/Alloc.h"
#include "mtl/Vec.h"

namespace Ostrel {

//=================================================================================================
// Variables and literals.

typedef int Var;
#define var_Undef (-1)

// A literal is 2 * var + sign (sign 1: negated), so it indexes per-literal arrays directly.
struct Lit {
    int x;

    friend Lit mkLit(Var var, bool sign);

    bool operator==(Lit p) const { return x == p.x; }
    bool operator!=(Lit p) const { return x != p.x; }
    bool operator<(Lit p) const { return x < p.x; }
};

inline Lit mkLit(Var var, bool sign = false)
{
    Lit p;
    p.x = var + var + (int)sign;
    return p;
}
inline Lit operator~(Lit p)
{
    Lit q;
    q.x = p.x ^ 1;
    return q;
}
inline Lit operator^(Lit p, bool b)
{
    Lit q;
    q.x = p.x ^ (unsigned int)b;
    return q;
}
inline bool sign(Lit p) { return p.x & 1; }
inline int var(Lit p) { return p.x >> 1; }

inline int toInt(Var v) { return v; }
inline int toInt(Lit p) { return p.x; }
inline Lit toLit(int i)
{
    Lit p;
    p.x = i;
    return p;
}

const Lit lit_Undef = {-2};  // the positive literal of var_Undef
const Lit lit_Error = {-1};  // the negative literal of var_Undef

//=================================================================================================
// Three-valued truth: 0 true, 1 false, 2 or 3 undefined.

#define l_True (Ostrel::lbool((uint8_t)0))
#define l_False (Ostrel::lbool((uint8_t)1))
#define l_Undef (Ostrel::lbool((uint8_t)2))

class lbool {
    uint8_t value;

public:
    explicit lbool(uint8_t v) : value(v) {}

    lbool() : value(0) {}

    // Two undefined values are equal whatever their bytes; a defined b compares by byte.
    bool operator==(lbool b) const { return ((b.value & 2) & (value & 2)) | (!(b.value & 2) & (value == b.value)); }
    bool operator!=(lbool b) const { return !(*this == b); }
    lbool operator^(bool b) const { return lbool((uint8_t)(value ^ (uint8_t)b)); }

    uint8_t raw() const { return value; }

    friend int toInt(lbool l);
    friend lbool toLbool(int v);
};
inline int toInt(lbool l) { return l.value; }
inline lbool toLbool(int v) { return lbool((uint8_t)v); }

//=================================================================================================
// Clause references and the clause record.

typedef RegionAllocator<uint32_t>::Ref CRef;
const CRef CRef_Undef = RegionAllocator<uint32_t>::Ref_Undef;
// The reason of a literal implied by a clause shared with other solvers (Solver::shared_why):
// no clause of an arena starts there, as one would end beyond the 32-bit range.
const CRef CRef_Shared = CRef_Undef - 1;

// Tier marks of the 2-bit clause mark; 1 means removed and waiting for collection.
enum { LOCAL = 0, REMOVED = 1, TIER2 = 2, CORE = 3 };

class Clause {
    // Four header words. Word 0: mark, learnt, has_extra, reloced, lbd. Word 1: max, removable.
    // Word 2: size. Word 3: simplified, imported, imported_used. Fields are packed from the
    // lowest bit upwards.
    struct {
        uint32_t mark : 2;
        uint32_t learnt : 1;
        uint32_t has_extra : 1;
        uint32_t reloced : 1;
        uint32_t lbd : 26;
        uint32_t : 0;
        uint32_t max : 26;
        uint32_t removable : 1;
        uint32_t : 0;
        uint32_t size : 32;
        uint32_t simplified : 1;
        uint32_t imported : 1;       // added from another solver (a portfolio's exchange)
        uint32_t imported_used : 1;  // and since used in a conflict analysis
        uint32_t : 0;
    } header;
    // Literals, then for a learnt clause its activity and touched words.
    union {
        Lit lit;
        float act;
        uint32_t abs;
        uint32_t touched;
        CRef rel;
    } data[0];

    friend class ClauseAllocator;

    template <class V>
    Clause(const V& ps, bool use_extra, bool learnt)
    {
        // Unused header bits start as 0, so arena contents are reproducible.
        uint32_t* words = reinterpret_cast<uint32_t*>(&header);
        for (unsigned w = 0; w < sizeof(header) / sizeof(uint32_t); w++) words[w] = 0;
        header.mark = 0;
        header.learnt = learnt;
        header.has_extra = use_extra;
        header.reloced = 0;
        header.size = ps.size();
        header.lbd = 0;
        header.max = 0;
        header.removable = 1;
        header.simplified = 0;

        for (int i = 0; i < ps.size(); i++) data[i].lit = ps[i];

        if (header.has_extra) {
            if (header.learnt) {
                data[header.size].act = 0;
                data[header.size + 1].touched = 0;
            } else
                calcAbstraction();
        }
    }

public:
    void calcAbstraction()
    {
        assert(header.has_extra);
        uint32_t abstraction = 0;
        for (int i = 0; i < size(); i++) abstraction |= 1u << (var(data[i].lit) & 31);
        data[header.size].abs = abstraction;
    }

    int size() const { return header.size; }
    void shrink(int i)
    {
        assert(i <= size());
        if (header.has_extra) {
            if (header.learnt) {
                data[header.size - i] = data[header.size];
                data[header.size - i + 1] = data[header.size + 1];
            } else
                data[header.size - i] = data[header.size];
        }
        header.size -= i;
    }
    void pop() { shrink(1); }
    // A clause without extra word only: its size within the room it was allocated with.
    void setSize(int n)
    {
        assert(!header.has_extra);
        header.size = n;
    }
    bool learnt() const { return header.learnt; }
    bool has_extra() const { return header.has_extra; }
    uint32_t mark() const { return header.mark; }
    void mark(uint32_t m) { header.mark = m; }
    const Lit& last() const { return data[header.size - 1].lit; }

    bool reloced() const { return header.reloced; }
    CRef relocation() const { return data[0].rel; }
    void relocate(CRef c)
    {
        header.reloced = 1;
        data[0].rel = c;
    }

    int lbd() const { return header.lbd; }
    void set_lbd(int lbd) { header.lbd = lbd; }
    int max() const { return header.max; }
    void set_max(int m) { header.max = m; }
    bool removable() const { return header.removable; }
    void removable(bool b) { header.removable = b; }
    bool simplified() const { return header.simplified; }
    void setSimplified(bool b) { header.simplified = b; }
    bool imported() const { return header.imported; }
    void setImported(bool b) { header.imported = b; }
    bool importedUsed() const { return header.imported_used; }
    void setImportedUsed(bool b) { header.imported_used = b; }

    Lit& operator[](int i) { return data[i].lit; }
    Lit operator[](int i) const { return data[i].lit; }
    operator const Lit*(void) const { return (Lit*)data; }

    float& activity()
    {
        assert(header.has_extra);
        return data[header.size].act;
    }
    uint32_t& touched()
    {
        assert(header.has_extra && header.learnt);
        return data[header.size + 1].touched;
    }
};

//=================================================================================================
// The clause arena: every clause lives here and is addressed by its first word's index.

const CRef ClauseAllocatorStartCap = 1024 * 1024;

class ClauseAllocator : public RegionAllocator<uint32_t> {
    static int clauseWord32Size(int size, int extras)
    {
        return (sizeof(Clause) + (sizeof(Lit) * (size + extras))) / sizeof(uint32_t);
    }

public:
    bool extra_clause_field;

    explicit ClauseAllocator(uint32_t start_cap) : RegionAllocator<uint32_t>(start_cap), extra_clause_field(false) {}
    ClauseAllocator() : RegionAllocator<uint32_t>(ClauseAllocatorStartCap), extra_clause_field(false) {}

    static int words(int size, bool learnt, bool extra_field)
    {
        return clauseWord32Size(size, learnt ? 2 : (int)extra_field);
    }

    void moveTo(ClauseAllocator& to)
    {
        to.extra_clause_field = extra_clause_field;
        RegionAllocator<uint32_t>::moveTo(to);
    }

    template <class Lits>
    CRef alloc(const Lits& ps, bool learnt = false)
    {
        assert(sizeof(Lit) == sizeof(uint32_t));
        assert(sizeof(float) == sizeof(uint32_t));
        bool use_extra = learnt | extra_clause_field;
        int extras = learnt ? 2 : (int)extra_clause_field;

        CRef cid = RegionAllocator<uint32_t>::alloc(clauseWord32Size(ps.size(), extras));
        new (lea(cid)) Clause(ps, use_extra, learnt);

        return cid;
    }

    Clause& operator[](Ref r) { return (Clause&)RegionAllocator<uint32_t>::operator[](r); }
    const Clause& operator[](Ref r) const { return (const Clause&)RegionAllocator<uint32_t>::operator[](r); }
    Clause* lea(Ref r) { return (Clause*)RegionAllocator<uint32_t>::lea(r); }
    const Clause* lea(Ref r) const { return (const Clause*)RegionAllocator<uint32_t>::lea(r); }

    void free(CRef cid)
    {
        Clause& c = operator[](cid);
        int extras = c.learnt() ? 2 : (int)c.has_extra();
        RegionAllocator<uint32_t>::free(clauseWord32Size(c.size(), extras));
    }

    // Moves a clause into 'to' once; later holders of the same reference follow the stub.
    void reloc(CRef& cr, ClauseAllocator& to)
    {
        Clause& c = operator[](cr);

        if (c.reloced()) {
            cr = c.relocation();
            return;
        }

        cr = to.alloc(c, c.learnt());
        c.relocate(cr);

        // The copy starts with fresh header fields; carry over what must survive (not max).
        Clause& d = to[cr];
        d.mark(c.mark());
        if (d.learnt()) {
            d.touched() = c.touched();
            d.activity() = c.activity();
            d.set_lbd(c.lbd());
            d.removable(c.removable());
            d.setSimplified(c.simplified());
            d.setImported(c.imported());
            d.setImportedUsed(c.importedUsed());
        } else if (d.has_extra())
            d.calcAbstraction();
    }
};

}  // namespace Ostrel

#include "core/OccLists.h"

#endif
