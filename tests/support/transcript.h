// Lines of the program's output that several end-to-end tests expect word for word.
#ifndef TESTS_SUPPORT_TRANSCRIPT_H
#define TESTS_SUPPORT_TRANSCRIPT_H

#include <string>

const std::string kBanner = "c This is Brivane.\n";
const std::string kBoxHead =
    "c ============================[ Problem Statistics ]=============================\n"
    "c |                                                                             |\n";
const std::string kCheckOk = "c solution checked against the original DIMACS file\n";
const std::string kVarWarning = "WARNING! DIMACS header mismatch: wrong number of variables.\n";
const std::string kClauseWarning = "WARNING! DIMACS header mismatch: wrong number of clauses.\n";

#endif
