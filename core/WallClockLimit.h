// The wall-clock limit of a program run (-wall-lim): a watchdog thread that, when the time is
// up, stops the solvers as the CPU limit does (the run answers UNKNOWN), or, while the main
// thread is still in the reading, answers UNKNOWN itself and ends the process.
#ifndef Ostrel_WallClockLimit_h
#define Ostrel_WallClockLimit_h

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Ostrel {

class Program;
class SolveHook;

class WallClockLimit {
public:
    WallClockLimit() = default;
    ~WallClockLimit() { stop(); }
    WallClockLimit(const WallClockLimit&) = delete;
    WallClockLimit& operator=(const WallClockLimit&) = delete;

    // Starts the watchdog: the limit counts from now.
    void start(int seconds, Program& program);
    // The solvers the limit stops, until release(); a limit already reached stops them at once.
    void watch(SolveHook& hook);
    void release();
    // Around the reading of the input (argv[2], when given, gets INDET should the limit come).
    void enterReading(int argc, char** argv);
    void leaveReading();
    // Ends the watchdog (it does nothing after this).
    void stop();

private:
    void run(std::chrono::steady_clock::time_point deadline);
    [[noreturn]] void endReading();

    std::mutex mu_;
    std::condition_variable cv_;
    std::thread thread_;
    Program* program_ = nullptr;
    SolveHook* hook_ = nullptr;
    bool reading_ = false;
    bool reached_ = false;
    bool stopped_ = false;
    const char* result_path_ = nullptr;
};

}  // namespace Ostrel

#endif
