// The competition answer format (-competition) and --version: harness-style parsing of the
// "s" and "v" lines, the model they give, and the rest of the output left as it was.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/CompetitionOutput.h"
#include "support/cnf_check.h"
#include "support/process.h"
#include "support/transcript.h"

using namespace Ostrel;

namespace {

// What a harness reads: the one "s" line and the numbers of the "v" lines (ending with 0).
struct Answer {
    std::vector<std::string> s_lines;
    std::vector<int> values;
    bool ends_with_zero = false;
    size_t longest = 0;  // of the "s" and "v" lines
    std::string other;  // every line that is neither
};

Answer parseAnswer(const std::string& out)
{
    Answer a;
    for (const std::string& l : splitLines(out)) {
        if (l.rfind("s ", 0) == 0 || l.rfind("v ", 0) == 0) a.longest = std::max(a.longest, l.size());
        if (l.rfind("s ", 0) == 0)
            a.s_lines.push_back(l);
        else if (l.rfind("v ", 0) == 0) {
            std::istringstream in(l.substr(2));
            int x;
            while (in >> x) {
                if (a.ends_with_zero) ADD_FAILURE() << "numbers after the closing 0";
                if (x == 0)
                    a.ends_with_zero = true;
                else
                    a.values.push_back(x);
            }
        } else
            a.other += l + "\n";
    }
    return a;
}

std::string withoutAnswerLine(const std::string& out)
{
    std::string rest;
    for (const std::string& l : splitLines(out))
        if (l.rfind("s ", 0) != 0 && l.find("/sec") == std::string::npos && l.find("CPU time") == std::string::npos &&
            l.find("Parse time") == std::string::npos)
            rest += l + "\n";
    return rest;
}

struct Case {
    const char* file;
    int status;
    const char* answer;
};

TEST(Competition, HarnessReadsTheAnswerAndTheModel)
{
    const Case cases[] = {
        {"prime2209.cnf", 10, "s SATISFIABLE"},
        {"satlib-flat50-1.cnf", 10, "s SATISFIABLE"},
        {"add16.cnf", 20, "s UNSATISFIABLE"},
        {"false.cnf", 20, "s UNSATISFIABLE"},  // refuted before the search
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = std::string(TEST_DATA_DIR) + "/cnf/" + c.file;
        TempDir dir;
        RunResult plain = runBrivane({path, dir.file("plain.res")});
        for (const std::vector<std::string>& extra :
             {std::vector<std::string>{"-competition"}, std::vector<std::string>{"-competition", "-verb=0"}}) {
            std::vector<std::string> args = extra;
            args.push_back(path);
            args.push_back(dir.file("comp.res"));
            RunResult r = runBrivane(args);
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.err, plain.err);
            Answer a = parseAnswer(r.out);
            ASSERT_EQ(a.s_lines.size(), 1u) << r.out;
            EXPECT_EQ(a.s_lines[0], c.answer);
            EXPECT_LE(a.longest, 80u);
            EXPECT_EQ(readFile(dir.file("comp.res")), readFile(dir.file("plain.res")));
            if (c.status == 10) {
                EXPECT_TRUE(a.ends_with_zero) << r.out;
                EXPECT_TRUE(modelSatisfies(readCnfClauses(path), a.values)) << r.out;
                // The "v" lines come right after the answer line and end the output.
                EXPECT_NE(r.out.find(std::string(c.answer) + "\nv "), std::string::npos);
                EXPECT_EQ(r.out.substr(r.out.size() - 3), " 0\n");
            } else
                EXPECT_TRUE(a.values.empty() && !a.ends_with_zero) << r.out;
            // Everything else is the designed output (whose statistics box has lines of 81 to
            // 83 characters); without the statistics every line fits in 80.
            if (extra.size() == 1) {
                EXPECT_EQ(withoutAnswerLine(a.other), withoutAnswerLine(plain.out));
            } else {
                EXPECT_EQ(a.other, kBanner);
            }
        }
        // Switched off again, the designed answer line comes back.
        RunResult off = runBrivane({"-competition", "-no-competition", "-verb=0", path});
        EXPECT_EQ(off.out, kBanner + (c.status == 10 ? "s {SATISFIABLE}\n" : "s {UNSATISFIABLE}\n"));
    }
}

// The model lines written directly: breaks before 80 characters, never inside a number, the
// 0 on the last line, unset variables left out.
TEST(Competition, ModelLinesWrapWithinEightyCharacters)
{
    for (int vars : {0, 1, 19, 20, 21, 500, 120000}) {
        SCOPED_TRACE(vars);
        vec<lbool> model;
        std::vector<int> expected;
        for (int i = 0; i < vars; i++) {
            lbool v = (i % 7 == 3) ? l_Undef : (i % 3 == 0) ? l_False : l_True;
            model.push(v);
            if (v != l_Undef) expected.push_back(v == l_True ? i + 1 : -(i + 1));
        }
        FILE* f = tmpfile();
        ASSERT_NE(f, nullptr);
        writeModelLines(f, model);
        std::string out(ftell(f), '\0');
        rewind(f);
        ASSERT_EQ(fread(&out[0], 1, out.size(), f), out.size());
        fclose(f);

        Answer a = parseAnswer(out);
        EXPECT_EQ(a.other, "");
        EXPECT_TRUE(a.ends_with_zero);
        EXPECT_EQ(a.values, expected);
        EXPECT_LE(a.longest, 80u);
        std::vector<std::string> ls = splitLines(out);
        for (size_t i = 0; i + 1 < ls.size(); i++) {
            // A line is broken only when the next number would not fit.
            std::string next = ls[i + 1].substr(1, ls[i + 1].find(' ', 2) - 1);
            EXPECT_GT(ls[i].size() + next.size(), 80u) << ls[i];
        }
    }
}

TEST(Version, OneLineAndSuccess)
{
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--version"},
                                                 std::vector<std::string>{"-verb=0", "--version", "x.cnf"}}) {
        RunResult r = runBrivane(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "brivane " BRIVANE_PROJECT_VERSION "\n");
        EXPECT_EQ(r.err, "");
    }
    // A help request before it keeps its designed answer.
    RunResult h = runBrivane({"--help", "--version"});
    EXPECT_EQ(h.status, 0);
    EXPECT_EQ(h.out, kBanner);
    EXPECT_NE(h.err.find("HELP OPTIONS:"), std::string::npos);
}

}  // namespace
