// brivane: the designed program's driver (core/Main.cc) with the portfolio for -threads.
#include "core/Main.h"
#include "parallel/PortfolioMain.h"

int main(int argc, char** argv) { return Ostrel::brivaneMain(argc, argv, Ostrel::portfolioSolve); }
