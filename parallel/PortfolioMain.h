// The program's run with -threads above 1: the formula is read once and solved by a portfolio.
// core/Main.cc declares the same function itself (core/ does not include parallel/).
#ifndef Ostrel_PortfolioMain_h
#define Ostrel_PortfolioMain_h

int portfolioMain(int argc, char** argv, int threads, int verbosity, int cpu_lim, int mem_lim, bool competition,
                  const char* proof_path, bool proof_text, bool proof_lrat, bool check_proof);

#endif
