// Hostile and awkward inputs through the program: each ends with its designed message and exit
// status, writes nothing else, loses nothing, and does not crash.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/brute_force.h"
#include "support/process.h"
#include "support/transcript.h"
#include "support/random_cnf.h"

namespace {


std::string gzipped(const std::string& text)
{
    uLongf size = compressBound((uLong)text.size()) + 64;
    std::string out(size, '\0');
    // windowBits 15 + 16: a gzip wrapper rather than a zlib one.
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    z.next_in = (Bytef*)text.data();
    z.avail_in = (uInt)text.size();
    z.next_out = (Bytef*)&out[0];
    z.avail_out = (uInt)out.size();
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

const char* const kNoResult = "<no result file>";

struct Case {
    std::string name;
    // Creates the input in the directory and returns its path.
    std::function<std::string(const TempDir&)> input;
    int status;
    std::string err;  // standard error, exactly
    // Standard output: exact when out_exact is set (with <path> replaced by the input path);
    // otherwise it must contain every piece of out_contains and end with out_tail.
    std::string out_exact;
    std::vector<std::string> out_contains;
    std::string out_tail;
    std::string result;  // the result file exactly, kNoResult when none may exist, "" for a model
    std::string result_path = "res";  // relative to the directory
};

std::function<std::string(const TempDir&)> file(const std::string& contents, bool gzip = false)
{
    return [contents, gzip](const TempDir& dir) {
        std::string path = dir.file(gzip ? "input.cnf.gz" : "input.cnf");
        writeFile(path, gzip ? gzipped(contents) : contents);
        return path;
    };
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to)
{
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

const std::string kSatAnswer = "\ns {SATISFIABLE}\n";

std::vector<Case> cases()
{
    const std::string three = "p cnf 3 2\n1 -2 0\n2 3 0\n";
    const std::string gz = gzipped(three);
    std::string corrupt_crc = gz;
    corrupt_crc[corrupt_crc.size() - 8] ^= 0x5a;  // the trailer's CRC no longer matches

    return {
        {"EmptyFileIsAnEmptyFormula", file(""), 10, "", "", {"{           0}", "\n" + kCheckOk}, kSatAnswer,
         "SAT\n 0\n"},
        {"EmptyGzipStreamIsAnEmptyFormula", file("", true), 10, "", "", {"\n" + kCheckOk}, kSatAnswer, "SAT\n 0\n"},
        {"BinaryGarbageIsASyntaxError", file(std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)), 3,
         "PARSE ERROR! Unexpected char: \x89\n", kBanner + kBoxHead, {}, "", kNoResult},
        {"NulByteInAClauseIsASyntaxError", file(std::string("p cnf 2 1\n1 \0 2 0\n", 18)), 3,
         std::string("PARSE ERROR! Unexpected char: \0\n", 32), kBanner + kBoxHead, {}, "", kNoResult},
        {"TruncatedGzipIsAReadError", file(gz.substr(0, gz.size() / 2)), 1, "",
         kBanner + kBoxHead + "c ERROR! Could not read file: <path>\n", {}, "", kNoResult},
        {"GzipWithBadChecksumIsAReadError", file(corrupt_crc), 1, "",
         kBanner + kBoxHead + "c ERROR! Could not read file: <path>\n", {}, "", kNoResult},
        {"DirectoryAsInputIsAReadError",
         [](const TempDir& dir) {
             std::string path = dir.file("adir");
             mkdir(path.c_str(), 0755);
             return path;
         },
         1, "", kBanner + kBoxHead + "c ERROR! Could not read file: <path>\n", {}, "", kNoResult},
        {"NonexistentInputCannotBeOpened", [](const TempDir& dir) { return dir.file("missing.cnf"); }, 1, "",
         kBanner + "c ERROR! Could not open file: <path>\n", {}, "", kNoResult},
        {"UnwritableResultPathIsReportedAndTheAnswerStays", file(three), 10, "c ERROR! Could not open result file: <res>\n",
         "", {"\n" + kCheckOk}, kSatAnswer, kNoResult, "no-such-dir/res"},
        {"LiteralBeyond32BitsIsASyntaxError", file("p cnf 1 1\n1 99999999999 0\n"), 3,
         "PARSE ERROR! Unexpected char: 9\n", kBanner + kBoxHead, {}, "", kNoResult},
        {"MinimumIntAsALiteralIsASyntaxError", file("p cnf 1 1\n-2147483648 0\n"), 3,
         "PARSE ERROR! Unexpected char: 8\n", kBanner + kBoxHead, {}, "", kNoResult},
        {"HugeHeaderWithoutClauses", file("p cnf 2000000000 2000000000\n"), 10, kVarWarning + kClauseWarning, "",
         {"{           0}", "\nc WARNING! DIMACS header mismatch: wrong number of clauses.0 2000000000\n"}, kSatAnswer,
         "SAT\n 0\n"},
        // The clauses {1 -2 3}, {-4 2} and {4}, broken over lines anywhere between numbers.
        {"ClausesSpanningLines", file("p cnf 4 3\n1 -2\n3\n 0 -4\n2\n0\n\n4\n0\n"), 10, "", "", {"\n" + kCheckOk},
         kSatAnswer, ""},
        {"CrlfLineEnds", file("p cnf 3 3\r\n1 -2 0\r\n2 3 0\r\n-1 0\r\n"), 10, "", "", {"\n" + kCheckOk}, kSatAnswer,
         ""},
        // Read as a clause, the comment's "-1 0" would make the formula unsatisfiable.
        {"CommentAfterAClauseOnTheSameLine", file("p cnf 2 2\n1 0 c -1 0\n-2 0 c\n"), 10, "", "", {"\n" + kCheckOk},
         kSatAnswer, "SAT\n1 -2 0\n"},
        {"MissingFinalZeroIsASyntaxError", file("p cnf 3 2\n1 -2 0\n2 3"), 3, "PARSE ERROR! Unexpected char: \xff\n",
         kBanner + kBoxHead, {}, "", kNoResult},
        {"MissingFinalZeroInGzipIsASyntaxError", file("p cnf 3 2\n1 -2 0\n2 3", true), 3,
         "PARSE ERROR! Unexpected char: \xff\n", kBanner + kBoxHead, {}, "", kNoResult},
    };
}

class HostileInput : public ::testing::TestWithParam<Case> {};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The clauses of a small DIMACS text for the model check (header and comments skipped).
testcnf::Cnf clausesOf(const std::string& text)
{
    testcnf::Cnf f;
    testcnf::Clause current;
    size_t i = 0;
    while (i < text.size()) {
        char ch = text[i];
        if (ch == 'c' || ch == 'p') {
            while (i < text.size() && text[i] != '\n') i++;
        } else if (ch == '-' || (ch >= '0' && ch <= '9')) {
            size_t j = i + 1;
            while (j < text.size() && text[j] >= '0' && text[j] <= '9') j++;
            int lit = std::stoi(text.substr(i, j - i));
            if (lit == 0) {
                f.clauses.push_back(current);
                current.clear();
            } else {
                current.push_back(lit);
                f.vars = std::max(f.vars, std::abs(lit));
            }
            i = j;
        } else
            i++;
    }
    return f;
}

}  // namespace

TEST_P(HostileInput, DesignedMessageAndStatus)
{
    const Case& c = GetParam();
    TempDir dir;
    const std::string input = c.input(dir);
    const std::string res = dir.file(c.result_path);
    RunResult r = runProgram({BRIVANE_EXE, input, res});

    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(r.err, replaceAll(c.err, "<res>", res));
    if (!c.out_exact.empty()) {
        EXPECT_EQ(r.out, replaceAll(c.out_exact, "<path>", input));
    } else {
        EXPECT_EQ(r.out.substr(0, kBanner.size() + kBoxHead.size()), kBanner + kBoxHead);
        for (const std::string& piece : c.out_contains)
            EXPECT_NE(r.out.find(piece), std::string::npos) << piece << "\n" << r.out;
        EXPECT_TRUE(endsWith(r.out, c.out_tail)) << r.out;
        EXPECT_EQ(r.out.find("is not satisfied"), std::string::npos) << r.out;
    }

    if (c.result == kNoResult) {
        EXPECT_FALSE(exists(res)) << "a result file was written";
        return;
    }
    const std::string result = readFile(res);
    if (!c.result.empty()) {
        EXPECT_EQ(result, c.result);
        return;
    }
    // A satisfiable answer whose model is checked against the clauses as written.
    ASSERT_EQ(result.substr(0, 4), "SAT\n");
    std::vector<testcnf::Value> model;
    std::string error;
    ASSERT_TRUE(testcnf::parseModelLine(result.substr(4), &model, &error)) << error << "\n" << result;
    const testcnf::Cnf f = clausesOf(readFile(input));
    ASSERT_FALSE(f.clauses.empty());
    int failed = -1;
    EXPECT_TRUE(testcnf::satisfiesAll(f, model, &failed)) << "clause " << failed + 1 << "\n" << result;
}

INSTANTIATE_TEST_SUITE_P(Inputs, HostileInput, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// A number that straddles the boundary of the 1 MiB read block, plain and compressed: nothing
// of it may be lost or doubled. Read wrongly, the clause {-12345 1} changes and the unit
// clause 12345 makes variable 1 false or the formula unsatisfiable.
TEST(HostileInputBlocks, NumberAcrossTheReadBlockBoundary)
{
    const size_t block = 1048576;
    std::string text = "p cnf 12345 3\nc ";
    const std::string clause = "-12345 1 0\n";
    const size_t start = block - 3;  // "-12" in the first block, "345" in the second
    text += std::string(start - text.size() - 1, 'x') + "\n";
    ASSERT_EQ(text.size(), start);
    text += clause + "12345 0\n-2 0\n";

    for (bool gzip : {false, true}) {
        SCOPED_TRACE(gzip ? "gzip" : "plain");
        TempDir dir;
        std::string path = dir.file("f.cnf");
        writeFile(path, gzip ? gzipped(text) : text);
        RunResult r = runProgram({BRIVANE_EXE, "-verb=0", path, dir.file("res")});
        EXPECT_EQ(r.status, 10) << r.out << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, kBanner + "s {SATISFIABLE}\n");
        std::string result = readFile(dir.file("res"));
        std::vector<testcnf::Value> model;
        std::string error;
        ASSERT_TRUE(testcnf::parseModelLine(result.substr(4), &model, &error)) << error;
        ASSERT_EQ(model.size(), 12345u);
        EXPECT_EQ(model[0], testcnf::Value::True);
        EXPECT_EQ(model[1], testcnf::Value::False);
        EXPECT_EQ(model[12344], testcnf::Value::True);
    }
}

// A literal of magnitude 2^30 is within the accepted range, and creating that many variables
// exhausts any memory limit: the run ends with "s UNKNOWN" and status 0 instead of growing
// without bound. (The sanitizers reserve address space of their own and cannot run under a
// memory limit.)
TEST(HostileInputMemory, HugeVariableIndexUnderAMemoryLimitIsUnknown)
{
    if (kSanitized) GTEST_SKIP() << "address-space limits do not work under the address sanitizer";
    TempDir dir;
    std::string path = dir.file("f.cnf");
    writeFile(path, "p cnf 1 1\n1073741824 0\n");
    RunResult r = runProgram({BRIVANE_EXE, "-mem-lim=300", path, dir.file("res")});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string rule = "c ===============================================================================\n";
    EXPECT_TRUE(endsWith(r.out, rule + "s UNKNOWN\n")) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(exists(dir.file("res")));
}
