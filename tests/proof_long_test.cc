// The bundled formula with a long search, in the two binary proof forms (its own file: the
// forward DRAT check of its 100000 learnt clauses takes a while).
#include <gtest/gtest.h>

#include "support/process.h"
#include "support/proof_runs.h"

TEST(ProofProgram, BundledFormulasWithALongSearch)
{
    if (kSanitized) GTEST_SKIP() << "too slow under the sanitizers";
    TempDir dir;
    int count = 0;
    for (const std::string& name : prooftest::bundledUnsat())
        if (prooftest::longSearch(name)) {
            prooftest::checkBundled(name, dir);
            count++;
        }
    EXPECT_GT(count, 0);
}
