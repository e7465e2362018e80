// The process CPU-time meter.
#include <gtest/gtest.h>

#include <time.h>

#include "utils/System.h"

using namespace Ostrel;

namespace {

volatile double sink;

// Spends about the given user CPU time in a loop.
void burn(double seconds)
{
    double start = cpuTime();
    double x = 1.0;
    while (cpuTime() - start < seconds)
        for (int i = 0; i < 100000; i++) x = x * 1.0000001 + 1e-9;
    sink = x;
}

}  // namespace

TEST(System, CpuTimeNeverDecreases)
{
    double prev = cpuTime();
    EXPECT_GE(prev, 0.0);
    for (int i = 0; i < 200000; i++) {
        double now = cpuTime();
        ASSERT_GE(now, prev) << "reading " << i;
        prev = now;
    }
}

TEST(System, CpuTimeCountsWorkNotSleep)
{
    double t0 = cpuTime();
    burn(0.2);
    double t1 = cpuTime();
    EXPECT_GE(t1 - t0, 0.2);
    EXPECT_LT(t1 - t0, 5.0);

    struct timespec nap = {0, 300 * 1000 * 1000};
    nanosleep(&nap, nullptr);
    double t2 = cpuTime();
    EXPECT_GE(t2, t1);
    EXPECT_LT(t2 - t1, 0.1);  // sleeping uses no CPU time
}
