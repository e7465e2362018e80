// Options of one library solver by name: set, refused (unknown, out of range, too late) without
// changing anything, independent of other solvers; and errors in library code that reach the
// caller instead of ending the process.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/Dimacs.h"
#include "core/SelfCheck.h"
#include "core/Solver.h"
#include "core/brivane.h"

using namespace Ostrel;

namespace {

double get(void* s, const char* name)
{
    double v = -12345;
    EXPECT_EQ(brivane_get_option(s, name, &v), 1) << name;
    return v;
}

TEST(LibraryOptions, SetOrRefused)
{
    struct Case {
        const char* name;
        double value;
        int accepted;
    } cases[] = {
        {"chrono", -1, 1},          {"chrono", -2, 0},         {"confl-to-chrono", 0, 1},
        {"ccmin-mode", 0, 1},       {"ccmin-mode", 3, 0},      {"ccmin-mode", 1.5, 0},
        {"phase-saving", 1, 1},     {"rnd-init", 1, 1},        {"rnd-init", 0.5, 0},
        {"var-decay", 0.95, 1},     {"var-decay", 1, 0},       {"var-decay", 0, 0},
        {"rnd-freq", 1, 1},         {"rnd-freq", 1.01, 0},     {"rfirst", 0, 0},
        {"rinc", 1.5, 1},           {"gc-frac", 0.5, 1},       {"step-size", 0.5, 1},
        {"rnd-seed", 0, 0},         {"no-such-option", 1, 0},  {"-chrono", 1, 0},
        {"verb", 1, 0},             {"check", 2, 0},           {"check", 1, 1},
    };
    for (const Case& c : cases) {
        void* s = ipasir_init();
        double before = 0;
        bool known = brivane_get_option(s, c.name, &before) == 1;
        EXPECT_EQ(brivane_set_option(s, c.name, c.value), c.accepted) << c.name << " = " << c.value;
        if (known) {
            double after = get(s, c.name);
            if (c.accepted && std::string(c.name) != "rnd-freq")
                EXPECT_EQ(after, c.value) << c.name;
            else
                EXPECT_EQ(after, before) << c.name << ": a refused value changed the option";
        }
        ipasir_release(s);
    }
    void* s = ipasir_init();
    EXPECT_EQ(brivane_set_option(s, nullptr, 1), 0);
    ipasir_release(s);
}

TEST(LibraryOptions, SolversDifferAndCheckIsFixedOnceUsed)
{
    void* a = ipasir_init();
    void* b = ipasir_init();
    ASSERT_EQ(brivane_set_option(a, "chrono", 7), 1);
    EXPECT_EQ(get(a, "chrono"), 7);
    EXPECT_EQ(get(b, "chrono"), 100);
    ipasir_add(b, 1);
    ipasir_add(b, 0);
    EXPECT_EQ(brivane_set_option(b, "check", 0), 0);  // a clause came: the copy would be partial
    EXPECT_EQ(brivane_set_option(b, "chrono", 5), 1);  // search options stay settable between solves
    EXPECT_EQ(ipasir_solve(b), 10);
    EXPECT_EQ(brivane_set_option(b, "ccmin-mode", 1), 1);
    EXPECT_EQ(ipasir_solve(b), 10);
    ipasir_release(a);
    ipasir_release(b);
}

// The C++ class takes the same names; a new solver starts from the defaults whatever the
// command-line table holds.
TEST(LibraryOptions, SolverClassStartsFromDefaults)
{
    Solver S;
    double v = 0;
    ASSERT_TRUE(S.getOption("chrono", v));
    EXPECT_EQ(v, 100);
    EXPECT_TRUE(S.setOption("chrono", -1));
    EXPECT_EQ(S.chrono, -1);
    EXPECT_FALSE(S.setOption("chrono", 1e12));
    EXPECT_EQ(S.chrono, -1);
}

// A syntax error in a formula read through the library ends the reading with an ExitRequest
// that carries the program's status, instead of ending the calling process.
TEST(LibraryOptions, SyntaxErrorReachesTheCaller)
{
    char path[] = "/tmp/brivane_bad_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const char text[] = "p cnf 2 1\n1 x 0\n";
    ASSERT_EQ(write(fd, text, sizeof text - 1), (ssize_t)(sizeof text - 1));
    close(fd);
    InputSource in;
    ASSERT_TRUE(in.open(path));
    Solver S;
    int status = -1;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    try {
        parse_DIMACS(in, S);
    } catch (ExitRequest& e) {
        status = e.status;
    }
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 3);
    remove(path);
}

}  // namespace

// The checking mode's verdicts: a model that falsifies a clause or an assumption, or a failed
// set with a literal that was not assumed, ends the process with a message.
TEST(SelfCheckDeathTest, WrongAnswersEndTheProcess)
{
    SelfCheck c;
    for (int32_t l : {1, 2, 0, -1, 3, 0}) c.addLiteral(l);
    auto model = [](std::vector<int32_t> trues) {
        return [trues](int32_t lit) {
            for (int32_t t : trues)
                if (t == lit) return lit;
            return -lit;
        };
    };
    c.checkModel({}, model({1, 3}));  // satisfies both clauses
    c.checkFailed({4, -5}, {-5});
    EXPECT_DEATH(c.checkModel({}, model({1})), "self-check failed: a clause is falsified by the model \\(number 2: -1 3\\)");
    EXPECT_DEATH(c.checkModel({-2}, model({1, 3})), "an assumption does not hold");
    EXPECT_DEATH(c.checkFailed({4}, {-4}), "not an assumption");
}
