#include "parallel/MpiFormula.h"

#include <mpi.h>

#include <algorithm>

#include "parallel/MpiExchange.h"

namespace Ostrel {

// A broadcast moves at most INT_MAX elements; large formulas go in pieces.
static void broadcastInts(int32_t* data, size_t n)
{
    // Every process must pass the same n, or their broadcast counts would differ.
    const size_t piece = (size_t)1 << 28;
    for (size_t at = 0; at < n; at += piece)
        MPI_Bcast(data + at, (int)std::min(piece, n - at), MPI_INT32_T, 0, MPI_COMM_WORLD);
}

void broadcastFormula(FlatFormula& f, int& read_status, int rank)
{
    int64_t head[4] = {read_status, f.vars, (int64_t)f.clauses, (int64_t)f.lits.size()};
    // The others wait here while rank 0 reads, which may take long: without spinning.
    MPI_Request request;
    MPI_Ibcast(head, 4, MPI_INT64_T, 0, MPI_COMM_WORLD, &request);
    waitQuietly(request);
    read_status = (int)head[0];
    if (read_status != formulaFollows) return;
    if (rank != 0) {
        f.vars = (int32_t)head[1];
        f.clauses = (uint64_t)head[2];
        // Sized before the pieces arrive, since they are written in place.
        f.lits.assign((size_t)head[3], 0);
    }
    broadcastInts(f.lits.data(), f.lits.size());
}

}  // namespace Ostrel
