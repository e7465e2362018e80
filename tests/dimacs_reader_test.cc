// The DIMACS reader over a recording target: plain and gzip input, every syntax error and
// header warning with its stream and status, number bounds, and read errors of the source.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "core/Dimacs.h"
#include "support/capture.h"
#include "support/transcript.h"
#include "utils/ParseUtils.h"

using namespace Ostrel;

namespace {

// Records every call the reader makes: "v" for newVar(true, true), "[...]" with the DIMACS
// numbers of each clause handed over.
struct Recorder {
    int vars = 0;
    std::vector<std::string> calls;

    int nVars() const { return vars; }
    // Flags other than two trues are written out, as in "v(0,1)", so a changed call breaks the
    // expected transcript. The old count is returned as the new variable's index, starting from 0.
    Var newVar(bool sign, bool dvar)
    {
        calls.push_back((sign && dvar) ? "v" : "v(" + std::to_string(sign) + "," + std::to_string(dvar) + ")");
        return vars++;
    }
    // Turns literals back into DIMACS numbers: index 0 with its sign set becomes "-1". An empty
    // clause is recorded as "[]".
    bool addClause_(vec<Lit>& ps)
    {
        std::string c = "[";
        for (int i = 0; i < ps.size(); i++) {
            if (i > 0) c += " ";
            c += (sign(ps[i]) ? "-" : "") + std::to_string(var(ps[i]) + 1);
        }
        calls.push_back(c + "]");
        ps.clear();  // the target may change the vector; the reader must not care
        return false;  // the result is ignored: reading goes on
    }
    std::string transcript() const
    {
        std::string s;
        for (size_t i = 0; i < calls.size(); i++) s += (i ? " " : "") + calls[i];
        return s;
    }
};

// Owns a fresh directory for the length of a scope. It lies under TMPDIR when that is set and not
// empty, otherwise under /tmp.
struct TempDir {
    std::string path;
    TempDir()
    {
        const char* base = getenv("TMPDIR");
        std::string templ = std::string(base && *base ? base : "/tmp") + "/dimacs_test.XXXXXX";
        // mkdtemp replaces the X characters in place, so it needs a writable buffer ending in a
        // null byte.
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()) == nullptr) abort();
        path = buf.data();
    }
    // Goes one level deep: rmdir takes empty subdirectories, and where it fails unlink takes
    // files. Tests should therefore put nothing inside a subdirectory.
    ~TempDir()
    {
        if (DIR* d = opendir(path.c_str())) {
            while (dirent* e = readdir(d)) {
                std::string n = e->d_name;
                if (n == "." || n == "..") continue;
                std::string p = path + "/" + n;
                if (rmdir(p.c_str()) != 0) unlink(p.c_str());
            }
            closedir(d);
        }
        rmdir(path.c_str());
    }
    std::string file(const std::string& name) const { return path + "/" + name; }
};

// Reads the bytes unchanged, which gzip data needs. A file that cannot be opened gives an empty
// string, so callers check the result.
std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Also used for raw gzip bytes, hence the binary mode. A failed ASSERT returns from this helper
// alone; the calling test goes on.
void writePlain(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fwrite(text.data(), 1, text.size(), f), text.size());
    fclose(f);
}

void writeGzip(const std::string& path, const std::string& text)
{
    gzFile g = gzopen(path.c_str(), "wb");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(gzwrite(g, text.data(), (unsigned)text.size()), (int)text.size());
    // Closing flushes the remaining compressed data and writes the trailer, so a write error may
    // appear only here.
    ASSERT_EQ(gzclose(g), Z_OK);
}

