// The program under valgrind's memcheck: no invalid access, no use of uninitialised values and
// no leak on the main paths (a satisfiable run with its model check, an unsatisfiable search,
// a syntax error, compressed input). Runs only where valgrind is installed, and only on a build
// without sanitizers, whose executable valgrind cannot run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "support/process.h"

namespace {

// Runs the solver executable under valgrind on four inputs and checks its exit status and what it
// writes. The fixture searches PATH for valgrind before each test and skips the test when none is
// found or the build has sanitizers. memcheck() then puts valgrind and its options in front of the
// executable and the test's arguments. A memory error changes the exit status to kValgrindError,
// so the status check in each test is the memory check as well.
std::string findValgrind()
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty PATH entry means the current directory: "/a::/b" tries /a/valgrind, ./valgrind
        // and /b/valgrind, in that order.
        std::string candidate = (dir.empty() ? "." : dir) + "/valgrind";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// Must differ from the statuses the tests expect (10, 20 and 3), or a memory error would pass for
// a normal result.
const int kValgrindError = 99;

class Valgrind : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, and the test body is then not run, so memcheck() can
        // count on a non-empty valgrind_.
        if (kSanitized) GTEST_SKIP() << "built with sanitizers: valgrind cannot run this executable";
        valgrind_ = findValgrind();
        if (valgrind_.empty()) GTEST_SKIP() << "valgrind is not installed";
    }

    RunResult memcheck(const std::vector<std::string>& args)
    {
        // Without --quiet valgrind's own messages would join the error output, which SyntaxError
        // compares as a whole.
        std::vector<std::string> all = {valgrind_,           "--error-exitcode=" + std::to_string(kValgrindError),
                                        "--leak-check=full", "--track-origins=yes",
                                        "--quiet",           BRIVANE_EXE};
        all.insert(all.end(), args.begin(), args.end());
        return runProgram(all, "", "", 600);
    }

    std::string valgrind_;
    TempDir dir_;
};

const std::string kData = TEST_DATA_DIR;

}  // namespace

TEST_F(Valgrind, SatisfiableRunWithModelCheck)
{
    RunResult r = memcheck({kData + "/cnf/splr-uf20-01.cnf", dir_.file("res")});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 10) << r.err;
    EXPECT_NE(r.out.find("\nc solution checked against the original DIMACS file\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\ns {SATISFIABLE}\n"), std::string::npos) << r.out;
    EXPECT_EQ(readFile(dir_.file("res")).substr(0, 4), "SAT\n");
}

TEST_F(Valgrind, UnsatisfiableSearch)
{
    RunResult r = memcheck({kData + "/cnf/ph5.cnf", dir_.file("res")});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 20) << r.err;
    EXPECT_NE(r.out.find("c conflicts             : {"), std::string::npos) << r.out;
    EXPECT_EQ(readFile(dir_.file("res")), "UNSAT\n");
}

TEST_F(Valgrind, SyntaxError)
{
    std::string path = dir_.file("bad.cnf");
    // The first clause is well formed, so parsing stops inside the second one, after some input
    // has already been taken in.
    writeFile(path, "p cnf 3 2\n1 -2 0\n2 x 0\n");
    RunResult r = memcheck({path});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.err, "PARSE ERROR! Unexpected char: x\n");
}

TEST_F(Valgrind, GzipInput)
{
    const std::string text = readFile(kData + "/cnf/splr-uf20-01.cnf");
    const std::string path = dir_.file("f.cnf.gz");
    gzFile f = gzopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(gzwrite(f, text.data(), (unsigned)text.size()), (int)text.size());
    // Closing writes out the buffered rest and the gzip trailer, so it has to come before the run
    // that reads the file.
    ASSERT_EQ(gzclose(f), Z_OK);

    RunResult r = memcheck({path, dir_.file("res")});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 10) << r.err;
    EXPECT_NE(r.out.find("\nc solution checked against the original DIMACS file\n"), std::string::npos) << r.out;
    EXPECT_EQ(readFile(dir_.file("res")).substr(0, 4), "SAT\n");
}
