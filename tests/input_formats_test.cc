// Compressed inputs: the format is told by the leading bytes; every format gives the same run
// as the plain file, from a path and from standard input; cut or damaged input is a read
// error, never a partial formula; a format the build lacks is named as such. The compressed
// fixtures are made at test time with zlib and the xz and bzip2 tools.

// GCC reports spurious uninitialised uses inside <regex> when the sanitizers are on.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "core/Dimacs.h"
#include "support/process.h"
#include "support/transcript.h"
#include "utils/InputSource.h"

using namespace Ostrel;

namespace {

struct Format {
    InputFormat format;
    const char* suffix;
    const char* tool;     // the program that makes the fixture ("" for zlib)
    const char* command;  // its arguments, compressing standard input to standard output
};

const Format kCompressed[] = {
    {InputFormat::Gzip, ".gz", "", ""},
    {InputFormat::Xz, ".xz", "xz", "xz -1 -c"},
    {InputFormat::Lzma, ".lzma", "xz", "xz --format=lzma -1 -c"},
    {InputFormat::Bzip2, ".bz2", "bzip2", "bzip2 -c"},
};

std::string name(const Format& f) { return InputSource::formatName(f.format); }

bool haveTool(const std::string& tool)
{
    return tool.empty() || runProgram({"/bin/sh", "-c", "command -v " + tool}).status == 0;
}

// Writes 'text' compressed in format f to path; false when the tool is missing.
bool compress(const Format& f, const std::string& text, const std::string& path)
{
    if (f.format == InputFormat::Gzip) {
        gzFile g = gzopen(path.c_str(), "wb");
        if (g == nullptr) return false;
        gzwrite(g, text.data(), (unsigned)text.size());
        gzclose(g);
        return true;
    }
    if (!haveTool(f.tool)) return false;
    RunResult r = runProgram({"/bin/sh", "-c", std::string(f.command) + " > '" + path + "'"}, text);
    return r.status == 0;
}

// The transcript without what depends on the clock: the parse time, the CPU time, the rates.
std::string masked(const std::string& out)
{
    static const std::regex clock("(Parse time: +)[0-9.]+|(CPU time +: \\{)[0-9.e+-]+|\\([-a-z0-9.e+]+ /sec\\)");
    return std::regex_replace(out, clock, "$1$2#");
}

std::string readError(const std::string& input) { return "c ERROR! Could not read file: " + input + "\n"; }

std::string notBuiltIn(const std::string& input, const Format& f)
{
    return "c ERROR! Could not read file: " + input + " (" + name(f) + " support not built in)\n";
}

//-------------------------------------------------------------------------------------------------
// The same formula in every format, from a path and from standard input.

class SameFormula : public ::testing::TestWithParam<std::string> {};

TEST_P(SameFormula, EveryFormatGivesThePlainRun)
{
    const std::string plain_path = std::string(TEST_DATA_DIR) + "/cnf/" + GetParam();
    const std::string text = readFile(plain_path);
    TempDir dir;
    RunResult plain = runBrivane({plain_path, dir.file("plain.res")});
    RunResult plain_stdin = runBrivane({}, text);
    ASSERT_TRUE(plain.status == 10 || plain.status == 20) << plain.out;
    if (plain.status == 10) {
        ASSERT_NE(plain.out.find(kCheckOk), std::string::npos) << plain.out;
    }
    const std::string result = readFile(dir.file("plain.res"));

    for (const Format& f : kCompressed) {
        SCOPED_TRACE(name(f));
        const std::string path = dir.file("f.cnf" + std::string(f.suffix));
        if (!compress(f, text, path)) {
            std::cout << "[  NOTE    ] " << name(f) << " not tried: the " << f.tool << " tool is not installed\n";
            continue;
        }
        RunResult r = runBrivane({path, dir.file("f.res")});
        RunResult s = runBrivane({}, readFile(path));
        if (!InputSource::builtIn(f.format)) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, kBanner + kBoxHead + notBuiltIn(path, f));
            EXPECT_EQ(s.status, 1);
            EXPECT_NE(s.out.find(notBuiltIn("<stdin>", f)), std::string::npos) << s.out;
            continue;
        }
        EXPECT_EQ(r.status, plain.status);
        EXPECT_EQ(masked(r.out), masked(plain.out));  // the model check included
        EXPECT_EQ(r.err, plain.err);
        EXPECT_EQ(readFile(dir.file("f.res")), result);
        EXPECT_EQ(s.status, plain.status);
        EXPECT_EQ(masked(s.out), masked(plain_stdin.out));
    }
}

