// The proof of an MPI run (see MpiProof.h).
#include "parallel/MpiProof.h"

#include <mpi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "parallel/MpiExchange.h"
#include "parallel/ProofCombine.h"
#include "utils/Options.h"

namespace Ostrel {

static StringOption opt_proof_parts("PROOF", "proof-parts",
                                    "A directory every process can write and rank 0 can read: the processes' proof parts go there "
                                    "(and stay) instead of being sent to rank 0.");

static const int kPartSizeTag = 11, kPartTag = 12;  // the answer uses tags 1 and 2, the wake 7
static const int64_t kChunk = 1 << 26;

MpiProof::MpiProof() {}
MpiProof::~MpiProof() {}

Proof* MpiProof::writer() { return (Proof*)part_.get(); }

static std::string baseName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool MpiProof::open(const char* path, bool lrat, bool binary, uint64_t inputs, int rank, int processes)
{
    path_ = path, lrat_ = lrat, binary_ = binary, inputs_ = inputs, rank_ = rank, processes_ = processes;
    if (opt_proof_parts != nullptr) {
        shared_dir_ = (const char*)opt_proof_parts;
        part_path_ = shared_dir_ + "/" + baseName(path_) + ".part" + std::to_string(rank);
    } else {
        const char* tmp = getenv("TMPDIR");
        part_path_ = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/brivane-mpi-part-" + std::to_string(getpid()) +
                     "-" + std::to_string(rank);
    }
    // A proof left by an earlier run must not pass for this run's. A device or a pipe (which
    // the proof is written to directly) stays.
    struct stat st;
    const bool special = stat(path, &st) == 0 && !S_ISREG(st.st_mode);
    if (rank == 0 && !special) unlink(path);
    part_.reset(new ProofPartWriter(inputs, rank, processes));
    int good = part_->openPart(part_path_) ? 1 : 0, all = 0;
    // Rank 0 must be able to write the proof itself: tried now, not after the search.
    if (rank == 0 && good && !special) {
        std::string probe = path_ + ".partial";
        FILE* f = fopen(probe.c_str(), "wb");
        if (f == nullptr) {
            printf("c ERROR! Could not open proof file: %s\n", path);
            good = 2;
        } else
            fclose(f), unlink(probe.c_str());
    }
    int bad = good == 1 ? 0 : 1;
    MPI_Allreduce(&bad, &all, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
    if (all == 0) return true;
    if (rank == 0 && good != 2) printf("c ERROR! Could not open a proof part (process 0, or another): %s\n", part_path_.c_str());
    dropParts();
    return false;
}

void MpiProof::dropParts()
{
    if (part_) part_->finish();
    if (shared_dir_.empty() && !part_path_.empty()) unlink(part_path_.c_str());
}

bool MpiProof::combine(std::vector<std::string>& parts, int verbosity)
{
    CombineResult r = combineProof(inputs_, parts, path_, lrat_, binary_);
    if (!r.ok) {
        printf("c ERROR! Could not write proof file: %s (%s)\n", path_.c_str(), r.error.c_str());
        return false;
    }
    if (verbosity > 0)
        printf("c proof: %d part%s of %llu bytes (%llu clauses), combined %llu clauses (from %llu) in %llu bytes, %.3f s (%.3f s CPU)\n",
               (int)parts.size(), parts.size() == 1 ? "" : "s", (unsigned long long)r.part_bytes,
               (unsigned long long)r.part_clauses, (unsigned long long)r.kept, (unsigned long long)r.parts_used, (unsigned long long)r.bytes, r.seconds, r.cpu_seconds);
    return true;
}

bool MpiProof::finishAlone(bool unsat, int verbosity)
{
    bool written = part_->finish();
    bool ok = true;
    if (rank_ == 0 && unsat) {
        std::vector<std::string> parts(1);
        ok = written && readWholeFile(part_path_, parts[0]) && combine(parts, verbosity);
        if (!written) printf("c ERROR! Could not write proof file: %s (its part)\n", part_path_.c_str());
    }
    dropParts();
    return ok;
}

bool MpiProof::finish(bool unsat, int winner, int verbosity)
{
    int64_t written = part_->finish() ? 1 : 0;
    std::vector<std::string> parts;
    if (unsat) {
        if (!shared_dir_.empty()) {
            // Every part is complete (and closed) before rank 0 reads them.
            MPI_Request request;
            MPI_Iallreduce(MPI_IN_PLACE, &written, 1, MPI_INT64_T, MPI_MIN, MPI_COMM_WORLD, &request);
            waitQuietly(request);
            if (rank_ == 0 && written) {
                parts.resize(processes_);
                for (int r = 0; r < processes_ && written; r++)
                    if (!readWholeFile(shared_dir_ + "/" + baseName(path_) + ".part" + std::to_string(r), parts[r])) written = 0;
            }
        } else if (rank_ != 0) {
            std::string bytes;
            int64_t n = written && readWholeFile(part_path_, bytes) ? (int64_t)bytes.size() : -1;
            MPI_Send(&n, 1, MPI_INT64_T, 0, kPartSizeTag, MPI_COMM_WORLD);
            for (int64_t at = 0; at < n; at += kChunk)
                MPI_Send(bytes.data() + at, (int)std::min(kChunk, n - at), MPI_BYTE, 0, kPartTag, MPI_COMM_WORLD);
        } else {
            parts.resize(processes_);
            if (!written || !readWholeFile(part_path_, parts[0])) written = 0;
            for (int r = 1; r < processes_; r++) {
                int64_t n = 0;
                MPI_Recv(&n, 1, MPI_INT64_T, r, kPartSizeTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
                if (n < 0) {
                    written = 0;
                    continue;
                }
                parts[r].resize((size_t)n);
                for (int64_t at = 0; at < n; at += kChunk)
                    MPI_Recv(&parts[r][(size_t)at], (int)std::min(kChunk, n - at), MPI_BYTE, r, kPartTag, MPI_COMM_WORLD,
                             MPI_STATUS_IGNORE);
            }
        }
    }
    int ok = 1;
    if (rank_ == 0 && unsat) {
        if (!written) {
            printf("c ERROR! Could not write proof file: %s (a part could not be written or read)\n", path_.c_str());
            ok = 0;
        } else {
            // The answering process's part first: its empty clause is tried first.
            if (winner > 0 && winner < (int)parts.size()) std::swap(parts[0], parts[winner]);
            ok = combine(parts, verbosity) ? 1 : 0;
        }
    }
    if (!unsat && !shared_dir_.empty()) unlink(part_path_.c_str());
    dropParts();
    MPI_Bcast(&ok, 1, MPI_INT, 0, MPI_COMM_WORLD);
    return ok != 0;
}

}  // namespace Ostrel
