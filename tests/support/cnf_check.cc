/*
 * Reads a CNF file into lists of signed numbers and tests a candidate model against them, clause
 * by clause. The clauses come from the file as written; the model comes either from a vector of
 * solver values or from the text of a result file. Nothing is kept between calls.
 */
#include "support/cnf_check.h"

#include <zlib.h>

#include <cctype>
#include <cstdlib>
#include <set>
#include <sstream>
#include <stdexcept>

std::vector<std::vector<int>> readCnfClauses(const std::string& path)
{
    gzFile f = gzopen(path.c_str(), "rb");
    if (f == nullptr) throw std::runtime_error("readCnfClauses: cannot open " + path);
    std::string text;
    char buf[65536];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) text.append(buf, n);
    // gzread gives 0 at the end and a negative number on failure; the verdict is kept so that the
    // file is closed before the throw.
    bool failed = n < 0;
    gzclose(f);
    if (failed) throw std::runtime_error("readCnfClauses: read error in " + path);

    std::vector<std::vector<int>> clauses;
    std::vector<int> current;
    size_t i = 0;
    bool line_start = true;
    while (i < text.size()) {
        char ch = text[i];
        if (ch == '\n') {
            line_start = true;
            i++;
        } else if (isspace((unsigned char)ch)) {
            i++;
        } else if (line_start && (ch == 'c' || ch == 'p')) {
            while (i < text.size() && text[i] != '\n') i++;
        } else if (ch == '-' || isdigit((unsigned char)ch)) {
            line_start = false;
            size_t start = i++;
            while (i < text.size() && isdigit((unsigned char)text[i])) i++;
            long lit = strtol(text.substr(start, i - start).c_str(), nullptr, 10);
            if (lit == 0) {
                // Line ends play no part here: 1 2 on one line and 3 0 on the next yield the one
                // clause {1, 2, 3}. A lone 0 yields an empty clause.
                clauses.push_back(current);
                current.clear();
            } else
                current.push_back((int)lit);
        } else
            throw std::runtime_error("readCnfClauses: unexpected character in " + path);
    }
    if (!current.empty()) throw std::runtime_error("readCnfClauses: last clause of " + path + " has no 0");
    return clauses;
}

bool modelSatisfies(const std::vector<std::vector<int>>& clauses, const Ostrel::vec<Ostrel::lbool>& model)
{
    for (const auto& c : clauses) {
        bool sat = false;
        for (int lit : c) {
            // Literal -3 looks at index 2 and needs l_False there; an undefined value matches
            // neither test.
            int v = abs(lit) - 1;
            if (v >= model.size()) continue;
            if ((lit > 0 && model[v] == l_True) || (lit < 0 && model[v] == l_False)) {
                sat = true;
                break;
            }
        }
        // An empty clause ends here too and makes the answer false, whereas an empty clause list
        // gives true.
        if (!sat) return false;
    }
    return true;
}

bool modelSatisfies(const std::vector<std::vector<int>>& clauses, const std::vector<int>& model)
{
    std::set<int> truth(model.begin(), model.end());
    for (const auto& c : clauses) {
        bool sat = false;
        for (int lit : c)
            if (truth.count(lit)) {
                sat = true;
                break;
            }
        if (!sat) return false;
    }
    return true;
}

std::vector<int> resultModel(const std::string& result)
{
    std::istringstream in(result);
    std::string first;
    // The status line is dropped unread, so a text that holds only that line gives an empty model.
    std::getline(in, first);
    std::vector<int> model;
    int lit;
    while (in >> lit && lit != 0) model.push_back(lit);
    return model;
}
