// End-to-end tests of the program's transcript, answer lines, result file and exit statuses,
// plus direct tests of the result-file writer and the model checker.

// GCC reports spurious uninitialised uses inside <regex> when the sanitizers are on.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Dimacs.h"
#include "core/ResultFile.h"
#include "support/process.h"
#include "support/transcript.h"

using namespace Ostrel;

namespace {

// The frame strings are literal text, not regex patterns, so they must go through quote before
// they join a pattern; the bars, brackets and dots in them would otherwise act as operators.
const std::string kRule = "c ===============================================================================\n";
const std::string kBoxEmpty = "c |                                                                             |\n";
// This ends with the rule under the column titles. Tests append kRule directly after it, so a
// progress row printed between the two would make the whole match fail.
const std::string kSearchFrame =
    "c ============================[ Search Statistics ]==============================\n"
    "c | Conflicts |          ORIGINAL         |          LEARNT          | Progress |\n"
    "c |           |    Vars  Clauses Literals |    Limit  Clauses Lit/Cl |          |\n"
    "c ===============================================================================\n";

std::string boxCounts(int vars, int clauses)
{
    // An int takes at most 11 characters, so the width of 12 keeps both lines at a constant 83
    // characters plus newline. Together that is 168 characters and the terminator, well within the
    // buffer.
    char buf[256];
    snprintf(buf, sizeof buf,
             "c |  Number of variables:  {%12d}                                         |\n"
             "c |  Number of clauses:    {%12d}                                         |\n",
             vars, clauses);
    return buf;
}

// One line of the statistics block each; numbers vary, the layout does not.
const char* const kNum = "[0-9]+";
// Very short runs can divide by a zero time, and printf then writes inf or nan instead of digits.
// The sign is optional because the sign of a nan differs between platforms.
const char* const kRate = "(?:[0-9]+|inf|-?nan)";
const char* const kShare = " *(?:[0-9]+\\.[0-9]{2}|inf|-?nan)";
// A %-12lu field: the digits left-aligned in at least 12 columns.
const char* const kWide = "(?=[0-9 ]{12,}\\})[0-9]+ *";

// Builds a pattern for the whole block, with the labels and column layout fixed and the numbers
// left open. The result is already a regex and must not be passed to quote.
std::string statsPattern()
{
    // The copies into std::string are needed for the concatenation below: two plain character
    // pointers cannot be joined with +.
    std::string num = kNum, rate = kRate, share = kShare, wide = kWide;
    // The conflict literals field has no closing brace to look ahead to, so its lookahead runs to
    // the parenthesis and counts the three separating spaces too. A count of 0 gives 1 digit, 11
    // padding spaces and 3 separators, which is the minimum of 15.
    return "c restarts              : \\{" + num + "\\}\n"
           "c conflicts             : \\{" + wide + "\\}   \\(" + rate + " /sec\\)\n"
           "c decisions             : \\{" + wide + "\\}   \\(" + share + " % random\\) \\(" + rate + " /sec\\)\n"
           "c propagations          : \\{" + wide + "\\}   \\(" + rate + " /sec\\)\n"
           "c conflict literals     : (?=[0-9 ]{15,}\\()[0-9]+ *   \\(" + share + " % deleted\\)\n"
           "c CPU time              : \\{[0-9.e+-]+\\} s\n";
}

// Puts a backslash before each regex metacharacter, so "{" becomes "\{". In the replacement, $&
// stands for the matched character and the backslash before it is literal.
std::string quote(const std::string& text) { return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)"); }

// The time varies between runs, so this is a ready pattern rather than a literal. Nine columns,
// the point and two decimals make a field of 12, which keeps the closing bar in its place.
const std::string kParseTime = "c \\|  Parse time:           [ 0-9]{9}\\.[0-9]{2} s                                       \\|\n";

// Everything a run at the default verbosity prints up to the problem statistics.
std::string headPattern(int vars, int clauses)
{
    // Literal pieces are quoted and kParseTime is added as it stands; quoting it as well would
    // turn its character classes into plain text.
    return quote(kBanner + kBoxHead + boxCounts(vars, clauses)) + kParseTime + quote(kBoxEmpty);
}

void expectMatches(const std::string& text, const std::string& pattern)
{
    // regex_match must cover the whole text, so a missing, additional or reordered line fails.
    // That is how tests prove the absence of a line: they leave it out of the pattern.
    EXPECT_TRUE(std::regex_match(text, std::regex(pattern))) << "output:\n" << text << "\npattern:\n" << pattern;
}

void writeGzip(const std::string& path, const std::string& contents)
{
    gzFile f = gzopen(path.c_str(), "wb");
    // A failed ASSERT returns from this helper alone; the calling test records the failure but
    // carries on.
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(gzwrite(f, contents.data(), (unsigned)contents.size()), (int)contents.size());
    // Closing flushes the compressor and writes the gzip trailer, so the file is not complete
    // until this has run.
    gzclose(f);
}

// Both clauses have two literals, so nothing is decided by unit propagation at the start. The
// tests that use it expect 3 variables and 2 clauses in the problem statistics.
const std::string kSmallSat = "p cnf 3 2\n1 2 0\n-1 3 0\n";

// Every variable of the model line, in order, and the values must satisfy every clause.
void expectModelSatisfies(const std::string& result, const std::string& cnf, int nvars)
{
    // This also protects the substr(4) below, which would throw on a text shorter than four
    // characters.
    ASSERT_EQ(result.substr(0, 4), "SAT\n");
    // Indexed by variable number, with slot 0 unused. 1 means true, -1 false, and 0 not assigned,
    // which satisfies neither sign.
    std::vector<int> value(nvars + 1, 0);
    std::istringstream model(result.substr(4));
    // expected is the next variable number due, so a gap, a repeat or a swap stops the test. For
    // "1 -2 3 0" it ends at 4, which is nvars + 1 for three variables.
    int lit, expected = 1;
    while (model >> lit && lit != 0) {
        ASSERT_EQ(std::abs(lit), expected++) << result;
        value[std::abs(lit)] = lit > 0 ? 1 : -1;
    }
    // If the closing 0 is missing, the stream runs out and lit keeps the last literal read, so
    // this check fails.
    ASSERT_EQ(lit, 0);
    ASSERT_EQ(expected, nvars + 1) << result;
    std::istringstream in(cnf);
    std::string line;
    // Declared outside the line loop because the terminating 0 ends a clause, not the end of the
    // line; a clause may therefore span several lines.
    bool sat = false;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == 'c' || line[0] == 'p') continue;
        std::istringstream nums(line);
        int l;
        while (nums >> l) {
            // A 0 closes the current clause: it must have met a true literal by now, and the flag
            // is cleared for the next one.
            if (l == 0) {
                EXPECT_TRUE(sat) << line;
                sat = false;
            } else if ((l > 0 && value[l] == 1) || (l < 0 && value[-l] == -1))
                sat = true;
        }
    }
}

}  // namespace