// Parses a file through the zlib stream path, as the program does.
void parseFile(const std::string& path, Recorder& r)
{
    gzFile in = gzopen(path.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    parse_DIMACS(in, r);
    gzclose(in);
}

// A syntax error leaves by this exception instead of ending the test process.
struct SyntaxExit {
    int status;
};
// Installed as syntax_error_hook. Throwing unwinds out of the parser, so tests that read in their
// own process survive a syntax error.
void throwSyntaxExit(int status) { throw SyntaxExit{status}; }

// The hook is a global, so the destructor clears it even when a test leaves early through a failed
// ASSERT or an exception. Otherwise it would stay installed for the tests that follow.
struct HookGuard {
    HookGuard() { syntax_error_hook = throwSyntaxExit; }
    ~HookGuard() { syntax_error_hook = nullptr; }
};

// One reader case: the input, and what the process shows afterwards. On a normal return the
// child writes "OK " and the transcript on standard output, after anything the reader wrote.
struct ReaderCase {
    const char* name;
    std::string input;
    // 0 after a normal return, 3 after a syntax error.
    int status;
    std::string out;
    std::string err;
};

std::string parseError(const std::string& c) { return "PARSE ERROR! Unexpected char: " + c + "\n"; }
// End of input is reported as if it were a character: EOF is -1, which becomes the byte 0xff when
// printed as a char.
const std::string kEofByte = "\xff";

// The stream depends on where parsing stops. A mismatch in the fixed text "p cnf" is reported on
// standard output, while errors in numbers and clauses go to standard error. Variables are created
// just before the clause that needs them, so "5 0" gives five "v" and then [5]. After a syntax
// error no transcript appears, since the child ends before printing it.
std::vector<ReaderCase> readerCases()
{
    // A number out of bounds is reported by the digit that takes it past the limit. For 1073741825
    // the prefix 107374182 still fits and the final 5 does not, so the message shows "5";
    // 99999999999 already fails at its tenth digit.
    return {
        {"no header: both warnings", "1 -2 0\n2 3 0\n", 0, "OK v v [1 -2] v [2 3]\n", kVarWarning + kClauseWarning},
        {"more variables announced than used", "p cnf 5 1\n1 -3 0\n", 0, "OK v v v [1 -3]\n", kVarWarning},
        {"more clauses announced than given", "p cnf 1 3\n1 0\n", 0, "OK v [1]\n", kClauseWarning},
        {"a line holding only 0 is an empty clause", "p cnf 1 2\n0\n1 0\n", 0, "OK [] v [1]\n", ""},
        {"two spaces between p and cnf", "p  cnf 1 1\n1 0\n", 3, parseError(" "), ""},
        {"p without cnf", "pcnf 1 1\n1 0\n", 3, parseError("c"), ""},
        {"header cut short at end of input", "p cn", 3, parseError(kEofByte), ""},
        {"header missing its clause count", "p cnf 3\n", 3, "", parseError(kEofByte)},
        {"header and clause on one line", "p cnf 2 1 1 -2 0\n", 0, "OK v v [1 -2]\n", ""},
        {"a later header replaces an earlier one", "p cnf 9 9\n1 0\np cnf 1 1\n", 0, "OK v [1]\n", ""},
        {"c before the terminating 0", "p cnf 2 1\n1 2 c 0\n", 3, "", parseError("c")},
        {"comment line inside a clause", "p cnf 2 1\n1 2\nc note\n0\n", 3, "", parseError("c")},
        {"5 0 into an empty target", "5 0\n", 0, "OK v v v v v [5]\n", kVarWarning + kClauseWarning},
        {"missing final 0", "p cnf 2 1\n1 2", 3, "", parseError(kEofByte)},
        {"missing final 0 before a last newline", "p cnf 2 1\n1 2\n", 3, "", parseError(kEofByte)},
        {"a percent line", "p cnf 1 1\n1 0\n%\n0\n", 3, "", parseError("%")},
        {"comment after a clause on the same line", "p cnf 2 2\n1 0 c then 5 0 is no clause\n2 0\n", 0,
         "OK v [1] v [2]\n", ""},
        {"CRLF line ends", "c crlf\r\np cnf 2 2\r\n1 -2 0\r\n2 0\r\n", 0, "OK v v [1 -2] [2]\n", ""},
        {"clause spanning lines", "p cnf 3 1\n1\n-2\n   3\n0\n", 0, "OK v v v [1 -2 3]\n", ""},
        {"plus sign and minus zero", "p cnf 3 1\n+3 -0\n", 0, "OK v v v [3]\n", ""},
        {"whitespace after a sign", "p cnf 3 1\n- 3 0\n", 3, "", parseError(" ")},
        {"only comments and blank lines", "c one\n\n\t\nc two", 0, "OK \n", ""},
        // Number bounds: literal magnitudes up to 2^30, header numbers within 32 bits.
        {"literal 2^30 + 1", "1073741825 0\n", 3, "", parseError("5")},
        {"negative literal -(2^30 + 1)", "-1073741825 0\n", 3, "", parseError("5")},
        {"literal far beyond 32 bits", "1 99999999999 0\n", 3, "", parseError("9")},
        {"-2^31 as a literal", "-2147483648 0\n", 3, "", parseError("8")},
        {"header variables 2^31", "p cnf 2147483648 1\n", 3, "", parseError("8")},
        {"header clauses beyond 32 bits", "p cnf 1 4294967297\n", 3, "", parseError("7")},
        {"header -2^31 - 1", "p cnf -2147483649 0\n", 3, "", parseError("9")},
        {"header -2^31 is a number", "p cnf -2147483648 0\n", 0, "OK \n", kVarWarning},
        {"header 2^31 - 1 is a number", "p cnf 2147483647 0\n", 0, "OK \n", kVarWarning},
    };
}

// Runs the reader over the text in a child, through the in-memory buffer or through a file.
Captured runReader(const std::string& text, const std::string& file_or_empty)
{
    // No hook is installed here, so a syntax error ends the child in the real way and its exit
    // status can be compared.
    return runCaptured([&] {
        Recorder r;
        if (file_or_empty.empty()) {
            MemoryBuffer in((const uint8_t*)text.data(), text.size());
            parse_DIMACS_main(in, r);
        } else {
            gzFile g = gzopen(file_or_empty.c_str(), "rb");
            if (g == nullptr) abort();
            parse_DIMACS(g, r);
            gzclose(g);
        }
        printf("OK %s\n", r.transcript().c_str());
    });
}

}  // namespace

