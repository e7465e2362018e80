/*
 * Checks that each literal of a failed set occurs among the assumptions, by linear search, and
 * aborts the process with a message at the first one that does not; an empty failed set passes.
 */
#include "core/SelfCheck.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace Ostrel {

void SelfCheck::checkFailed(const std::vector<int32_t>& assumptions, const std::vector<int32_t>& failed_set) const
{
    for (size_t i = 0; i < failed_set.size(); i++)
        if (std::find(assumptions.begin(), assumptions.end(), failed_set[i]) == assumptions.end())
            fail("a literal of the failed set is not an assumption", &failed_set[i], 1, i);
}

size_t SelfCheck::clauses() const { return (size_t)std::count(lits.begin(), lits.end(), 0); }

void SelfCheck::fail(const char* what, const int32_t* lits, size_t n, size_t index)
{
    // Indices count from 0 inside, so index 0 prints as number 1.
    fprintf(stderr, "brivane: self-check failed: %s (number %zu:", what, index + 1);
    for (size_t i = 0; i < n && i < 20; i++) fprintf(stderr, " %d", (int)lits[i]);
    if (n > 20) fprintf(stderr, " ...");
    fprintf(stderr, ")\n");
    fflush(stderr);
    abort();
}

}  // namespace Ostrel