//-------------------------------------------------------------------------------------------------
// Transcripts.

TEST(DriverTranscript, SatisfiableRunHasTheFullLayout)
{
    TempDir dir;
    writeFile(dir.file("f.cnf"), kSmallSat);
    RunResult r = runBrivane({dir.file("f.cnf")});
    EXPECT_EQ(r.status, 10);
    EXPECT_EQ(r.err, "");
    // The model check runs although no result file was asked for. Its line comes between the
    // statistics and the answer, and an empty line precedes the answer.
    expectMatches(r.out, headPattern(3, 2) + quote(kSearchFrame + kRule) + statsPattern() + quote(kCheckOk) +
                             "\ns \\{SATISFIABLE\\}\n");
}

TEST(DriverTranscript, UnsatisfiableSearchHasNoModelCheck)
{
    // Every combination of signs over two variables: no unit clause, so it needs a search.
    const std::string cnf = "p cnf 2 4\n1 2 0\n-1 2 0\n1 -2 0\n-1 -2 0\n";
    TempDir dir;
    writeFile(dir.file("f.cnf"), cnf);
    RunResult r = runBrivane({dir.file("f.cnf"), dir.file("res")});
    EXPECT_EQ(r.status, 20);
    // The same layout as a satisfiable run without kCheckOk. Since the match covers the whole
    // output, a model check line here would fail the test.
    expectMatches(r.out, headPattern(2, 4) + quote(kSearchFrame + kRule) + statsPattern() + "\ns \\{UNSATISFIABLE\\}\n");
    EXPECT_EQ(readFile(dir.file("res")), "UNSAT\n");
}