TEST(DimacsReader, CasesGiveExactStreamsAndStatus)
{
    TempDir dir;
    int n = 0;
    for (const ReaderCase& c : readerCases()) {
        std::string plain = dir.file("case" + std::to_string(n) + ".cnf");
        std::string gz = dir.file("case" + std::to_string(n) + ".cnf.gz");
        n++;
        writePlain(plain, c.input);
        writeGzip(gz, c.input);
        // The empty string selects the in-memory buffer. All three sources must give identical
        // output, so one expectation per case is enough.
        for (const std::string& source : {std::string(), plain, gz}) {
            Captured got = runReader(c.input, source);
            std::string where = std::string(c.name) + " via " + (source.empty() ? "memory" : source);
            EXPECT_EQ(got.status, c.status) << where;
            EXPECT_EQ(got.out, c.out) << where;
            EXPECT_EQ(got.err, c.err) << where;
        }
    }
}

TEST(DimacsReader, LiteralOfMagnitudeTwoToThirtyIsAccepted)
{
    // A target that already holds 2^30 variables, so that none has to be created.
    Recorder r;
    // Only a counter in the recorder, so nothing of that size is allocated. Literal 1073741824
    // needs index 1073741823, which the count already covers, and the count equals the header's,
    // so no warning is due.
    r.vars = 1 << 30;
    HookGuard guard;
    std::string text = "p cnf 1073741824 1\n-1073741824 1073741824 0\n";
    MemoryBuffer in((const uint8_t*)text.data(), text.size());
    testing::internal::CaptureStderr();
    parse_DIMACS_main(in, r);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(r.transcript(), "[-1073741824 1073741824]");
    EXPECT_EQ(r.vars, 1 << 30);
}

