// The manual pages and the README against the programs' own option lists: every option that
// `--help` lists (every category) is named in the program's manual page, and every option of
// the categories beyond the designed ones in the README. The lists are read from the programs,
// so an option added without its documentation fails here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "support/mpi_command.h"
#include "support/process.h"

#ifndef BRIVANE_MPI_EXE
#define BRIVANE_MPI_EXE ""
#endif
#ifndef MPIEXEC
#define MPIEXEC ""
#endif

namespace {

struct HelpOption {
    std::string category, name;  // name with its dashes: "-verb", "--help"
};

bool nameChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

// The options of a help text: "  -name ..." lines under "CATEGORY OPTIONS:" headings.
std::vector<HelpOption> parseHelp(const std::string& help)
{
    std::vector<HelpOption> r;
    std::string category;
    for (const std::string& line : splitLines(help)) {
        const std::string heading = " OPTIONS:";
        if (line.size() > heading.size() && line.compare(line.size() - heading.size(), heading.size(), heading) == 0 &&
            line[0] != ' ') {
            category = line.substr(0, line.size() - heading.size());
            continue;
        }
        if (line.rfind("  -", 0) != 0) continue;
        size_t end = 2;
        while (end < line.size() && nameChar(line[end])) end++;
        r.push_back({category, line.substr(2, end - 2)});
    }
    return r;
}

// The roff source as a reader sees it: "\-" is a dash, font changes and "\&" vanish.
std::string manText(const std::string& roff)
{
    std::string r;
    for (size_t i = 0; i < roff.size(); i++) {
        if (roff[i] == '\\' && i + 1 < roff.size()) {
            char c = roff[i + 1];
            if (c == '-') {
                r += '-';
                i++;
            } else if (c == '&') {
                i++;
            } else if (c == 'f' && i + 2 < roff.size()) {
                i += 2;
            } else
                r += roff[i];
            continue;
        }
        r += roff[i];
    }
    return r;
}

// The name stands on its own in the text: not part of a longer option name.
bool mentions(const std::string& text, const std::string& name)
{
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        bool before = at == 0 || !nameChar(text[at - 1]);
        size_t after = at + name.size();
        if (before && (after >= text.size() || !nameChar(text[after]))) return true;
    }
    return false;
}

const std::string kRoot = BRIVANE_SOURCE_ROOT;

void checkManual(const std::string& help, const std::string& page)
{
    std::vector<HelpOption> options = parseHelp(help);
    ASSERT_GT(options.size(), 20u) << help;
    std::set<std::string> categories;
    for (const HelpOption& o : options) categories.insert(o.category);
    EXPECT_TRUE(categories.count("CORE") && categories.count("MAIN") && categories.count("EXTENSIONS") && categories.count("HELP"))
        << help;
    const std::string man = manText(readFile(kRoot + "/" + page));
    ASSERT_FALSE(man.empty()) << page;
    for (const HelpOption& o : options) EXPECT_TRUE(mentions(man, o.name)) << page << " does not list " << o.name << " (" << o.category << ")";
}

// The README describes every option beyond the designed search (the designed search options
// are named in a list that ends with "...", and --help explains them).
void checkReadme(const std::string& help)
{
    const std::string readme = readFile(kRoot + "/README.md");
    for (const HelpOption& o : parseHelp(help)) {
        if (o.category == "CORE" || o.category == "MAIN" || o.category == "HELP") continue;
        EXPECT_TRUE(mentions(readme, "`" + o.name))
            << "README.md does not describe " << o.name << " (" << o.category << ")";
    }
}

TEST(ManualPages, BrivaneListsEveryHelpOption)
{
    const RunResult r = runBrivane({"--help"});
    ASSERT_EQ(r.status, 0);
    checkManual(r.err, "brivane.1");
    checkReadme(r.err);
}

TEST(ManualPages, BrivaneMpiListsEveryHelpOption)
{
    if (std::string(BRIVANE_MPI_EXE).empty() || std::string(MPIEXEC).empty()) GTEST_SKIP() << "brivane-mpi is not built";
    const RunResult r = runProgram(mpiLaunch(MPIEXEC, BRIVANE_MPI_EXE, 1, {"--help"}));
    ASSERT_EQ(r.status, 0) << r.err;
    checkManual(r.err, "brivane-mpi.1");
    checkReadme(r.err);
}

// The parsing itself: a help text with an option the page lacks is caught.
TEST(ManualPages, MissingOptionIsFound)
{
    const std::string help = "CORE OPTIONS:\n\n  -chrono       = <int32>\n\nEXTENSIONS OPTIONS:\n\n  -walk, -no-walk   (default: off)\n";
    std::vector<HelpOption> o = parseHelp(help);
    ASSERT_EQ(o.size(), 2u);
    EXPECT_EQ(o[0].category, "CORE");
    EXPECT_EQ(o[0].name, "-chrono");
    EXPECT_EQ(o[1].category, "EXTENSIONS");
    EXPECT_EQ(o[1].name, "-walk");
    const std::string man = manText(".B \\-walk\\-effort\n.BI \\-chrono= N\n");
    EXPECT_TRUE(mentions(man, "-chrono"));
    EXPECT_FALSE(mentions(man, "-walk"));  // only the longer -walk-effort
    EXPECT_TRUE(mentions(man, "-walk-effort"));
}

}  // namespace
