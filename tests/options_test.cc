// The option registry and command-line parser: help output byte for byte, every option error
// with its message and status, and what parsing leaves in argc/argv and in the option values.
//
// This file registers its own copy of the solver's fifteen options and the driver's three, in
// the program's registration order, so that the registry is tested on its own. The last test
// checks the real program's help against the same fixture.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/capture.h"
#include "utils/Options.h"

using namespace Ostrel;

namespace {

// The options below are globals, and within one source file globals are constructed from top to
// bottom. The order of these declarations is therefore the order of registration, and moving one
// changes what the help tests compare with the fixtures.
const char* const kCore = "CORE";

// In a DoubleRange each bound is followed by a flag that says whether the bound itself is allowed.
// (0, false, 1, false) refuses both 0 and 1, while rnd-freq's (0, true, 1, true) accepts both;
// ParseCases tries each of these edges.
DoubleOption opt_step_size(kCore, "step-size", "Initial step size", 0.40, DoubleRange(0, false, 1, false));
DoubleOption opt_step_size_dec(kCore, "step-size-dec", "Step size decrement", 0.000001, DoubleRange(0, false, 1, false));
DoubleOption opt_min_step_size(kCore, "min-step-size", "Minimal step size", 0.06, DoubleRange(0, false, 1, false));
DoubleOption opt_var_decay(kCore, "var-decay", "The variable activity decay factor", 0.80, DoubleRange(0, false, 1, false));
DoubleOption opt_clause_decay(kCore, "cla-decay", "The clause activity decay factor", 0.999, DoubleRange(0, false, 1, false));
DoubleOption opt_random_var_freq(kCore, "rnd-freq",
                                 "The frequency with which the decision heuristic tries to choose a random variable", 0,
                                 DoubleRange(0, true, 1, true));
// HUGE_VAL as an excluded upper bound admits every finite value above the lower bound but not
// infinity: -rnd-seed=1e300 is taken, and -rinc=inf, on an option with the same upper bound, is
// too large.
DoubleOption opt_random_seed(kCore, "rnd-seed", "Used by the random variable selection", 91648253,
                             DoubleRange(0, false, HUGE_VAL, false));
IntOption opt_ccmin_mode(kCore, "ccmin-mode", "Controls conflict clause minimization (0=none, 1=basic, 2=deep)", 2,
                         IntRange(0, 2));
IntOption opt_phase_saving(kCore, "phase-saving", "Controls the level of phase saving (0=none, 1=limited, 2=full)", 2,
                           IntRange(0, 2));
// A BoolOption takes no value. It is switched by -rnd-init and -no-rnd-init, and -rnd-init=1
// counts as an unknown flag.
BoolOption opt_rnd_init_act(kCore, "rnd-init", "Randomize the initial activity", false);
IntOption opt_restart_first(kCore, "rfirst", "The base restart interval", 100, IntRange(1, INT32_MAX));
DoubleOption opt_restart_inc(kCore, "rinc", "Restart interval increase factor", 2, DoubleRange(1, false, HUGE_VAL, false));
DoubleOption opt_garbage_frac(kCore, "gc-frac",
                              "The fraction of wasted memory allowed before a garbage collection is triggered", 0.20,
                              DoubleRange(0, false, HUGE_VAL, false));
// The lower bound -1 is itself a legal value, so -chrono=-1 is accepted and -chrono=-2 is the
// first value refused as too small.
IntOption opt_chrono(kCore, "chrono", "Controls if to perform chrono backtrack", 100, IntRange(-1, INT32_MAX));
IntOption opt_conf_to_chrono(kCore, "confl-to-chrono", "Controls number of conflicts to perform chrono backtrack", 4000,
                             IntRange(-1, INT32_MAX));

// The range 0..2 together with the default 1 makes this option's help text unique among the
// integer options here, and HelpShowsValuesParsedBeforeIt searches for exactly that text. A change
// to either number has to be made there and in the fixtures too.
IntOption opt_verb("MAIN", "verb", "Verbosity level (0=silent, 1=some, 2=more).", 1, IntRange(0, 2));
IntOption opt_cpu_lim("MAIN", "cpu-lim", "Limit on CPU time allowed in seconds.\n", INT32_MAX, IntRange(0, INT32_MAX));
IntOption opt_mem_lim("MAIN", "mem-lim", "Limit on memory usage in megabytes.\n", INT32_MAX, IntRange(0, INT32_MAX));

const char* const kUsage =
    "USAGE: %s [options] <input-file> <result-output-file>\n\n  where input may be either in plain or gzipped DIMACS.\n";

// Reads in binary mode so that the comparison is byte for byte. A file that cannot be opened
// yields an empty string, so a missing fixture shows up as a mismatch in the calling test and not
// as a read error.
std::string fixture(const std::string& name)
{
    std::ifstream in(std::string(TEST_DATA_DIR) + "/options/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Parses args (program name "brivane" first) in a child and reports, on a normal return, the
// remaining arguments and the option values on standard output.
Captured parse(const std::vector<std::string>& args, bool strict = true)
{
    // A child is needed because help and option errors end the process. It also keeps the cases
    // apart: values parsed in the child do not reach the parent's globals, so each call starts
    // from the defaults.
    return runCaptured([&] {
        setUsageHelp(kUsage);
        // parseOptions works on an array of writable char pointers, so the arguments are copied.
        // The pointers in argv point into these strings, hence the program name must be inserted
        // before the first pointer is taken; a later insertion could move the strings.
        std::vector<std::string> store = args;
        store.insert(store.begin(), "brivane");
        std::vector<char*> argv;
        for (std::string& s : store) argv.push_back(&s[0]);
        // As in main, the array ends with a null pointer that argc does not count.
        argv.push_back(nullptr);
        int argc = (int)store.size();
        // Removes the options it recognises and lowers argc to match. For "-verb=0 a.cnf
        // -cpu-lim=10 out.txt" argc goes in as 5 and comes out as 3. The printing below is reached
        // on a normal return only.
        parseOptions(argc, argv.data(), strict);
        printf("argc=%d", argc);
        for (int i = 0; i < argc; i++) printf(" %s", argv[i]);
        // The options are objects, and printf cannot convert its arguments by itself, so the casts
        // pick the plain value to pass.
        printf(" | verb=%d cpu-lim=%d chrono=%d var-decay=%g rnd-freq=%g rnd-seed=%g rnd-init=%d\n", (int)opt_verb,
               (int)opt_cpu_lim, (int)opt_chrono, (double)opt_var_decay, (double)opt_random_var_freq,
               (double)opt_random_seed, (int)(bool)opt_rnd_init_act);
    });
}

// Builds the tail of the line that parse prints, so the two format strings must agree character
// for character. The floating values are passed as text, which makes each case state the expected
// %g output itself.
std::string values(int verb, int cpu, int chrono, const char* var_decay, const char* rnd_freq, const char* seed, int rnd_init)
{
    char buf[256];
    snprintf(buf, sizeof buf, " | verb=%d cpu-lim=%d chrono=%d var-decay=%s rnd-freq=%s rnd-seed=%s rnd-init=%d\n", verb,
             cpu, chrono, var_decay, rnd_freq, seed, rnd_init);
    return buf;
}
// %g keeps six significant digits, so the default seed 91648253 reads 9.16483e+07. 2147483647 is
// INT32_MAX, the default of cpu-lim.
const std::string kDefaults = values(1, 2147483647, 100, "0.8", "0", "9.16483e+07", 0);

// The message quotes the value as it was typed, not as converted: "NaN" keeps its capitals and
// 4294967297 appears in full.
std::string tooLarge(const char* value, const char* name)
{
    return std::string("ERROR! value <") + value + "> is too large for option \"" + name + "\".\n";
}
std::string tooSmall(const char* value, const char* name)
{
    return std::string("ERROR! value <") + value + "> is too small for option \"" + name + "\".\n";
}
// The flag is shown without its first dash only, so "--rnd-init" is reported as "-rnd-init" and a
// lone "-" as an empty name.
std::string unknown(const char* shown) { return std::string("ERROR! Unknown flag \"") + shown + "\". Use '--help' for help.\n"; }

}  // namespace

// Help goes to standard error with status 0. The empty standard output shows that parseOptions did
// not return, since parse prints after it.
TEST(Options, HelpMatchesFixture)
{
    Captured c = parse({"--help"});
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(c.err, fixture("help.txt"));
}

TEST(Options, VerboseHelpMatchesFixture)
{
    for (const char* arg : {"--help-verb", "--help-verbose"}) {
        Captured c = parse({"a.cnf", arg, "-verb=7"});  // help ends parsing: the bad value is never read
        EXPECT_EQ(c.status, 0) << arg;
        EXPECT_EQ(c.out, "") << arg;
        EXPECT_EQ(c.err, fixture("help-verb.txt")) << arg;
    }
}

TEST(Options, HelpShowsValuesParsedBeforeIt)
{
    Captured c = parse({"-verb=2", "-rnd-init", "--help"});
    EXPECT_EQ(c.status, 0);
    std::string expected = fixture("help.txt");
    // Changes the first occurrence only. A failed ASSERT_NE leaves just this lambda, and the
    // comparison with the error output still runs.
    auto replace = [&](const std::string& from, const std::string& to) {
        size_t at = expected.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    };
    // ccmin-mode and phase-saving have the range 0..2 as well, but their default is 2, so this
    // text matches verb alone. The next one matches rnd-init, the only BoolOption declared above.
    replace("[   0 ..    2] (default: 1)", "[   0 ..    2] (default: 2)");
    replace("(default: off)", "(default: on)");
    EXPECT_EQ(c.err, expected);
}

struct ParseCase {
    std::vector<std::string> args;
    int status;
    std::string out;  // on a normal return: "argc=..." and the values
    std::string err;
};

TEST(Options, ParseCases)
{
    // The values beyond 32 bits are picked to look valid if cut down: 4294967296 would become 0,
    // inside verb's range, and 4294967297 would become 1, inside cpu-lim's. 2147483648 is one past
    // INT32_MAX.
    const std::vector<ParseCase> cases = {
        {{}, 0, "argc=1 brivane" + kDefaults, ""},
        {{"-verb=3"}, 1, "", tooLarge("3", "verb")},
        {{"-verb=-1"}, 1, "", tooSmall("-1", "verb")},
        {{"-verb"}, 1, "", unknown("verb")},
        {{"-verbose=2"}, 1, "", unknown("verbose=2")},
        {{"a.cnf", "-"}, 1, "", unknown("")},
        {{"--rnd-init"}, 1, "", unknown("-rnd-init")},
        {{"-rnd-init=1"}, 1, "", unknown("rnd-init=1")},
        {{"-rnd-init"}, 0, "argc=1 brivane" + values(1, 2147483647, 100, "0.8", "0", "9.16483e+07", 1), ""},
        {{"-rnd-init", "-no-rnd-init"}, 0, "argc=1 brivane" + kDefaults, ""},
        {{"--helpx", "a.cnf"}, 0, "argc=2 brivane a.cnf" + kDefaults, ""},
        {{"-verb=0", "a.cnf", "-cpu-lim=10", "out.txt"}, 0,
         "argc=3 brivane a.cnf out.txt" + values(0, 10, 100, "0.8", "0", "9.16483e+07", 0), ""},
        {{"x", "y", "z"}, 0, "argc=4 brivane x y z" + kDefaults, ""},
        // Floating bounds: exclusive ones reject the bound itself, inclusive ones accept it.
        {{"-var-decay=1"}, 1, "", tooLarge("1", "var-decay")},
        {{"-var-decay=0"}, 1, "", tooSmall("0", "var-decay")},
        {{"-gc-frac=0"}, 1, "", tooSmall("0", "gc-frac")},
        {{"-rinc=inf"}, 1, "", tooLarge("inf", "rinc")},
        {{"-rnd-freq=1"}, 0, "argc=1 brivane" + values(1, 2147483647, 100, "0.8", "1", "9.16483e+07", 0), ""},
        {{"-rnd-freq=0"}, 0, "argc=1 brivane" + kDefaults, ""},
        {{"-rnd-freq=1.0000001"}, 1, "", tooLarge("1.0000001", "rnd-freq")},
        {{"-rnd-seed=1e300"}, 0, "argc=1 brivane" + values(1, 2147483647, 100, "0.8", "0", "1e+300", 0), ""},
        // Integer bounds are inclusive.
        {{"-chrono=-1"}, 0, "argc=1 brivane" + values(1, 2147483647, -1, "0.8", "0", "9.16483e+07", 0), ""},
        {{"-chrono=-2"}, 1, "", tooSmall("-2", "chrono")},
        {{"-cpu-lim=2147483647", "-verb=2"}, 0, "argc=1 brivane" + values(2, 2147483647, 100, "0.8", "0", "9.16483e+07", 0), ""},
        // Text after the number is ignored; no digits read as 0.
        {{"-var-decay=0.5xyz"}, 0, "argc=1 brivane" + values(1, 2147483647, 100, "0.5", "0", "9.16483e+07", 0), ""},
        {{"-verb=abc"}, 0, "argc=1 brivane" + values(0, 2147483647, 100, "0.8", "0", "9.16483e+07", 0), ""},
        {{"-verb=2x"}, 0, "argc=1 brivane" + values(2, 2147483647, 100, "0.8", "0", "9.16483e+07", 0), ""},
        // Beyond 32 bits: reported by sign, never wrapped into the range.
        {{"-cpu-lim=4294967297"}, 1, "", tooLarge("4294967297", "cpu-lim")},
        {{"-verb=4294967296"}, 1, "", tooLarge("4294967296", "verb")},
        {{"-chrono=-4294967296"}, 1, "", tooSmall("-4294967296", "chrono")},
        {{"-chrono=-99999999999999999999999"}, 1, "", tooSmall("-99999999999999999999999", "chrono")},
        {{"-cpu-lim=2147483648"}, 1, "", tooLarge("2147483648", "cpu-lim")},
        // Not-a-number passes no bound test: rejected as too large.
        {{"-var-decay=nan"}, 1, "", tooLarge("nan", "var-decay")},
        {{"-rnd-freq=NaN"}, 1, "", tooLarge("NaN", "rnd-freq")},
        // The first bad option ends the process.
        {{"-verb=5", "-cpu-lim=-1"}, 1, "", tooLarge("5", "verb")},
        {{"a.cnf", "-nosuch", "-verb=5"}, 1, "", unknown("nosuch")},
    };
    for (const ParseCase& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += " " + a;
        Captured got = parse(c.args);
        EXPECT_EQ(got.status, c.status) << shown;
        EXPECT_EQ(got.out, c.out) << shown;
        EXPECT_EQ(got.err, c.err) << shown;
    }
}

// With strict off, unknown flags and the lone "-" stay in argv in their old order, while -verb=2
// is still applied and removed: five arguments become four.
TEST(Options, NonStrictModeKeepsUnknownFlags)
{
    Captured c = parse({"-nosuch", "-verb=2", "a.cnf", "-"}, false);
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.out, "argc=4 brivane -nosuch a.cnf -" + values(2, 2147483647, 100, "0.8", "0", "9.16483e+07", 0));
    EXPECT_EQ(c.err, "");
}

TEST(Options, ParseAndAssignmentOnSingleOptions)
{
    // In a child: the options made here register in the process-wide list for good.
    Captured c = runCaptured([] {
        IntOption local("TEST", "local-int", "a local option", 5, IntRange(0, 9));
        local = 7;
        printf("%d", (int)local);
        // The result is stored before printing because C++ does not fix the order in which a
        // call's arguments are evaluated; parsing inside the printf could print the value from
        // before it.
        bool took = local.parse("-local-int=9");
        printf(" %d%d", took, (int)local);
        // None of these is taken: the first has no value, the second a longer name, the third no
        // dash. They give the "000" in the expected line.
        printf(" %d%d%d", local.parse("-local-int"), local.parse("-local-intx=1"), local.parse("local-int=1"));
        BoolOption flag("TEST", "flag", "a local flag", true);
        took = flag.parse("-no-flag");
        printf(" %d%d", took, (int)(bool)flag);
        printf(" %d%d%d", flag.parse("-no-flagx"), flag.parse("flag"), flag.parse("-flag=1"));
        DoubleOption d("TEST", "dbl", "a local double", 0.5);  // default range: all finite values
        took = d.parse("-dbl=-1e300");
        printf(" %d%g", took, (double)d);
        printf(" %s\n", opt_restart_first.optionName());
    });
    EXPECT_EQ(c.status, 0);
    // In order: the assigned 7; taken and 9; three refusals; taken and now off; three refusals;
    // taken and -1e+300; the bare option name without a dash.
    EXPECT_EQ(c.out, "7 19 000 10 000 1-1e+300 rfirst\n");
    EXPECT_EQ(c.err, "");
}

TEST(Options, ProgramHelpMatchesFixture)
{
    // The real program registers the solver's options before main and the driver's in main.
    Captured c = runCaptured([] {
        char arg0[] = "brivane";
        char arg1[] = "--help";
        char* argv[] = {arg0, arg1, nullptr};
        // execv returns only when it fails. _exit then ends the child at once, without the exit
        // handlers copied from the test program, and status 127 fails the check for 0 below.
        execv(BRIVANE_EXE, argv);
        perror("execv");
        _exit(127);
    });
    EXPECT_EQ(c.status, 0);
    // The program's extension options follow the designed ones, each category in its block.
    std::string expected = fixture("help.txt");
    // The extension text goes just before the "HELP OPTIONS:" block. If that heading were absent,
    // find would return npos and insert would throw std::out_of_range.
    expected.insert(expected.find("\nHELP OPTIONS:"), fixture("help_extensions.txt"));
    EXPECT_EQ(c.err, expected);
    // Unlike the registry on its own, the program also writes a banner line to standard output,
    // even when asked only for help.
    EXPECT_EQ(c.out, "c This is Brivane.\n");
}