TEST(DimacsReader, LiteralCodesHandedToTheTarget)
{
    struct Codes {
        int vars = 0;
        std::vector<int> codes;
        int nVars() const { return vars; }
        Var newVar(bool, bool) { return vars++; }
        bool addClause_(vec<Lit>& ps)
        {
            for (int i = 0; i < ps.size(); i++) codes.push_back(ps[i].x);
            // Marks the end of a clause; literal codes are not negative, so it cannot be mistaken
            // for one.
            codes.push_back(-100);
            return true;
        }
    } t;
    HookGuard guard;
    std::string text = "p cnf 3 2\n1 -1 3 0\n-3 2 0\n";
    MemoryBuffer in((const uint8_t*)text.data(), text.size());
    parse_DIMACS_main(in, t);
    // A code is twice the variable index plus 1 for a negative literal: 1 gives 0, -1 gives 1, 3
    // gives 4 and -3 gives 5. The first clause keeps both 1 and -1, so the reader passes
    // tautologies on unsimplified.
    EXPECT_EQ(t.codes, (std::vector<int>{0, 1, 4, -100, 5, 2, -100}));
    EXPECT_EQ(t.vars, 3);
}

TEST(DimacsReader, GzipAndPlainFixtureGiveTheSameCalls)
{
    TempDir dir;
    std::string text = readWhole(std::string(TEST_DATA_DIR) + "/reader/mixed.cnf");
    ASSERT_FALSE(text.empty());
    std::string gz = dir.file("mixed.cnf.gz");
    writeGzip(gz, text);
    ASSERT_NE(readWhole(gz), text);  // really compressed

    HookGuard guard;
    Recorder plain_r, gz_r;
    testing::internal::CaptureStderr();
    parseFile(std::string(TEST_DATA_DIR) + "/reader/mixed.cnf", plain_r);
    parseFile(gz, gz_r);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // header matches
    // New variables appear only when a clause goes beyond the present count: [7 -1] adds one, and
    // the clauses after it add none.
    EXPECT_EQ(plain_r.transcript(), "v v v [1 -2 3] v v v [-4 5 -6] v [7 -1] [] [2 4 6] [-7]");
    EXPECT_EQ(gz_r.calls, plain_r.calls);
}

TEST(DimacsReader, InputLargerThanTheBufferReadsAcrossBlocks)
{
    // About 2.6 MB of text: numbers straddle the 1 MiB block boundaries.
    std::string text = "p cnf 1000 150000\n";
    std::vector<std::string> expected_clauses;
    // A fixed start value and unsigned wraparound give the same text on each run.
    unsigned x = 1;
    int max_var = 0;
    for (int i = 0; i < 150000; i++) {
        std::string line, shown = "[";
        for (int k = 0; k < 3; k++) {
            x = x * 1103515245u + 12345u;
            // The variable comes from the bits above the lowest eight and the sign from the lowest
            // bit. The first step gives x = 1103527590; shifted that is 4310654, so v is 655, and
            // x is even, so the literal is positive.
            int v = (int)((x >> 8) % 1000) + 1;
            max_var = std::max(max_var, v);
            int lit = (x & 1) ? -v : v;
            line += std::to_string(lit) + " ";
            shown += (k ? " " : "") + std::to_string(lit);
        }
        text += line + "0\n";
        expected_clauses.push_back(shown + "]");
    }
    // Guards the purpose of the test: with a shorter text, fewer block boundaries would be
    // crossed.
    ASSERT_GT(text.size(), 2u * 1048576);

    TempDir dir;
    writePlain(dir.file("big.cnf"), text);
    writeGzip(dir.file("big.cnf.gz"), text);
    HookGuard guard;
    for (const char* name : {"big.cnf", "big.cnf.gz"}) {
        Recorder r;
        testing::internal::CaptureStderr();
        parseFile(dir.file(name), r);
        std::string err = testing::internal::GetCapturedStderr();
        std::vector<std::string> clauses;
        // Variable creations are left out here, because when they happen depends on the random
        // numbers; r.vars checks their total.
        for (const std::string& call : r.calls)
            if (call[0] == '[') clauses.push_back(call);
        EXPECT_EQ(clauses, expected_clauses) << name;
        EXPECT_EQ(r.vars, max_var) << name;
        // The header announces 1000 variables, so a warning is due exactly when the numbers drawn
        // never reached 1000.
        EXPECT_EQ(err, max_var == 1000 ? "" : kVarWarning) << name;
    }
}

