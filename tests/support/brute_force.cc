/*
 * Decides small formulas by counting through their assignments, and checks assignments that come
 * from elsewhere. bruteForceSatisfiable tests an assignment word against bit masks; satisfiesAll
 * takes a vector of values instead, such as the one parseModelLine fills from a line of text.
 * Variable v sits at bit or index v-1 in all three.
 */
#include "support/brute_force.h"

#include <cstdlib>
#include <stdexcept>

namespace testcnf {

bool bruteForceSatisfiable(const Cnf& f, std::vector<bool>* model)
{
    // The limit holds the search to 2^24 assignments and keeps the shifts below inside 32 bits.
    if (f.vars > 24) throw std::invalid_argument("bruteForceSatisfiable: too many variables");

    // A clause as two bit masks over the assignment word: it is satisfied by assignment a
    // when a sets one of its positive variables or clears one of its negative ones.
    struct Masks {
        uint32_t pos = 0, neg = 0;
    };
    std::vector<Masks> masks;
    for (const Clause& c : f.clauses) {
        Masks m;
        for (int lit : c) {
            int v = std::abs(lit) - 1;
            // Literal 0 gives v = -1 and is refused too. Example: clause {1, -3} yields pos = 1
            // and neg = 4, and fails just for words with bit 0 clear and bit 2 set.
            if (v < 0 || v >= f.vars) throw std::invalid_argument("bruteForceSatisfiable: literal out of range");
            (lit > 0 ? m.pos : m.neg) |= 1u << v;
        }
        masks.push_back(m);
    }

    // Three variables give 0xffffffff >> 29 = 7, so a runs from 0 to 7. Zero variables are split
    // off because shifting a 32-bit value by 32 is undefined.
    const uint32_t all = (f.vars == 0) ? 0 : (0xffffffffu >> (32 - f.vars));
    for (uint64_t a = 0; a <= all; a++) {
        const uint32_t w = (uint32_t)a;
        bool ok = true;
        for (const Masks& m : masks)
            if ((w & m.pos) == 0 && (~w & m.neg) == 0) {
                ok = false;
                break;
            }
        if (ok) {
            if (model != nullptr) {
                model->assign(f.vars, false);
                for (int v = 0; v < f.vars; v++) (*model)[v] = ((w >> v) & 1) != 0;
            }
            return true;
        }
    }
    return false;
}

bool satisfiesAll(const Cnf& f, const std::vector<Value>& values, int* failed_clause)
{
    for (size_t i = 0; i < f.clauses.size(); i++) {
        bool sat = false;
        for (int lit : f.clauses[i]) {
            size_t v = (size_t)std::abs(lit) - 1;
            if (v >= values.size() || values[v] == Value::Undef) continue;
            if ((lit > 0) == (values[v] == Value::True)) {
                sat = true;
                break;
            }
        }
        if (!sat) {
            if (failed_clause != nullptr) *failed_clause = (int)i;
            return false;
        }
    }
    return true;
}

bool parseModelLine(const std::string& line, std::vector<Value>* values, std::string* error)
{
    values->clear();
    if (line.empty() || line.back() != '\n') {
        *error = "no line feed at the end";
        return false;
    }
    // Tokens separated by single spaces; the line may begin with a space when variable 1 has
    // no value.
    std::vector<std::string> tokens;
    std::string current;
    for (size_t i = 0; i + 1 < line.size(); i++) {
        if (line[i] == ' ') {
            // Two spaces in a row produce an empty token, which the token check below rejects.
            if (!(i == 0 && current.empty())) tokens.push_back(current);
            current.clear();
        } else
            current += line[i];
    }
    tokens.push_back(current);
    if (tokens.back() != "0") {
        *error = "no terminating 0";
        return false;
    }
    tokens.pop_back();
    for (const std::string& t : tokens) {
        size_t start = (!t.empty() && t[0] == '-') ? 1 : 0;
        // The length test comes first so that t[start] exists, and at most nine digits keep stol
        // in range. A leading zero is refused, which also catches a 0 before the end.
        if (t.size() == start || t.size() - start > 9 ||
            t.find_first_not_of("0123456789", start) != std::string::npos || t[start] == '0') {
            *error = "bad token \"" + t + "\"";
            return false;
        }
        const long lit = std::stol(t);
        const size_t v = (size_t)std::labs(lit);
        if (values->size() < v) values->resize(v, Value::Undef);
        if ((*values)[v - 1] != Value::Undef) {
            *error = "variable " + std::to_string(v) + " listed twice";
            return false;
        }
        (*values)[v - 1] = lit > 0 ? Value::True : Value::False;
    }
    return true;
}

}  // namespace testcnf
