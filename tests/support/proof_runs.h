// Running the program with a proof on the bundled formulas (shared by the proof tests).
#ifndef TESTS_SUPPORT_PROOF_RUNS_H
#define TESTS_SUPPORT_PROOF_RUNS_H

#include <functional>
#include <string>
#include <utility>
#include <vector>

class TempDir;
struct RunResult;

namespace prooftest {

// The statistics lines whose counts a proof must not change (the rates and times may).
std::string countsOf(const std::string& out);

// The unsatisfiable formulas of tests/data/cnf, by their recorded answers.
std::vector<std::string> bundledUnsat();

// Every formula of tests/data/cnf with its recorded answer ("SAT" or "UNSAT"), in file order.
std::vector<std::pair<std::string, std::string>> bundledAnswers();

// Formulas whose search is long (about 100000 conflicts): checked in the two binary forms only,
// and not compressed; the text forms and compression are covered by the others.
bool longSearch(const std::string& name);

// Runs the program on a bundled formula without a proof and with one in each form: the proof
// must check and refute, the counts must not change, and a ".gz" proof must decompress to the
// same bytes.
void checkBundled(const std::string& name, const TempDir& dir);

// Formulas, each with the options of its run.
typedef std::vector<std::pair<std::string, std::vector<std::string>>> OptionRuns;

// The bundled unsatisfiable formulas but the long searches, the option sets given to them in turn.
void addBundledUnsat(OptionRuns& runs, const std::vector<std::vector<std::string>>& options);

// Runs the program on each formula with its options and a proof, in the four forms in turn (the
// form changing every per_form runs): every run must answer, and the proof of every refutation
// must be valid and refute by the repository's checkers. each (if given) sees every run's result,
// for a test's own checks. Adds the refutations to refuted.
void checkProofRuns(const OptionRuns& runs, const TempDir& dir, int per_form, int& refuted,
                    const std::function<void(const RunResult&, const std::string& path)>& each = nullptr);

}  // namespace prooftest

#endif
