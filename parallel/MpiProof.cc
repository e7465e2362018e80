// The proof of an MPI run (see MpiProof.h).
#include "parallel/MpiProof.h"

#include <mpi.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "core/ProofChecker.h"
#include "parallel/MpiExchange.h"
#include "parallel/ProofCombine.h"
#include "utils/Options.h"

namespace Ostrel {

static StringOption opt_proof_parts("PROOF", "proof-parts",
                                    "A directory every process can write and rank 0 can read: the processes' proof parts go there "
                                    "(and stay) instead of being sent to rank 0.");

static const int kPartSizeTag = 11, kPartTag = 12;  // the answer uses tags 1 and 2, the wake 7
static const int64_t kChunk = 1 << 26;

// The part with its checker: every addition also goes to the checker, and so do the clauses
// imported from the other processes (from the thread of the rounds), under one lock. The part
// itself holds no deletions; the checker takes those of this process's own clauses (input or
// derived here), not those of another process's clause: every local thread imports that one
// under the same id, and one thread's deletion would take it from the others.
//
// For the end of the job the part keeps a hash of each clause derived here (by its place in the
// order of the ids) and, for each process, the ids and hashes of the clauses imported from it.
class MpiProof::Part : public ProofPartWriter {
public:
    Part(uint64_t inputs, int rank, int processes)
        : ProofPartWriter(inputs, rank, processes), inputs_(inputs), rank_((uint64_t)rank), processes_((uint64_t)processes),
          imports_((size_t)processes)
    {
    }

    uint64_t add(const Lit* lits, int n, const uint64_t* hints, int nh) override
    {
        std::lock_guard<std::mutex> lock(mu_);
        spoilForTest(++derived_, lits, n, nh, spoiled_);
        uint64_t id = ProofPartWriter::add(lits, n, hints, nh);
        if (checker() != nullptr) {
            feedAdd(id, lits, n, hints, nh);
            scratch_.clear();
            for (int i = 0; i < n; i++) scratch_.push_back(sign(lits[i]) ? -(var(lits[i]) + 1) : var(lits[i]) + 1);
            derived_hashes_.push_back(clauseHash(scratch_));
        }
        return id;
    }

    void remove(uint64_t id, const Lit*, int) override
    {
        if (checker() == nullptr) return;
        std::lock_guard<std::mutex> lock(mu_);
        if (id <= inputs_ || ((id - inputs_ - 1) % processes_ == rank_ && (id - inputs_ - 1) / processes_ < derived_))
            checker()->remove(id);
    }

    void imported(int from, const int32_t* buf, size_t n)
    {
        if (checker() == nullptr) return;
        std::lock_guard<std::mutex> lock(mu_);
        for (size_t k = 0; k + 3 <= n;) {
            uint64_t id = (uint64_t)(uint32_t)buf[k + 1] | ((uint64_t)(uint32_t)buf[k + 2] << 32);
            k += 3;
            size_t at = k;
            while (k < n && buf[k] != 0) k++;
            if (k == n) break;
            if (id > inputs_) {
                scratch_.assign(buf + at, buf + k);
                spoilImportForTest(scratch_);
                checker()->imported(id, scratch_.data(), (int)scratch_.size());
                imports_[(size_t)from].push_back(id);
                imports_[(size_t)from].push_back(clauseHash(scratch_));
            }
            k++;
        }
    }

    // After the search (no lock needed then).
    const std::vector<uint64_t>& derivedHashes() const { return derived_hashes_; }
    const std::vector<std::vector<uint64_t>>& imports() const { return imports_; }

    // The literal set's hash (the order and repeats do not count).
    static uint64_t clauseHash(std::vector<int>& lits)
    {
        std::sort(lits.begin(), lits.end());
        lits.erase(std::unique(lits.begin(), lits.end()), lits.end());
        uint64_t h = 0x9e3779b97f4a7c15ull ^ lits.size();
        for (int x : lits) {
            h ^= (uint64_t)(uint32_t)x + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
            h *= 0xff51afd7ed558ccdull;
        }
        return h ^ (h >> 33);
    }

private:
    // Test builds: with BRIVANE_PROOF_IMPORT_FAULT set, the first clause this process imports
    // reaches its checker (not its solvers) with its first literal flipped, as if its id named
    // another clause: the origin must refuse to confirm it.
    void spoilImportForTest(std::vector<int>& lits)
    {
#ifndef NDEBUG
        static const bool spoil = getenv("BRIVANE_PROOF_IMPORT_FAULT") != nullptr;
        if (spoil && !import_spoiled_ && !lits.empty()) lits[0] = -lits[0], import_spoiled_ = true;
#else
        (void)lits;
#endif
    }

