// brivane-proof-combine: the combination step of brivane-mpi's proofs as a command of its own,
// for parts kept in a shared directory (brivane-mpi -proof=FILE -proof-parts=DIR leaves
// DIR/FILE.part0, DIR/FILE.part1, ...). It needs the formula for the number of its clauses.
//
//     brivane-proof-combine [-lrat] [-proof-text] <formula> <proof> <part>...
//
// Exit status: 0 when the proof is written, 1 otherwise (the reason on standard error).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/Dimacs.h"
#include "parallel/ProofCombine.h"
#include "utils/InputSource.h"

using namespace Ostrel;

namespace {

// A reading target that only counts the clauses, as the solvers number them.
struct ClauseCounter {
    int vars = 0;
    uint64_t clauses = 0;
    int nVars() const { return vars; }
    Var newVar(bool, bool) { return vars++; }
    bool addClause_(vec<Lit>&) { return ++clauses, true; }
};

}  // namespace

int main(int argc, char** argv)
{
    bool lrat = false, binary = true;
    std::vector<const char*> args;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-lrat") == 0)
            lrat = true;
        else if (strcmp(argv[i], "-proof-text") == 0)
            binary = false;
        else
            args.push_back(argv[i]);
    }
    if (args.size() < 3) {
        fprintf(stderr, "USAGE: %s [-lrat] [-proof-text] <formula> <proof> <part>...\n", argv[0]);
        return 1;
    }
    ClauseCounter counter;
    InputSource in;
    if (!in.open(args[0])) {
        fprintf(stderr, "could not open %s\n", args[0]);
        return 1;
    }
    try {
        parse_DIMACS(in, counter);
    } catch (...) {
        fprintf(stderr, "could not read %s\n", args[0]);
        return 1;
    }
    std::vector<std::string> parts(args.size() - 2);
    for (size_t i = 2; i < args.size(); i++)
        if (!readWholeFile(args[i], parts[i - 2])) {
            fprintf(stderr, "could not read %s\n", args[i]);
            return 1;
        }
    CombineResult r = combineProof(counter.clauses, parts, args[1], lrat, binary);
    if (!r.ok) {
        fprintf(stderr, "%s\n", r.error.c_str());
        return 1;
    }
    printf("%zu parts of %llu bytes (%llu clauses), combined %llu clauses (from %llu) in %llu bytes, %.3f s (%.3f s CPU)\n", parts.size(),
           (unsigned long long)r.part_bytes, (unsigned long long)r.part_clauses, (unsigned long long)r.kept,
           (unsigned long long)r.parts_used, (unsigned long long)r.bytes, r.seconds, r.cpu_seconds);
    return 0;
}
