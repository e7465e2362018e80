/*
 * A single thread sleeps until the deadline, then acts on what the main thread last registered
 * under mu_: a reading in progress ends the process, otherwise a watched hook is interrupted.
 * reached_ stays set, so a later watch() or enterReading() acts at once in the caller's own
 * thread.
 */
#include "core/WallClockLimit.h"

#include <cstdio>

#include <unistd.h>

#include "core/ProgramDriver.h"

namespace Ostrel {

void WallClockLimit::start(int seconds, Program& program)
{
    program_ = &program;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    thread_ = std::thread([this, deadline] { run(deadline); });
}

void WallClockLimit::run(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock<std::mutex> hold(mu_);
    while (!stopped_ && std::chrono::steady_clock::now() < deadline) cv_.wait_until(hold, deadline);
    // A stop seen at the deadline wins, leaving reached_ false.
    if (stopped_) return;
    reached_ = true;
    if (reading_) endReading();
    // Called under the lock, so release() cannot return while the hook is still in use here.
    if (hook_ != nullptr) hook_->interrupt();
}

// Called with the lock held, so the main thread blocks in leaveReading() meanwhile and prints
// nothing more.
void WallClockLimit::endReading()
{
    printf("c ===============================================================================\n");
    printf("s UNKNOWN\n");
    if (result_path_ != nullptr) {
        FILE* res = fopen(result_path_, "wb");
        if (res == nullptr)
            fprintf(stderr, "c ERROR! Could not open result file: %s\n", result_path_);
        else {
            fprintf(res, "INDET\n");
            fclose(res);
        }
    }
    program_->endWhileReading(0);
    _exit(0);
}

void WallClockLimit::watch(SolveHook& hook)
{
    std::lock_guard<std::mutex> hold(mu_);
    hook_ = &hook;
    if (reached_) hook.interrupt();
}

void WallClockLimit::release()
{
    std::lock_guard<std::mutex> hold(mu_);
    hook_ = nullptr;
}

void WallClockLimit::enterReading(int argc, char** argv)
{
    std::lock_guard<std::mutex> hold(mu_);
    reading_ = true;
    result_path_ = argc >= 3 ? argv[2] : nullptr;
    // A limit reached just before: the reading might wait for input forever.
    if (reached_) endReading();
}

void WallClockLimit::leaveReading()
{
    std::lock_guard<std::mutex> hold(mu_);
    reading_ = false;
}

void WallClockLimit::stop()
{
    {
        std::lock_guard<std::mutex> hold(mu_);
        // Set under the lock, so the watchdog cannot miss it between its test and its sleep.
        stopped_ = true;
        hook_ = nullptr;
    }
    cv_.notify_all();
    // The lock is released by now, as the watchdog needs it to leave its wait; a repeated stop()
    // finds nothing to join.
    if (thread_.joinable()) thread_.join();
}

}  // namespace Ostrel