// The frame lines are 81 characters wide; the two count lines of the problem statistics are
// two wider, for the braces around their numbers.
TEST(DriverTranscript, FrameLineWidths)
{
    TempDir dir;
    writeFile(dir.file("f.cnf"), kSmallSat);
    RunResult r = runBrivane({dir.file("f.cnf")});
    int framed = 0;
    for (const std::string& l : splitLines(r.out)) {
        // rfind with position 0 tests for a prefix. Statistics lines also contain braces, but they
        // start with "c " and a letter and so are not measured.
        if (l.rfind("c |", 0) == 0 || l.rfind("c =", 0) == 0) {
            framed++;
            EXPECT_EQ(l.size(), l.find('{') == std::string::npos ? 81u : 83u) << l;
        }
    }
    // Nine of these are spelled out above: two count lines, the parse time, the empty box line,
    // four lines of the search frame and the closing rule. The shared constants supply the other
    // two. The count keeps the width check from passing on output without a frame.
    EXPECT_EQ(framed, 11);
}

// An empty clause or contradictory units make the level-0 simplification fail: no search.
TEST(DriverTranscript, SolvedByUnitPropagation)
{
    // vars is the number the box is expected to show, which can differ from the header: the empty
    // clause case declares 1 variable but shows 0. The clause count shown is 0 in both cases,
    // although the headers declare 1 and 2.
    struct Case {
        const char* name;
        const char* cnf;
        int vars;
    } cases[] = {{"empty clause", "p cnf 1 1\n0\n", 0}, {"contradictory units", "p cnf 1 2\n1 0\n-1 0\n", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory per case, so a result file left by one case cannot satisfy the check of
        // the next.
        TempDir dir;
        writeFile(dir.file("f.cnf"), c.cnf);
        RunResult r = runBrivane({dir.file("f.cnf"), dir.file("res")});
        EXPECT_EQ(r.status, 20);
        // A single rule and the message take the place of the search frame, while the statistics
        // block is still printed.
        expectMatches(r.out, headPattern(c.vars, 0) + quote(kRule + "c Solved by unit propagation\n") + statsPattern() +
                                 "\ns \\{UNSATISFIABLE\\}\n");
        EXPECT_EQ(readFile(dir.file("res")), "UNSAT\n");
    }
}

// With no decision and no conflict the shares divide zero by zero; nothing guards them.
TEST(DriverTranscript, ZeroCountsPrintNotANumber)
{
    TempDir dir;
    writeFile(dir.file("f.cnf"), "p cnf 1 1\n0\n");
    RunResult r = runBrivane({dir.file("f.cnf")});
    // The optional space and the optional minus admit both " nan" and "-nan". The field between
    // the braces is a 0 followed by 11 spaces, the full 12 columns.
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(c decisions             : \{0           \}   \( ?-?nan % random\))")))
        << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(c conflict literals     : 0              \( ?-?nan % deleted\))")))
        << r.out;
}

TEST(DriverTranscript, VerbosityZeroPrintsOnlyBannerAndAnswer)
{
    struct Case {
        const char* cnf;
        std::string out;
        int status;
    } cases[] = {
        {"p cnf 3 2\n1 2 0\n-1 3 0\n", kBanner + "s {SATISFIABLE}\n", 10},
        {"p cnf 2 4\n1 2 0\n-1 2 0\n1 -2 0\n-1 -2 0\n", kBanner + "s {UNSATISFIABLE}\n", 20},
        {"p cnf 1 2\n1 0\n-1 0\n", kBanner + "s {UNSATISFIABLE}\n", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cnf);
        TempDir dir;
        writeFile(dir.file("f.cnf"), c.cnf);
        RunResult r = runBrivane({"-verb=0", dir.file("f.cnf")});
        // An exact comparison: besides the box and the statistics, the unit propagation message,
        // the model check line and the empty line before the answer must be gone too.
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, c.status);
    }
}

