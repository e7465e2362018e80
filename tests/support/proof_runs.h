// Running the program with a proof on the bundled formulas (shared by the proof tests).
#ifndef TESTS_SUPPORT_PROOF_RUNS_H
#define TESTS_SUPPORT_PROOF_RUNS_H

#include <string>
#include <utility>
#include <vector>

class TempDir;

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

}  // namespace prooftest

#endif
