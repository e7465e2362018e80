// Fuzz target: the option parser over a command line split from the input at zero bytes and
// line feeds. The first byte chooses strict or lenient mode. Errors and help requests leave
// through an exception instead of ending the process. After a normal return the kept
// arguments must be the unconsumed ones, in their original order, and in strict mode none of
// them may start with a dash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "utils/Options.h"

using namespace Ostrel;

namespace {

struct OptionExit {
    int status;
};

void throwOptionExit(int status)
{
    throw OptionExit{status};
}

// One option of each kind and range shape.
IntOption opt_small("FUZZ", "small", "Bounded integer.", 1, IntRange(0, 2));
IntOption opt_any("FUZZ", "any", "Unbounded integer.", 0);
IntOption opt_negative("FUZZ", "neg", "Negative range.", -5, IntRange(-10, -1));
DoubleOption opt_open("FUZZ", "open", "Open interval.", 0.5, DoubleRange(0, false, 1, false));
DoubleOption opt_closed("FUZZ", "closed", "Closed interval.", 1, DoubleRange(0, true, 1, true));
DoubleOption opt_unbounded("FUZZ", "free", "Unbounded double.", 3);
BoolOption opt_flag("FUZZ", "flag", "A switch.", false);
BoolOption opt_flag2("OTHER", "longer-flag-name", "Another switch.", true);

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    option_exit_hook = throwOptionExit;
    setUsageHelp("USAGE: %s [options] <input-file> <result-output-file>\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const bool strict = (data[0] & 1) != 0;

    std::vector<std::string> args = {"prog"};
    std::string current;
    for (size_t i = 1; i < size; i++) {
        if (data[i] == 0 || data[i] == '\n') {
            args.push_back(current);
            current.clear();
        } else
            current += (char)data[i];
    }
    if (size > 1) args.push_back(current);
    if (args.size() > 64) return 0;

    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    const std::vector<char*> original(argv);
    int argc = (int)args.size();

    try {
        parseOptions(argc, argv.data(), strict);
    } catch (OptionExit& e) {
        if (e.status != 0 && e.status != 1) abort();
        return 0;
    }

    if (argc < 1 || argc > (int)args.size() || argv[0] != original[0]) abort();
    // The kept arguments are a subsequence of the originals, in order.
    size_t k = 1;
    for (int i = 1; i < argc; i++) {
        while (k < original.size() - 1 && original[k] != argv[i]) k++;
        if (k >= original.size() - 1) abort();
        k++;
        if (strict && argv[i][0] == '-') abort();
    }
    return 0;
}