TEST(DriverTranscript, ReadsStandardInputWithoutModelCheck)
{
    // With no arguments the program reads the formula from standard input, which the second
    // parameter supplies.
    RunResult r = runBrivane({}, kSmallSat);
    EXPECT_EQ(r.status, 10);
    EXPECT_EQ(r.out.rfind(kBanner + "c Reading from standard input... Use '--help' for help.\n" + kBoxHead, 0), 0u) << r.out;
    // Standard input cannot be read a second time, so neither outcome of the model check may
    // appear: not the success line, and not the header mismatch warning.
    EXPECT_EQ(r.out.find("c solution checked"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("WARNING"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(boxCounts(3, 2)), std::string::npos) << r.out;
    // The tail is 17 characters: two newlines around the 15 of "s {SATISFIABLE}".
    EXPECT_EQ(r.out.substr(r.out.size() - 17), "\ns {SATISFIABLE}\n");
}

// A named pipe can be read once only: the model check is skipped rather than waiting for a
// second writer.
TEST(DriverTranscript, NamedPipeInputSkipsModelCheck)
{
    TempDir dir;
    const std::string fifo = dir.file("f.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Started without waiting for its end, because the test has to feed the pipe while the program
    // runs.
    ChildProcess child({BRIVANE_EXE, fifo, dir.file("res")});
    // Opening for writing succeeds once the program has opened the pipe for reading.
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 300000; tries++) {  // 300 s at least: a guard only
        // Without O_NONBLOCK this open would block until a reader appears, for ever if the program
        // died first. With it, the call fails at once while there is no reader, and the loop can
        // retry and give up.
        fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) usleep(1000);
    }
    ASSERT_GE(fd, 0) << "the program never opened its input";
    // Clears O_NONBLOCK again, now that a reader is there, so that the write below is an ordinary
    // blocking one.
    fcntl(fd, F_SETFL, 0);
    ASSERT_EQ(write(fd, kSmallSat.data(), kSmallSat.size()), (ssize_t)kSmallSat.size());
    // Closing the last writing end gives the program its end of file; while it stays open, a
    // reader would wait for more input.
    close(fd);
    RunResult r = child.wait(600);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 10);
    expectMatches(r.out, headPattern(3, 2) + quote(kSearchFrame + kRule) + statsPattern() + "\ns \\{SATISFIABLE\\}\n");
    // As the program skips its own check here, the test verifies the model from the result file
    // itself.
    expectModelSatisfies(readFile(dir.file("res")), kSmallSat, 3);
}

TEST(DriverTranscript, GzipInputReadsLikePlain)
{
    TempDir dir;
    const std::string cnf = "c a comment\np cnf 4 3\n1 2 0\n-1 3 4 0\n-2 -3 0\n";
    writeFile(dir.file("f.cnf"), cnf);
    writeGzip(dir.file("f.cnf.gz"), cnf);
    RunResult plain = runBrivane({dir.file("f.cnf"), dir.file("plain.res")});
    RunResult gz = runBrivane({dir.file("f.cnf.gz"), dir.file("gz.res")});
    EXPECT_EQ(gz.status, 10);
    EXPECT_EQ(plain.status, 10);
    expectMatches(gz.out, headPattern(4, 3) + quote(kSearchFrame + kRule) + statsPattern() + quote(kCheckOk) +
                              "\ns \\{SATISFIABLE\\}\n");
    // Equal bytes mean the same model, not just the same answer, so this relies on the solver
    // being deterministic for the same formula and options.
    EXPECT_EQ(readFile(dir.file("gz.res")), readFile(dir.file("plain.res")));
    expectModelSatisfies(readFile(dir.file("gz.res")), cnf, 4);
}

