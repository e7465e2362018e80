// Process resource metering.
#ifndef Ostrel_System_h
#define Ostrel_System_h

#include <sys/resource.h>
#include <sys/time.h>

namespace Ostrel {

// User CPU time of the process so far, in seconds (system time not included).
static inline double cpuTime(void)
{
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return (double)ru.ru_utime.tv_sec + (double)ru.ru_utime.tv_usec / 1000000;
}

}  // namespace Ostrel

#endif
