// Running the program with a proof on the bundled formulas (shared by the proof tests).
#include "support/proof_runs.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <regex>

#include "support/process.h"
#include "support/proof_check.h"

using prooftest::Form;
using prooftest::kForms;
using prooftest::Verdict;

// Scans the output line by line and joins the matches in the order printed, so comparing two
// results also compares which lines appeared. A line "c conflicts : 42" adds "conflicts=42 ";
// output with no such line gives an empty string.
std::string prooftest::countsOf(const std::string& out)
{
    static const std::regex line(R"(^c (restarts|conflicts|decisions|propagations|conflict literals)\s*: \{?\s*(\d+))");
    std::string counts;
    size_t pos = 0;
    while (pos < out.size()) {
        size_t eol = out.find('\n', pos);
        if (eol == std::string::npos) eol = out.size();
        std::string l = out.substr(pos, eol - pos);
        std::smatch m;
        if (std::regex_search(l, m, line)) counts += m[1].str() + "=" + m[2].str() + " ";
        pos = eol + 1;
    }
    return counts;
}

// gzread returns 0 at the end and -1 on an error, and either ends the loop, so a damaged file
// yields only what was read before the failure. A file that cannot be opened yields an empty
// string.
static std::string gunzip(const std::string& path)
{
    gzFile g = gzopen(path.c_str(), "rb");
    std::string out;
    if (g == nullptr) return out;
    char buf[65536];
    int n;
    while ((n = gzread(g, buf, sizeof buf)) > 0) out.append(buf, (size_t)n);
    gzclose(g);
    return out;
}

std::vector<std::string> prooftest::bundledUnsat()
{
    std::vector<std::string> names;
    std::string answers = readFile(std::string(TEST_DATA_DIR) + "/cnf/answers.txt");
    std::regex row(R"((\S+)\s+UNSAT)");
    for (std::sregex_iterator it(answers.begin(), answers.end(), row), end; it != end; ++it)
        names.push_back((*it)[1].str());
    return names;
}

std::vector<std::pair<std::string, std::string>> prooftest::bundledAnswers()
{
    std::vector<std::pair<std::string, std::string>> rows;
    const std::string answers = readFile(std::string(TEST_DATA_DIR) + "/cnf/answers.txt");
    std::regex row(R"((\S+) (\S+))");
    for (std::sregex_iterator it(answers.begin(), answers.end(), row), end; it != end; ++it)
        rows.push_back({(*it)[1].str(), (*it)[2].str()});
    return rows;
}

bool prooftest::longSearch(const std::string& name) { return name == "prime4294967297.cnf"; }

void prooftest::checkBundled(const std::string& name, const TempDir& dir)
{
    const bool long_search = longSearch(name);
    const std::string path = std::string(TEST_DATA_DIR) + "/cnf/" + name;
    const std::string cnf = readFile(path);
    const RunResult plain = runProgram({BRIVANE_EXE, path});
    // Exit status 20 means unsatisfiable, 10 satisfiable. A failed ASSERT_ leaves only this
    // function; the caller goes on.
    ASSERT_EQ(plain.status, 20) << name;

    for (const Form& form : kForms) {
        if (long_search && !form.binary) continue;
        // The proof option must stay at index 1, because the compressed run below overwrites
        // args[1] and keeps the rest.
        std::vector<std::string> args = {BRIVANE_EXE, "-proof=" + dir.file("p")};
        if (form.lrat) args.push_back("-lrat");
        if (!form.binary) args.push_back("-proof-text");
        args.push_back(path);
        const RunResult r = runProgram(args);
        ASSERT_EQ(r.status, 20) << name << ", " << form.name << "\n" << r.out;
        EXPECT_EQ(countsOf(r.out), countsOf(plain.out)) << name << ", " << form.name;
        const std::string proof = readFile(dir.file("p"));
        const Verdict v = prooftest::check(cnf, proof, form);
        EXPECT_TRUE(v.valid) << name << ", " << form.name << ": " << v.error;
        EXPECT_TRUE(v.refutes) << name << ", " << form.name;
        if (long_search) continue;

        // The compressed proof holds the same bytes.
        args[1] = "-proof=" + dir.file("p.gz");
        ASSERT_EQ(runProgram(args).status, 20) << name;
        const std::string raw = readFile(dir.file("p.gz"));
        ASSERT_GE(raw.size(), 2u);
        // gzread passes data without a gzip header through unchanged, so the comparison below
        // would also accept an uncompressed file; the two magic bytes rule that out.
        EXPECT_EQ((unsigned char)raw[0], 0x1f);
        EXPECT_EQ((unsigned char)raw[1], 0x8b);
        EXPECT_TRUE(gunzip(dir.file("p.gz")) == proof) << name << ", " << form.name;
    }
}

void prooftest::addBundledUnsat(OptionRuns& runs, const std::vector<std::vector<std::string>>& options)
{
    size_t n = 0;
    // n moves on only for formulas that are kept, so a long search uses up no option set: with 3
    // sets the kept formulas get sets 0, 1, 2, 0 and so on. options must not be empty, as its size
    // is the divisor.
    for (const std::string& name : bundledUnsat())
        if (!longSearch(name)) runs.push_back({std::string(TEST_DATA_DIR) + "/cnf/" + name, options[n++ % options.size()]});
}

void prooftest::checkProofRuns(const OptionRuns& runs, const TempDir& dir, int per_form, int& refuted,
                               const std::function<void(const RunResult&, const std::string& path)>& each)
{
    for (size_t k = 0; k < runs.size(); k++) {
        // With per_form = 2, runs 0 and 1 take form 0, runs 2 and 3 form 1, and run 8 form 0
        // again. per_form must be positive.
        const Form& form = kForms[(k / per_form) % 4];
        std::vector<std::string> args = runs[k].second;
        args.push_back("-proof=" + dir.file("p"));
        if (form.lrat) args.push_back("-lrat");
        if (!form.binary) args.push_back("-proof-text");
        args.push_back(runs[k].first);
        const RunResult r = runBrivane(args);
        ASSERT_TRUE(r.status == 10 || r.status == 20) << runs[k].first << "\n" << r.out;
        // The callback comes before the skip of satisfiable runs, so it sees those results too.
        if (each) each(r, runs[k].first);
        if (r.status == 10) continue;
        const Verdict v = check(readFile(runs[k].first), readFile(dir.file("p")), form);
        EXPECT_TRUE(v.valid) << runs[k].first << ", " << form.name << ": " << v.error;
        EXPECT_TRUE(v.refutes) << runs[k].first << ", " << form.name;
        // Counts on from the caller's value, and also counts a refutation whose proof failed the
        // expectations above.
        refuted++;
    }
}