TEST(DriverTranscript, HeaderMismatchShowsInModelCheck)
{
    TempDir dir;
    // The header declares 5 clauses and 4 follow. The mismatch is reported twice: on standard
    // error, and again on standard output by the model check, which adds the counts as found then
    // declared, "4 5".
    writeFile(dir.file("f.cnf"), "p cnf 3 5\n1 2 0\n-1 2 0\n2 3 0\n-3 -1 0\n");
    RunResult r = runBrivane({dir.file("f.cnf")});
    EXPECT_EQ(r.status, 10);
    EXPECT_NE(r.out.find("c WARNING! DIMACS header mismatch: wrong number of clauses.4 5\n\ns {SATISFIABLE}\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("c solution checked"), std::string::npos);
    EXPECT_EQ(r.err, "WARNING! DIMACS header mismatch: wrong number of clauses.\n");
}

//-------------------------------------------------------------------------------------------------
// Result file.

TEST(DriverResultFile, SatisfiableModelLine)
{
    TempDir dir;
    const std::string cnf = "p cnf 5 4\n1 -2 0\n2 3 0\n-3 -4 5 0\n-5 -1 0\n";
    writeFile(dir.file("f.cnf"), cnf);
    RunResult r = runBrivane({dir.file("f.cnf"), dir.file("res")});
    EXPECT_EQ(r.status, 10);
    std::string res = readFile(dir.file("res"));
    // The signs are left open because the formula has several models. This line fixes the format,
    // and the next one checks that the values satisfy the clauses.
    expectMatches(res, "SAT\n-?1 -?2 -?3 -?4 -?5 0\n");
    expectModelSatisfies(res, cnf, 5);
}

TEST(DriverResultFile, ExtraPositionalArgumentsAreIgnored)
{
    TempDir dir;
    writeFile(dir.file("f.cnf"), kSmallSat);
    RunResult r = runBrivane({dir.file("f.cnf"), dir.file("res"), dir.file("third")});
    EXPECT_EQ(r.status, 10);
    EXPECT_EQ(readFile(dir.file("res")).substr(0, 4), "SAT\n");
    // readFile throws when the file is not there, which makes it the test that the third path was
    // never created.
    EXPECT_THROW(readFile(dir.file("third")), std::runtime_error);
}

// A result file that cannot be created is reported on standard error; the answer on standard
// output and its status stay as they are.
TEST(DriverResultFile, UncreatableResultFileIsReported)
{
    TempDir dir;
    writeFile(dir.file("f.cnf"), kSmallSat);
    // The parent directory does not exist, so creation fails for every user, root included; a test
    // based on permissions would not.
    RunResult with = runBrivane({"-verb=0", dir.file("f.cnf"), dir.file("no/such/dir/res")});
    EXPECT_EQ(with.status, 10);
    EXPECT_EQ(with.out, kBanner + "s {SATISFIABLE}\n");
    EXPECT_EQ(with.err, "c ERROR! Could not open result file: " + dir.file("no/such/dir/res") + "\n");
}

TEST(ResultFileWriter, Formats)
{
    // The model is written for l_True alone: the l_False and l_Undef cases pass one as well and
    // expect just the word. Undefined variables are left out of the line.
    struct Case {
        lbool ret;
        std::vector<lbool> model;
        const char* expected;
    } cases[] = {
        {l_True, {l_True, l_False, l_True}, "SAT\n1 -2 3 0\n"},
        // The separator depends on the index alone: a missing first variable leaves a space.
        {l_True, {l_Undef, l_True, l_False}, "SAT\n 2 -3 0\n"},
        {l_True, {l_False, l_Undef, l_Undef, l_True}, "SAT\n-1 4 0\n"},
        {l_True, {}, "SAT\n 0\n"},
        {l_False, {l_True}, "UNSAT\n"},
        {l_Undef, {l_True}, "INDET\n"},
    };
    for (const Case& c : cases) {
        vec<lbool> model;
        for (lbool v : c.model) model.push(v);
        char* buf = nullptr;
        size_t len = 0;
        FILE* f = open_memstream(&buf, &len);
        ASSERT_NE(f, nullptr);
        writeResultFile(f, c.ret, model);
        // open_memstream guarantees the buffer and its length after a flush or close, so the
        // stream is closed before they are read. The buffer then belongs to the caller, hence the
        // free below.
        fclose(f);
        // EXPECT rather than ASSERT lets a mismatch continue to the free.
        EXPECT_EQ(std::string(buf, len), c.expected);
        free(buf);
    }
}

//-------------------------------------------------------------------------------------------------
// The model checker, fed directly with a hand-made model.

namespace {

// Stands in for a solver: the checker accepts an object with a model member, so a test can hand it
// assignments that no search would return.
struct ModelHolder {
    vec<lbool> model;
};

// values[0] belongs to variable 1, values[1] to variable 2, and so on. The checker's printed text
// is the return value.
std::string checkOutput(const std::string& cnf, const std::vector<lbool>& values)
{
    ModelHolder h;
    for (lbool v : values) h.model.push(v);
    MemoryBuffer in((const uint8_t*)cnf.data(), cnf.size());
    // The checker prints to standard output, so its text has to be captured. GetCapturedStdout
    // below ends the capture, and each start needs that end before another can begin.
    testing::internal::CaptureStdout();
    check_solution_DIMACS_main(in, h);
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(ModelCheck, ReportsEachUnsatisfiedClauseThenTheCountLine)
{
    // Clauses are numbered from 1 and the comment line is not counted, so "2 3 0" is clause 3. The
    // closing line depends on the clause count alone and appears even when clauses fail.
    const std::string cnf = "p cnf 3 5\n1 2 0\n-1 0\nc note\n2 3 0\n-2 -3 0\n3 -1 0\n";
    // x1 = false, x2 = true, x3 = true: clause 4 fails.
    EXPECT_EQ(checkOutput(cnf, {l_False, l_True, l_True}), "c clause 4 is not satisfied\n" + kCheckOk);
    // x1 = true, x2 = false, x3 = false: clauses 2, 3 and 5 fail.
    EXPECT_EQ(checkOutput(cnf, {l_True, l_False, l_False}),
              "c clause 2 is not satisfied\nc clause 3 is not satisfied\nc clause 5 is not satisfied\n" + kCheckOk);
}

// An undefined variable makes neither sign true, so even the tautology "2 -2" is reported. Clause
// 3, "1 9", passes through x1 although 9 is outside the model.
TEST(ModelCheck, UndefinedAndUnknownVariablesSatisfyNothing)
{
    // x2 has no value; x9 lies beyond the model.
    EXPECT_EQ(checkOutput("p cnf 2 3\n2 -2 0\n9 0\n1 9 0\n", {l_True, l_Undef}),
              "c clause 1 is not satisfied\nc clause 2 is not satisfied\n" + kCheckOk);
}

TEST(ModelCheck, CountMismatchReplacesTheSuccessLine)
{
    EXPECT_EQ(checkOutput("p cnf 2 5\n1 0\n2 0\n-1 2 0\n1 -2 0\n", {l_True, l_True}),
              "c WARNING! DIMACS header mismatch: wrong number of clauses.4 5\n");
    // Without a header the declared count is 0, hence "2 0". Clause 2 fails as well, because x2 is
    // true.
    EXPECT_EQ(checkOutput("1 0\n-2 0\n", {l_True, l_True}),
              "c clause 2 is not satisfied\nc WARNING! DIMACS header mismatch: wrong number of clauses.2 0\n");
    // Empty input has 0 clauses found and 0 declared; they agree, so the success line is printed.
    EXPECT_EQ(checkOutput("", {}), kCheckOk);
}

//-------------------------------------------------------------------------------------------------
// Errors and exit statuses.

TEST(DriverErrors, UnopenableInput)
{
    RunResult r = runBrivane({"/nonexistent/dir/f.cnf"});
    EXPECT_EQ(r.status, 1);
    // The error directly follows the banner: an input that cannot be opened ends the run before
    // the box is started. In the next test the box head is already out when reading fails.
    EXPECT_EQ(r.out, kBanner + "c ERROR! Could not open file: /nonexistent/dir/f.cnf\n");
}

// A source that fails while it is read is not taken for a (shorter) formula.
TEST(DriverErrors, UnreadableInput)
{
    TempDir dir;
    std::string cnf;
    // Clause i is "i -(i+1)", and the modulo closes the ring: the last is "20000 -1". The whole is
    // satisfiable, and so is every part of it, so a truncated read taken for a formula would show
    // up as a SAT answer.
    for (int i = 1; i <= 20000; i++) cnf += std::to_string(i) + " -" + std::to_string(i % 20000 + 1) + " 0\n";
    writeGzip(dir.file("whole.gz"), cnf);
    std::string gz = readFile(dir.file("whole.gz"));
    writeFile(dir.file("truncated.gz"), gz.substr(0, gz.size() / 2));
    // A wrong checksum in the trailer: every byte decompresses, then the stream reports the error.
    std::string corrupt = gz;
    // A gzip file ends with 8 bytes, the checksum and then the length, so this is the first
    // checksum byte. XOR with a nonzero value is certain to change it.
    corrupt[corrupt.size() - 8] = (char)(corrupt[corrupt.size() - 8] ^ 0x5a);
    writeFile(dir.file("corrupt.gz"), corrupt);

    for (std::string name : {"", "truncated.gz", "corrupt.gz"}) {
        // An empty name selects the directory itself, which can be opened for reading but fails on
        // the first read.
        std::string path = name.empty() ? dir.path() : dir.file(name);
        SCOPED_TRACE(path);
        RunResult r = runBrivane({path, dir.file("res")});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, kBanner + kBoxHead + "c ERROR! Could not read file: " + path + "\n");
        // A failed read must leave no result file at all, not even one with INDET.
        EXPECT_THROW(readFile(dir.file("res")), std::runtime_error);
    }
}

TEST(DriverErrors, SyntaxErrorsExitWithStatus3)
{
    // The stream depends on where parsing fails: a bad character in a clause is reported on
    // standard error, one in the header on standard output. In the header case the offending
    // character is the second space, so the message ends in a space.
    struct Case {
        const char* cnf;
        const char* out_tail;
        const char* err;
    } cases[] = {
        {"p cnf 2 1\n1 x 0\n", "", "PARSE ERROR! Unexpected char: x\n"},
        {"p  cnf 2 1\n1 2 0\n", "PARSE ERROR! Unexpected char:  \n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cnf);
        TempDir dir;
        writeFile(dir.file("f.cnf"), c.cnf);
        RunResult r = runBrivane({dir.file("f.cnf")});
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.out, kBanner + kBoxHead + c.out_tail);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(DriverOptions, ErrorsGoToStandardErrorWithStatus1)
{
    // The cases cover a value above the range, one below it, one past the largest 32-bit int
    // (2147483647), an option without its value, and a lone dash after a positional argument,
    // which is read as a flag with no name.
    struct Case {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"-verb=3"}, "ERROR! value <3> is too large for option \"verb\".\n"},
        {{"-cpu-lim=-1"}, "ERROR! value <-1> is too small for option \"cpu-lim\".\n"},
        {{"-mem-lim=2147483648"}, "ERROR! value <2147483648> is too large for option \"mem-lim\".\n"},
        {{"-verb"}, "ERROR! Unknown flag \"verb\". Use '--help' for help.\n"},
        {{"x.cnf", "-"}, "ERROR! Unknown flag \"\". Use '--help' for help.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        RunResult r = runBrivane(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        // The banner is printed before the options are parsed, so it appears even when they are
        // rejected.
        EXPECT_EQ(r.out, kBanner);
    }
}

// The help blocks of the extension options (after the designed ones), as the options test
// expects them too.
std::string helpExtensions()
{
    std::ifstream in(std::string(TEST_DATA_DIR) + "/options/help_extensions.txt", std::ios::binary);
    std::stringstream ss;
    // A file that cannot be opened raises no error here and yields an empty string.
    ss << in.rdbuf();
    return ss.str();
}

TEST(DriverOptions, Help)
{
    // The usage line shows the program path as it was launched, so it is built from BRIVANE_EXE.
    const std::string usage = std::string("USAGE: ") + BRIVANE_EXE +
                              " [options] <input-file> <result-output-file>\n\n  where input may be either in plain or "
                              "gzipped DIMACS.\n";
    const std::string help_tail =
        "\nHELP OPTIONS:\n\n  --help        Print help message.\n  --help-verb   Print verbose help message.\n\n";

    RunResult r = runBrivane({"--help"});
    EXPECT_EQ(r.status, 0);
    // Help goes to standard error; standard output carries nothing but the banner.
    EXPECT_EQ(r.out, kBanner);
    EXPECT_EQ(r.err.rfind(usage, 0), 0u) << r.err;
    // One contiguous search string also fixes the order: the main options, then the extension
    // blocks, then the help options at the very end.
    EXPECT_NE(r.err.find("\nMAIN OPTIONS:\n\n"
                         "  -verb         = <int32>  [   0 ..    2] (default: 1)\n"
                         "  -cpu-lim      = <int32>  [   0 .. imax] (default: 2147483647)\n"
                         "  -mem-lim      = <int32>  [   0 .. imax] (default: 2147483647)\n"
                         + helpExtensions() +
                         help_tail),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - help_tail.size()), help_tail);
    EXPECT_NE(r.err.find("\nCORE OPTIONS:\n\n"), std::string::npos);

    // The named input does not exist, and the status is still 0: the help request ends the run
    // before the input is opened.
    RunResult v = runBrivane({"--help-verb", "ignored.cnf"});
    EXPECT_EQ(v.status, 0);
    EXPECT_NE(v.err.find("  -verb         = <int32>  [   0 ..    2] (default: 1)\n\n"
                         "        Verbosity level (0=silent, 1=some, 2=more).\n\n"
                         "  -cpu-lim      = <int32>  [   0 .. imax] (default: 2147483647)\n\n"
                         "        Limit on CPU time allowed in seconds.\n\n\n"
                         "  -mem-lim      = <int32>  [   0 .. imax] (default: 2147483647)\n\n"
                         "        Limit on memory usage in megabytes.\n\n\n"),
              std::string::npos)
        << v.err;

    // Option values given before the help request are shown as defaults.
    RunResult set = runBrivane({"-verb=2", "--help"});
    EXPECT_NE(set.err.find("  -verb         = <int32>  [   0 ..    2] (default: 2)\n"), std::string::npos);
}

TEST(DriverOptions, OptionsAndPositionalArgumentsMix)
{
    TempDir dir;
    writeFile(dir.file("f.cnf"), kSmallSat);
    // Options may stand before, between and after the file names; the first name left is the input
    // and the second the result file.
    RunResult r = runBrivane({"-verb=0", dir.file("f.cnf"), "-cpu-lim=100", dir.file("res"), "-rnd-init"});
    EXPECT_EQ(r.status, 10);
    EXPECT_EQ(r.out, kBanner + "s {SATISFIABLE}\n");
    EXPECT_EQ(readFile(dir.file("res")).substr(0, 4), "SAT\n");
}
