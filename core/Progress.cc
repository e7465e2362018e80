// The progress rows of -progress (see Progress.h).
#include <cmath>

#include <sys/resource.h>

#include "core/Solver.h"

namespace Ostrel {

// Called when a solve starts, after the frame: arms the first check, or disarms the rows.
void Solver::progressStart()
{
    ProgressState& p = progress_state;
    p.next = UINT64_MAX;
    if (!progress || p.out == nullptr) return;
    // Outside the program's frame (the library's standard error) the rows get their own header.
    if (p.out != stdout || verbosity < 1) {
        fprintf(p.out, "c | Conflicts |          ORIGINAL         |          LEARNT          | Progress |\n");
        fprintf(p.out, "c |           |    Vars  Clauses Literals |    Limit  Clauses Lit/Cl |          |\n");
    }
    p.rows = 0;
    p.next_row = ProgressState::kFirstRow;
    while (p.next_row <= conflicts) p.next_row *= 2;
    p.last = std::chrono::steady_clock::now();
    p.next = std::min(p.next_row, conflicts + ProgressState::kCheckConflicts);
}

// A row at the next count of the series, or when the clock says one is due.
void Solver::progressCheck()
{
    ProgressState& p = progress_state;
    bool due = conflicts >= p.next_row;
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    if (!due) due = std::chrono::duration<double>(now - p.last).count() >= ProgressState::kSeconds;
    if (due) {
        progressRow();
        p.last = now;
        while (p.next_row <= conflicts) p.next_row *= 2;
    }
    p.next = std::min(p.next_row, conflicts + ProgressState::kCheckConflicts);
}

// The share of the search space below the current trail: each level's assignments weighted by
// (1 / variables) to the power of its level.
double Solver::progressEstimate() const
{
    if (nVars() == 0) return 1;
    double sum = 0;
    double F = 1.0 / nVars();
    for (int i = 0; i <= decisionLevel(); i++) {
        int beg = i == 0 ? 0 : trail_lim[i - 1];
        int end = i == decisionLevel() ? trail.size() : trail_lim[i];
        sum += pow(F, i) * (end - beg);
    }
    return sum / nVars();
}

void Solver::progressRow()
{
    ProgressState& p = progress_state;
    uint64_t confl = p.total_conflicts != nullptr ? p.total_conflicts(p.data) : conflicts;
    int level0 = trail_lim.size() > 0 ? trail_lim[0] : trail.size();
    int learnt = nLearnts();
    fprintf(p.out, "c | %9llu | %7d %8d %8llu | %8llu %8d %6.0f | %6.3f %% |\n", (unsigned long long)confl,
            nVars() - level0 - removed_vars, nClauses(), (unsigned long long)clauses_literals,
            (unsigned long long)next_L_reduce, learnt, learnt > 0 ? (double)learnts_literals / learnt : 0.0,
            progressEstimate() * 100);
    fflush(p.out);
    p.rows++;
}

// After the frame: what the columns leave out.
void Solver::progressEnd()
{
    ProgressState& p = progress_state;
    if (p.next == UINT64_MAX) return;
    p.next = UINT64_MAX;
    fprintf(p.out, "c progress: %llu rows; search mode %s%s\n", (unsigned long long)p.rows, VSIDS ? "VSIDS" : "CHB",
            switched ? " (switched from CHB)" : "");
    fprintf(p.out, "c progress: restarts %llu, rephases %llu, walks %llu (%llu flips)\n", (unsigned long long)starts,
            (unsigned long long)rephases, (unsigned long long)walks, (unsigned long long)walk_flips);
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    fprintf(p.out, "c progress: memory %.1f MB resident at most (the process)\n", (double)ru.ru_maxrss / 1024);
    if (p.sharing_line != nullptr) p.sharing_line(p.data, p.out);
    fflush(p.out);
}

}  // namespace Ostrel
