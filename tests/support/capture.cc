#include "support/capture.h"

#include "utils/ParseUtils.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

std::string slurp(FILE* f)
{
    std::string s;
    rewind(f);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    return s;
}

}  // namespace

Captured runCaptured(const std::function<void()>& body, unsigned timeout_seconds)
{
    FILE* out = tmpfile();
    FILE* err = tmpfile();
    if (out == nullptr || err == nullptr) throw std::runtime_error("runCaptured: tmpfile failed");

    // Whatever the parent has buffered must not be written a second time by the child.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("runCaptured: fork failed");
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) dup2(devnull, 0);
        dup2(fileno(out), 1);
        dup2(fileno(err), 2);
        alarm(timeout_seconds);
        int status = kCaptureReturned;
        try {
            body();
        } catch (Ostrel::ExitRequest& e) {
            // The library's way of ending the run with a status (the program exits with it).
            status = e.status;
        } catch (...) {
            fprintf(stderr, "runCaptured: uncaught exception\n");
            status = kCaptureUncaught;
        }
        fflush(nullptr);
        // Skip the parent's exit handlers (test framework state, static destructors).
        _exit(status);
    }

    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0)
        if (errno != EINTR) throw std::runtime_error("runCaptured: waitpid failed");
    Captured c;
    if (WIFEXITED(wstatus))
        c.status = WEXITSTATUS(wstatus);
    else if (WIFSIGNALED(wstatus))
        c.status = 128 + WTERMSIG(wstatus);
    else
        c.status = -1;
    c.out = slurp(out);
    c.err = slurp(err);
    fclose(out);
    fclose(err);
    return c;
}
