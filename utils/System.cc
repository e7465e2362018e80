#include "utils/System.h"

namespace Ostrel {

double memUsed() { return 0; }

}  // namespace Ostrel
