// The DIMACS CNF reader, written once over any target offering nVars, newVar and addClause_,
// and the model checker that reads the input a second time and tests every clause.
#ifndef Ostrel_Dimacs_h
#define Ostrel_Dimacs_h

#include <cstdio>
#include <cstdlib>

#include "core/SolverTypes.h"
#include "utils/ParseUtils.h"

namespace Ostrel {

template <class B, class Solver>
static void readClause(B& in, Solver& S, vec<Lit>& lits)
{
    int parsed_lit, var;
    lits.clear();
    for (;;) {
        parsed_lit = parseInt(in, literal_magnitude);
        if (parsed_lit == 0) break;
        var = abs(parsed_lit) - 1;
        while (var >= S.nVars()) S.newVar(true, true);
        lits.push((parsed_lit > 0) ? mkLit(var) : ~mkLit(var));
    }
}

// Reads a whole formula into S. Syntax errors end the process with status 3; a read error of
// the source raises StreamReadError (the caller reports it), since the formula is not whole.
template <class B, class Solver>
static void parse_DIMACS_main(B& in, Solver& S)
{
    vec<Lit> lits;
    int vars = 0;
    int clauses = 0;
    int cnt = 0;
    for (;;) {
        skipWhitespace(in);
        if (*in == EOF)
            break;
        else if (*in == 'p') {
            if (eagerMatch(in, "p cnf")) {
                vars = parseInt(in);
                clauses = parseInt(in);
            } else
                unexpectedChar(in, stdout, "");
        } else if (*in == 'c')
            skipLine(in);
        else {
            cnt++;
            readClause(in, S, lits);
            S.addClause_(lits);
        }
    }
    if (in.failed()) throw StreamReadError();
    if (vars != S.nVars()) fprintf(stderr, "WARNING! DIMACS header mismatch: wrong number of variables.\n");
    if (cnt != clauses) fprintf(stderr, "WARNING! DIMACS header mismatch: wrong number of clauses.\n");
}

// The source or stream is not closed here: the caller opened it and closes it.
template <class Solver>
static void parse_DIMACS(InputSource& input, Solver& S)
{
    StreamBuffer in(input);
    parse_DIMACS_main(in, S);
}

template <class Solver>
static void parse_DIMACS(gzFile input_stream, Solver& S)
{
    StreamBuffer in(input_stream);
    parse_DIMACS_main(in, S);
}

//-------------------------------------------------------------------------------------------------

// Tests every clause of the input as written against S.model and reports on standard output.
// It changes nothing: the answer, the result file and the status are the caller's.
template <class B, class Solver>
static void check_solution_DIMACS_main(B& in, Solver& S)
{
    int clauses = 0;
    int cnt = 0;
    for (;;) {
        skipWhitespace(in);
        if (*in == EOF) break;
        if (*in == 'p') {
            if (eagerMatch(in, "p cnf")) {
                parseInt(in);
                clauses = parseInt(in);
            } else
                unexpectedChar(in, stdout, "c ");
        } else if (*in == 'c')
            skipLine(in);
        else {
            cnt++;
            bool ok = false;
            for (;;) {
                int parsed_lit = parseInt(in, literal_magnitude);
                if (parsed_lit == 0) break;
                int v = abs(parsed_lit) - 1;
                // A variable the first reading never created (the input changed) satisfies nothing.
                if (v >= S.model.size()) continue;
                if ((parsed_lit > 0 && S.model[v] == l_True) || (parsed_lit < 0 && S.model[v] == l_False)) ok = true;
            }
            if (!ok) printf("c clause %d is not satisfied\n", cnt);
        }
    }
    if (in.failed()) throw StreamReadError();
    if (cnt != clauses)
        printf("c WARNING! DIMACS header mismatch: wrong number of clauses.%d %d\n", cnt, clauses);
    else
        printf("c solution checked against the original DIMACS file\n");
}

template <class Solver>
static void check_solution_DIMACS(InputSource& input, Solver& S)
{
    StreamBuffer in(input);
    check_solution_DIMACS_main(in, S);
}

template <class Solver>
static void check_solution_DIMACS(gzFile input_stream, Solver& S)
{
    StreamBuffer in(input_stream);
    check_solution_DIMACS_main(in, S);
}

}  // namespace Ostrel

#endif