    const uint64_t inputs_, rank_, processes_;
    bool import_spoiled_ = false;
    std::mutex mu_;
    uint64_t derived_ = 0;
    vec<Lit> spoiled_;
    std::vector<int> scratch_;
    std::vector<uint64_t> derived_hashes_;
    std::vector<std::vector<uint64_t>> imports_;  // by process: id, hash, id, hash, ...
};

MpiProof::MpiProof() {}

MpiProof::~MpiProof()
{
    if (part_) part_->attachChecker(nullptr);
}

Proof* MpiProof::writer() { return (Proof*)part_.get(); }

void MpiProof::imported(int from, const int32_t* records, size_t n)
{
    if (part_) part_->imported(from, records, n);
}

static std::string baseName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool MpiProof::open(const char* path, bool lrat, bool binary, uint64_t inputs, int rank, int processes, bool check)
{
    lrat_ = lrat, binary_ = binary, inputs_ = inputs, rank_ = rank, processes_ = processes, writes_ = path != nullptr;
    part_.reset(new Part(inputs, rank, processes));
    if (check) checker_.reset(new ProofChecker), part_->attachChecker(checker_.get());
    if (!writes_) return true;  // every process alike: a checked part is written nowhere
    path_ = path;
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
    int good = part_->openPart(part_path_) ? 1 : 0, all = 0;
    // A part of its own is read back through the open file, so it is unlinked at once: a
    // process that is killed leaves none behind (one in the named directory stays).
    if (good && shared_dir_.empty()) unlink(part_path_.c_str());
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

// Closes this process's part; without a named directory its bytes are read back into own.
bool MpiProof::finishPart(std::string& own)
{
    return part_->finish(shared_dir_.empty() ? &own : nullptr);
}

void MpiProof::dropParts()
{
    if (part_) part_->finish();
    if (writes_ && shared_dir_.empty() && !part_path_.empty()) unlink(part_path_.c_str());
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
    if (!writes_) return part_->finish();
    std::vector<std::string> parts(1);
    bool written = finishPart(parts[0]);
    if (written && !shared_dir_.empty() && rank_ == 0 && unsat) written = readWholeFile(part_path_, parts[0]);
    bool ok = true;
    if (rank_ == 0 && unsat) {
        ok = written && combine(parts, verbosity);
        if (!written) printf("c ERROR! Could not write proof file: %s (its part)\n", part_path_.c_str());
    }
    dropParts();
    return ok;
}

bool MpiProof::finish(bool unsat, int winner, int verbosity)
{
    if (!writes_) return part_->finish();
    std::string own;
    int64_t written = finishPart(own) ? 1 : 0;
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
            const std::string& bytes = own;
            int64_t n = written ? (int64_t)bytes.size() : -1;
            MPI_Send(&n, 1, MPI_INT64_T, 0, kPartSizeTag, MPI_COMM_WORLD);
            for (int64_t at = 0; at < n; at += kChunk)
                MPI_Send(bytes.data() + at, (int)std::min(kChunk, n - at), MPI_BYTE, 0, kPartTag, MPI_COMM_WORLD);
        } else {
            parts.resize(processes_);
            parts[0].swap(own);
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

//-------------------------------------------------------------------------------------------------
// The verdict of the checkers.

namespace {

// What a process's checker says, for rank 0.
struct Verdict {
    int64_t refused, step, id, refuted;
    char reason[128];
    // A clause another process imported from this one that this one did not derive so.
    int64_t bad_importer, bad_id, bad_differs;
};

}  // namespace

bool MpiProof::check(bool unsat, int winner)
{
    ProofChecker& c = *checker_;
    Verdict v;
    memset(&v, 0, sizeof(v));
    v.bad_importer = -1;
    if (unsat) {
        v.refused = c.finish() ? 0 : 1;
        v.refuted = !v.refused && c.refuted();
        // Every process's imports go to their origins, which confirm them against their own
        // derived clauses: the id is one of theirs, given out already, for the same clause.
        const std::vector<std::vector<uint64_t>>& imports = part_->imports();
        std::vector<int> send_counts(processes_), recv_counts(processes_), send_at(processes_), recv_at(processes_);
        std::vector<uint64_t> out;
        for (int r = 0; r < processes_; r++) {
            send_at[r] = (int)out.size();
            send_counts[r] = (int)imports[r].size();
            out.insert(out.end(), imports[r].begin(), imports[r].end());
        }
        MPI_Request request;
        MPI_Ialltoall(send_counts.data(), 1, MPI_INT, recv_counts.data(), 1, MPI_INT, MPI_COMM_WORLD, &request);
        waitQuietly(request);
        int total = 0;
        for (int r = 0; r < processes_; r++) recv_at[r] = total, total += recv_counts[r];
        std::vector<uint64_t> in((size_t)total);
        MPI_Ialltoallv(out.data(), send_counts.data(), send_at.data(), MPI_UINT64_T, in.data(), recv_counts.data(),
                       recv_at.data(), MPI_UINT64_T, MPI_COMM_WORLD, &request);
        waitQuietly(request);
        const std::vector<uint64_t>& mine = part_->derivedHashes();
        const uint64_t P = (uint64_t)processes_;
        for (int q = 0; q < processes_ && v.bad_importer < 0; q++)
            for (int i = recv_at[q]; i + 1 < recv_at[q] + recv_counts[q]; i += 2) {
                const uint64_t id = in[(size_t)i], k = id - inputs_ - 1;
                const bool ours = k % P == (uint64_t)rank_ && k / P < mine.size();
                // A process that refuted the formula itself may have handed out clauses it never
                // wrote (its threads go on briefly after its end).
                if (ours ? mine[k / P] == in[(size_t)i + 1] : v.refuted) continue;
                v.bad_importer = q, v.bad_id = (int64_t)id, v.bad_differs = ours;
                break;
            }
    } else {
        c.abandon();
        v.refused = c.failed() ? 1 : 0;
    }
    if (v.refused) {
        v.step = (int64_t)c.failedStep(), v.id = (int64_t)c.failedId();
        snprintf(v.reason, sizeof(v.reason), "%s", c.reason().c_str());
    }
    std::vector<Verdict> all(rank_ == 0 ? (size_t)processes_ : 0);
    MPI_Request request;
    MPI_Igather(&v, (int)sizeof(v), MPI_BYTE, all.data(), (int)sizeof(v), MPI_BYTE, 0, MPI_COMM_WORLD, &request);
    waitQuietly(request);

    int ok = 1;
    if (rank_ == 0) {
        for (int r = 0; r < processes_ && ok; r++) {
            const Verdict& x = all[r];
            if (!x.refused) continue;
            printf("c ERROR! Proof check failed in process %d at step %" PRId64 " (clause %" PRId64 "): %.127s\n", r, x.step,
                   x.id, x.reason);
            ok = 0;
        }
        if (ok && unsat && !all[winner].refuted) {
            printf("c ERROR! Proof check failed: the steps of process %d end without the empty clause.\n", winner);
            ok = 0;
        }
        for (int r = 0; r < processes_ && ok; r++) {
            const Verdict& x = all[r];
            if (x.bad_importer < 0) continue;
            printf("c ERROR! Proof check failed: process %d imported clause %" PRId64 " from process %d, which %s.\n",
                   (int)x.bad_importer, x.bad_id, r, x.bad_differs ? "derived another clause with that id" : "did not derive it");
            ok = 0;
        }
        fflush(stdout);
    }
    MPI_Bcast(&ok, 1, MPI_INT, 0, MPI_COMM_WORLD);
    if (!ok) dropParts();
    return ok != 0;
}

}  // namespace Ostrel