INSTANTIATE_TEST_SUITE_P(Bundled, SameFormula, ::testing::Values("prime1369.cnf", "add16.cnf", "false.cnf"),
                         [](const ::testing::TestParamInfo<std::string>& p) {
                             return p.param.substr(0, p.param.find('.'));
                         });

//-------------------------------------------------------------------------------------------------
// Cut and damaged input.

// A formula large enough to span several blocks of compressed input.
std::string randomFormula(int vars, int clauses, unsigned seed)
{
    std::mt19937 rnd(seed);
    std::string s = "p cnf " + std::to_string(vars) + " " + std::to_string(clauses) + "\n";
    for (int i = 0; i < clauses; i++) {
        for (int k = 0; k < 3; k++) {
            int v = (int)(rnd() % (unsigned)vars) + 1;
            s += std::to_string((rnd() & 1) ? v : -v) + " ";
        }
        s += "0\n";
    }
    return s;
}

TEST(CutInput, EveryCompressedFormatGivesTheReadError)
{
    const std::string text = randomFormula(20000, 60000, 7);
    TempDir dir;
    for (const Format& f : kCompressed) {
        SCOPED_TRACE(name(f));
        if (!InputSource::builtIn(f.format)) continue;
        const std::string whole_path = dir.file("whole" + std::string(f.suffix));
        if (!compress(f, text, whole_path)) {
            std::cout << "[  NOTE    ] " << name(f) << " not tried: the " << f.tool << " tool is not installed\n";
            continue;
        }
        const std::string whole = readFile(whole_path);
        // In the header, in the middle, and short of the end (the trailer or end marker).
        for (size_t keep : {(size_t)4, whole.size() / 2, whole.size() - 1}) {
            SCOPED_TRACE("kept " + std::to_string(keep) + " of " + std::to_string(whole.size()) + " bytes");
            const std::string path = dir.file("cut" + std::string(f.suffix));
            writeFile(path, whole.substr(0, keep));
            RunResult r = runBrivane({path, dir.file("res")});
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, kBanner + kBoxHead + readError(path));
            EXPECT_EQ(r.err, "");
            RunResult s = runBrivane({}, whole.substr(0, keep));
            EXPECT_EQ(s.status, 1);
            EXPECT_NE(s.out.find(readError("<stdin>")), std::string::npos) << s.out;
            EXPECT_EQ(s.out.find("\ns "), std::string::npos) << s.out;
        }
    }
}

TEST(DamagedInput, ChecksummedFormatsGiveTheReadError)
{
    const std::string text = randomFormula(2000, 6000, 11);
    TempDir dir;
    for (const Format& f : kCompressed) {
        SCOPED_TRACE(name(f));
        // The lzma format has no checksum: a changed byte may decode to other text.
        if (f.format == InputFormat::Lzma || !InputSource::builtIn(f.format)) continue;
        const std::string path = dir.file("f" + std::string(f.suffix));
        if (!compress(f, text, path)) continue;
        std::string bytes = readFile(path);
        bytes[bytes.size() / 2] ^= 0x55;
        writeFile(path, bytes);
        RunResult r = runBrivane({path});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, kBanner + kBoxHead + readError(path));
    }
}

