#include "core/Solver.h"
