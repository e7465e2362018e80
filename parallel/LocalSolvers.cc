// One solver per process, the clauses it learns offered for sharing. The exported clauses are
// units and short clauses; without an import point in the search, clauses from other
// processes are counted and dropped.
#include "parallel/LocalSolvers.h"

#include <algorithm>
#include <cstdlib>

#include "parallel/MpiFormula.h"

namespace Ostrel {

static const int export_max_size = 8;

LocalSolvers::LocalSolvers(int threads, int first_global_, int verbosity)
    : n_threads(1), first_global(first_global_), winner(0), solver(new Solver), pending_limit(1 << 16)
{
    Solver& s = *solver;
    s.applyCommandLine();
    s.verbosity = verbosity;
    s.switch_seconds = 0;
    s.report_switch = first_global == 0;
    if (first_global != 0) {
        s.setOption("rnd-seed", 91648253.0 + 7919.0 * first_global);
        s.setOption("rnd-init", 1);
    }
    s.learnt_cb = onLearnt;
    s.learnt_data = this;
    pending.reserve(pending_limit);
}

LocalSolvers::~LocalSolvers() {}

void LocalSolvers::load(const FlatFormula& f) { f.loadInto(*solver); }

Solver& LocalSolvers::first() { return *solver; }

bool LocalSolvers::simplify() { return solver->simplify(); }

lbool LocalSolvers::solve()
{
    vec<Lit> none;
    return solver->solveLimited(none);
}

void LocalSolvers::interrupt() { solver->interrupt(); }

void LocalSolvers::requestSwitch() { solver->requestSwitch(); }

SearchCounts LocalSolvers::winnerCounts() const { return searchCounts(*solver); }

const vec<lbool>& LocalSolvers::winnerModel() const { return solver->model; }

const char* LocalSolvers::configurationName(int) const { return first_global == 0 ? "default" : "seed"; }

void LocalSolvers::onLearnt(void* data, const vec<Lit>& c)
{
    LocalSolvers& self = *(LocalSolvers*)data;
    if (c.size() > export_max_size) return;
    std::lock_guard<std::mutex> hold(self.pending_lock);
    if (self.pending.size() + c.size() + 1 > self.pending_limit) return;
    for (int i = 0; i < c.size(); i++) self.pending.push_back(sign(c[i]) ? -(var(c[i]) + 1) : var(c[i]) + 1);
    self.pending.push_back(0);
}

void LocalSolvers::collectForExport(std::vector<int32_t>& out, size_t max_literals)
{
    out.clear();
    std::lock_guard<std::mutex> hold(pending_lock);
    // Shortest first: a pass per length.
    for (int len = 1; len <= export_max_size; len++) {
        size_t start = 0;
        for (size_t i = 0; i < pending.size(); i++)
            if (pending[i] == 0) {
                if ((int)(i - start) == len && out.size() + len + 1 <= max_literals)
                    out.insert(out.end(), pending.begin() + start, pending.begin() + i + 1);
                start = i + 1;
            }
    }
    pending.clear();
}

void LocalSolvers::importExternal(const int32_t*, size_t) {}

}  // namespace Ostrel
