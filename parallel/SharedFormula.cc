#include "parallel/SharedFormula.h"

#include "core/Solver.h"

namespace Ostrel {

namespace {

// A binary clause of two distinct variables: the kind the solvers may share (a repeated literal
// or a tautology goes through the solver's own clause addition).
bool plainBinary(const int32_t* c, size_t n) { return n == 2 && c[0] != c[1] && c[0] != -c[1]; }

Lit litOf(int32_t x) { return mkLit(x > 0 ? x - 1 : -x - 1, x < 0); }

}  // namespace

// The lists by literal, counted first, then filled.
std::unique_ptr<SharedBinaries> buildSharedBinaries(int vars, const std::vector<int32_t>& clauses)
{
    std::unique_ptr<SharedBinaries> sb(new SharedBinaries);
    sb->vars = vars;
    sb->start.assign(2 * (size_t)vars + 1, 0);
    size_t from = 0;
    for (size_t i = 0; i < clauses.size(); i++) {
        if (clauses[i] != 0) continue;
        const int32_t* c = &clauses[from];
        if (plainBinary(c, i - from)) {
            sb->start[toInt(~litOf(c[0])) + 1]++;
            sb->start[toInt(~litOf(c[1])) + 1]++;
        }
        from = i + 1;
    }
    for (size_t l = 1; l < sb->start.size(); l++) sb->start[l] += sb->start[l - 1];
    if (sb->start.back() == 0) return nullptr;
    sb->implied.resize(sb->start.back());
    std::vector<uint64_t> fill(sb->start.begin(), sb->start.end() - 1);
    from = 0;
    for (size_t i = 0; i < clauses.size(); i++) {
        if (clauses[i] != 0) continue;
        const int32_t* c = &clauses[from];
        if (plainBinary(c, i - from)) {
            sb->implied[fill[toInt(~litOf(c[0]))]++] = litOf(c[1]);
            sb->implied[fill[toInt(~litOf(c[1]))]++] = litOf(c[0]);
        }
        from = i + 1;
    }
    return sb;
}

void loadFormula(Solver& s, const std::vector<int32_t>& clauses, const SharedBinaries* sb)
{
    if (sb != nullptr) s.useSharedBinaries(sb);
    vec<Lit> lits;
    s.setBulkLoad(true);
    size_t from = 0;
    for (size_t i = 0; i < clauses.size(); i++) {
        const int32_t x = clauses[i];
        if (x != 0) {
            lits.push(litOf(x));
            continue;
        }
        if (sb == nullptr || !plainBinary(&clauses[from], i - from)) s.addClause_(lits);
        lits.clear();
        from = i + 1;
    }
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
