// The progress rows of -progress: while a solve runs, rows in the columns of the search table's
// frame at 1000, 2000, 4000, ... conflicts and whenever a few seconds have passed since the last
// row, and after the frame a few comment lines (search mode, restarts, rephases and walks,
// memory, sharing). Printing only reads the solver's state: the search is the same with or
// without the rows.
#ifndef Ostrel_Progress_h
#define Ostrel_Progress_h

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace Ostrel {

struct ProgressState {
    // The clock is read every kCheckConflicts conflicts; a row is due after kSeconds without one.
    static const uint64_t kFirstRow = 1000;
    static const uint64_t kCheckConflicts = 64;
    static constexpr double kSeconds = 2.0;

    FILE* out = stderr;             // the library's rows go to standard error, the program's into its frame
    uint64_t next = UINT64_MAX;     // the conflict count of the next check (the largest while off)
    uint64_t next_row = kFirstRow;  // the next row of the geometric series
    uint64_t rows = 0;
    std::chrono::steady_clock::time_point last;

    // A portfolio's solver 0 reports for all its threads: the conflicts of all of them, and a
    // comment line on the clauses they shared (both null for a solver on its own).
    uint64_t (*total_conflicts)(void* data) = nullptr;
    void (*sharing_line)(void* data, FILE* out) = nullptr;
    void* data = nullptr;
};

}  // namespace Ostrel

#endif