TEST(DimacsReader, DirectoryOpenedAsInputIsAReadError)
{
    TempDir dir;
    gzFile g = gzopen(dir.path.c_str(), "rb");
    // Opening a directory for reading succeeds; the failure comes with the first read.
    ASSERT_NE(g, nullptr) << "gzopen of a directory";
    {
        StreamBuffer in(g);
        // Already true before any advance, so constructing the buffer does the first read.
        EXPECT_TRUE(in.failed());
        // A failed source also looks like end of input, so only failed() tells the two apart.
        EXPECT_EQ(*in, EOF);
    }
    gzclose(g);

    // Opened again so that parse_DIMACS meets the error itself, on a stream nobody has read from.
    g = gzopen(dir.path.c_str(), "rb");
    ASSERT_NE(g, nullptr);
    HookGuard guard;
    Recorder r;
    EXPECT_THROW(parse_DIMACS(g, r), StreamReadError);
    gzclose(g);
    EXPECT_TRUE(r.calls.empty());
}

TEST(DimacsReader, TruncatedGzipFileIsAReadError)
{
    // The header agrees with the loop below, so the whole file gives no warning. For i = 7 the
    // clause is "8 -50 42".
    std::string text = "p cnf 50 4000\n";
    for (int i = 0; i < 4000; i++)
        text += std::to_string(i % 50 + 1) + " -" + std::to_string((i * 7) % 50 + 1) + " " + std::to_string((i * 13) % 50 + 1) + " 0\n";
    TempDir dir;
    std::string whole = dir.file("whole.cnf.gz");
    writeGzip(whole, text);
    std::string gz = readWhole(whole);
    ASSERT_GT(gz.size(), 100u);

    // Cut inside the compressed data, and cut just before the 8-byte trailer.
    for (size_t cut : {gz.size() / 2, gz.size() - 8}) {
        std::string path = dir.file("cut" + std::to_string(cut) + ".cnf.gz");
        writePlain(path, gz.substr(0, cut));

        gzFile g = gzopen(path.c_str(), "rb");
        ASSERT_NE(g, nullptr);
        {
            StreamBuffer in(g);
            // What could be decompressed is delivered first; the error shows only once reading
            // moves on to the end.
            EXPECT_FALSE(in.failed()) << "the first block is readable";
            while (*in != EOF) ++in;
            EXPECT_TRUE(in.failed()) << "cut at " << cut;
        }
        gzclose(g);

        g = gzopen(path.c_str(), "rb");
        ASSERT_NE(g, nullptr);
        HookGuard guard;
        Recorder r;
        // A cut can leave a clause unfinished, which would look like a syntax error. The hook
        // would then throw SyntaxExit and fail this check, so the read error has to take
        // precedence.
        EXPECT_THROW(parse_DIMACS(g, r), StreamReadError) << "cut at " << cut;
        gzclose(g);
    }

    // The whole file reads without error.
    HookGuard guard;
    Recorder r;
    testing::internal::CaptureStderr();
    parseFile(whole, r);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // i % 50 + 1 reaches 50 at i = 49, and no term goes higher.
    EXPECT_EQ(r.vars, 50);
}