// A file that only starts like an lzma header is text: the first byte is a syntax error as it
// always was. Telling needs the decoder: without it such a start names the format. An lzma
// header cut before its end is a read error.
TEST(LzmaLookAlike, RefusedHeaderIsReadAsText)
{
    TempDir dir;
    writeFile(dir.file("f.cnf"), "]\n1 0\n");
    RunResult text = runBrivane({dir.file("f.cnf")});
    EXPECT_EQ(text.status, 3);
    EXPECT_EQ(text.err, "PARSE ERROR! Unexpected char: ]\n");

    const std::string odd_dictionary = std::string("\x5D\x00\x00\x07\x00", 5) + std::string(8, '\xFF') + "\n1 0\n";
    writeFile(dir.file("f.cnf"), odd_dictionary);
    RunResult odd = runBrivane({dir.file("f.cnf")});
    if (!InputSource::builtIn(InputFormat::Lzma)) {
        EXPECT_EQ(odd.status, 1);
        EXPECT_EQ(odd.out, kBanner + kBoxHead + notBuiltIn(dir.file("f.cnf"), kCompressed[2]));
        return;
    }
    EXPECT_EQ(odd.status, 3);
    EXPECT_EQ(odd.err, text.err);
    EXPECT_EQ(odd.out, text.out);
    writeFile(dir.file("short.lzma"), std::string("\x5D\x00\x00\x80\x00", 5));
    RunResult r = runBrivane({dir.file("short.lzma")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kBanner + kBoxHead + readError(dir.file("short.lzma")));
}

//-------------------------------------------------------------------------------------------------
// The source itself: detection and decoding over many blocks.

TEST(InputSourceDetect, LeadingBytesNameTheFormat)
{
    struct Case {
        std::string head;
        bool whole;
        InputFormat want;
    };
    const Case cases[] = {
        {"p cnf 1 1\n1 0\n", true, InputFormat::Plain},
        {"", true, InputFormat::Plain},
        {std::string("\x1F\x8B\x08", 3), false, InputFormat::Gzip},
        {std::string("\x1F", 1), true, InputFormat::Gzip},  // cut gzip
        {std::string("\x1F", 1), false, InputFormat::Plain},
        {std::string("\xFD" "7zXZ\x00\x00", 7), false, InputFormat::Xz},
        {std::string("\xFD" "7zX", 4), true, InputFormat::Xz},  // cut xz
        {std::string("\xFD" "7zY", 4), true, InputFormat::Plain},
        {"BZh91AY&SY", false, InputFormat::Bzip2},
        {"BZ", true, InputFormat::Plain},
        {std::string("\x5D\x00\x00\x80\x00", 5), false, InputFormat::Lzma},
        {std::string("\x5D\x00\x01", 3), false, InputFormat::Plain},
        {"]", true, InputFormat::Plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.head));
        EXPECT_EQ(InputSource::detect((const unsigned char*)c.head.data(), c.head.size(), c.whole), c.want);
    }
}

std::string readAll(InputSource& src)
{
    std::string out;
    std::vector<unsigned char> buf(1 << 20);
    for (;;) {
        int n = src.read(buf.data(), (int)buf.size());
        if (n <= 0) {
            EXPECT_EQ(n, 0) << "error " << src.error();
            return out;
        }
        out.append((const char*)buf.data(), (size_t)n);
    }
}

// Several megabytes of text, and two compressed copies one after the other (as concatenating
// tools and parallel compressors write them): the text comes back byte for byte, from a file
// and from memory.
TEST(InputSourceRead, DecodesWholeAndConcatenatedStreams)
{
    const std::string text = randomFormula(100000, 300000, 3);
    TempDir dir;
    for (const Format& f : kCompressed) {
        SCOPED_TRACE(name(f));
        if (!InputSource::builtIn(f.format)) continue;
        const std::string path = dir.file("f" + std::string(f.suffix));
        if (!compress(f, text, path)) continue;
        const std::string bytes = readFile(path);
        const int copies = f.format == InputFormat::Lzma ? 1 : 2;  // one stream per lzma file
        std::string stored;
        for (int i = 0; i < copies; i++) stored += bytes;
        writeFile(path, stored);
        std::string expected;
        for (int i = 0; i < copies; i++) expected += text;

        InputSource file;
        ASSERT_TRUE(file.open(path.c_str()));
        EXPECT_TRUE(readAll(file) == expected);
        EXPECT_EQ(file.format(), f.format);

        InputSource memory;
        memory.attachMemory((const uint8_t*)stored.data(), stored.size());
        EXPECT_TRUE(readAll(memory) == expected);
    }
    InputSource plain;
    plain.attachMemory((const uint8_t*)text.data(), text.size());
    EXPECT_TRUE(readAll(plain) == text);
}

}  // namespace
