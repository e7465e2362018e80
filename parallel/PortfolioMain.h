// The solve hook of brivane with -threads above 1: the formula is read once and solved by a
// portfolio (Portfolio.h).
#ifndef Ostrel_PortfolioMain_h
#define Ostrel_PortfolioMain_h

#include <memory>

#include "core/ProgramDriver.h"

namespace Ostrel {

std::unique_ptr<SolveHook> portfolioSolve(const ProgramOptions& options, int threads);

}  // namespace Ostrel

#endif
