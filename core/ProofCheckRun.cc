/*
 * Ties a checker's life and verdict to the proof of a run. openRunProof hands the checker straight
 * to the proof, so the later calls reach it through there and treat a null proof or an absent
 * checker as nothing to do. The order is openRunProof, the solver's steps, awaitProofCheck, then
 * deleteRunProof. Errors end the process with status 1 instead of returning to the caller.
 */
#include "core/ProofCheckRun.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace Ostrel {

Proof* openRunProof(const char* path, bool lrat, bool binary, bool check, void (*on_write_error)(Proof&))
{
    if (check && path != nullptr && !lrat) {
        printf("c ERROR! -check-proof checks LRAT proofs: add -lrat, or leave out -proof.\n");
        exit(1);
    }
    if (path == nullptr && !check) return nullptr;
    Proof* proof = new Proof;
    bool opened = path != nullptr ? proof->open(path, lrat || check, binary) : proof->openSilent(true);
    if (!opened) {
        printf("c ERROR! Could not open proof file: %s\n", path != nullptr ? path : "");
        exit(1);
    }
    proof->on_write_error = on_write_error;
    if (check) proof->attachChecker(new ProofChecker);
    return proof;
}

static void refused(Proof* proof, const ProofChecker& checker)
{
    printf("c ERROR! Proof check failed at step %" PRIu64 " (clause %" PRIu64 "): %s\n", checker.failedStep(),
           proof->externalId(checker.failedId()), checker.reason().c_str());
    fflush(stdout);
    exit(1);
}

bool awaitProofCheck(Proof* proof, lbool answer)
{
    ProofChecker* checker = proof != nullptr ? proof->checker() : nullptr;
    if (checker == nullptr) return false;
    if (answer != l_False) {
        checker->abandon();
        // abandon() does not wait, so this sees just the refusals recorded by now.
        if (checker->failed()) refused(proof, *checker);
        return false;
    }
    if (!checker->finish()) refused(proof, *checker);
    if (!checker->refuted()) {
        printf("c ERROR! Proof check failed: the proof ends without the empty clause.\n");
        fflush(stdout);
        exit(1);
    }
    return true;
}

void deleteRunProof(Proof* proof)
{
    if (proof == nullptr) return;
    ProofChecker* checker = proof->checker();
    // Detached first, so that nothing can reach the deleted checker through the proof.
    proof->attachChecker(nullptr);
    delete checker;
    delete proof;
}

}  // namespace Ostrel
