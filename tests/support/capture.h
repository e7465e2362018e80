// Runs a piece of code in a forked child process and collects what it did to the outside:
// its exit status and everything it wrote to standard output and standard error, kept apart.
// Meant for code that ends the process (syntax errors, option errors, help output).
#ifndef TESTS_SUPPORT_CAPTURE_H
#define TESTS_SUPPORT_CAPTURE_H

#include <functional>
#include <string>

struct Captured {
    int status;       // exit status; 128 + signal number when the child was killed by a signal
    std::string out;  // standard output
    std::string err;  // standard error
};

// Status reported when the code returned normally, and when it let an exception escape.
constexpr int kCaptureReturned = 0;
constexpr int kCaptureUncaught = 125;

// Runs body in a child whose standard output and standard error go to private temporary files.
// When body returns, the child flushes stdio and ends with kCaptureReturned; an escaping
// exception ends it with kCaptureUncaught. The child is killed after timeout_seconds.
// Standard input of the child is /dev/null.
Captured runCaptured(const std::function<void()>& body, unsigned timeout_seconds = 600);

#endif
