// Running a program as a child process for end-to-end tests: its standard input is fed from
// a string (or kept open for the caller to write later), its standard output and error are
// collected without deadlock, and a signal can be sent while it runs.
#ifndef TESTS_SUPPORT_PROCESS_H
#define TESTS_SUPPORT_PROCESS_H

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// True in the sanitizer build (the build defines BRIVANE_SANITIZED): tests that cannot run
// there (valgrind, address-space limits) or that would be too slow skip themselves.
#if defined(BRIVANE_SANITIZED) || defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

struct RunResult {
    int status;  // exit status, or 128+signal if killed
    std::string out;
    std::string err;
    bool timed_out = false;  // the child was killed because it ran past its time limit
};

// A started child process. args[0] is the path of the executable; no PATH search is done.
// The timeouts of its waits are guards against a hang, at least 300 s each (see process.cc).
// Standard output and standard error are read by background threads, so the caller may write
// to the child's standard input, wait or send signals in any order.
class ChildProcess {
public:
    // cwd: working directory of the child ("" keeps the current one). stdout_tty: connect the
    // child's standard output to a pseudo-terminal (raw mode, no newline translation) instead
    // of a pipe, so its C stdio is line-buffered and output written just before an _exit is
    // not lost.
    explicit ChildProcess(const std::vector<std::string>& args, const std::string& cwd = "", bool stdout_tty = false);
    ~ChildProcess();  // kills the child if it still runs

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Writes all of data to the child's standard input; false if the child closed it.
    bool writeStdin(const std::string& data);
    void closeStdin();

    void sendSignal(int sig);

    // Waits until the standard output received so far contains text; false after timeout or
    // when the output ended without it.
    bool waitForOutput(const std::string& text, double timeout_seconds);

    // Waits until the child sits in a read system call on descriptor fd (from /proc, Linux
    // only), i.e. it has finished whatever it did before and now waits for input. False after
    // timeout, when the child ended, or when the platform does not tell.
    bool waitBlockedInRead(int fd, double timeout_seconds);

    // Waits until the child has used at least cpu_seconds of CPU time (user and system, from
    // /proc, Linux only): a point in its work that does not depend on how busy the machine
    // is. False after timeout, when the child ended, or when the platform does not tell.
    bool waitForCpuTime(double cpu_seconds, double timeout_seconds);
    std::string outputSoFar();

    // Closes standard input if still open, waits for the child to end (killing it with SIGKILL
    // after timeout_seconds) and returns everything it wrote.
    RunResult wait(int timeout_seconds = 1200);

private:
    void readerLoop(int fd, std::string* sink, bool* done);

    pid_t pid_ = -1;
    int stdin_fd_ = -1;
    int stdout_fd_ = -1;
    int stderr_fd_ = -1;
    bool finished_ = false;
    RunResult result_{0, "", "", false};

    std::mutex mu_;
    std::condition_variable cv_;
    std::string out_, err_;
    bool out_done_ = false, err_done_ = false;
    std::thread out_thread_, err_thread_;
};

// Runs args to completion with stdin_data as standard input (closed after it is written).
RunResult runProgram(const std::vector<std::string>& args, const std::string& stdin_data = "",
                     const std::string& cwd = "", int timeout_seconds = 1200);

// Runs the program under test (BRIVANE_EXE) with args.
inline RunResult runBrivane(std::vector<std::string> args, const std::string& stdin_data = "")
{
    args.insert(args.begin(), BRIVANE_EXE);
    return runProgram(args, stdin_data);
}

// The lines of a text, without their line ends.
std::vector<std::string> splitLines(const std::string& s);

// Whole file contents; throws std::runtime_error when it cannot be read.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& contents);

// A fresh private directory under $TMPDIR (or /tmp); the caller owns it.
std::string makeTempDir();

// A temporary directory removed with its contents when the object goes away.
class TempDir {
public:
    TempDir() : path_(makeTempDir()) {}
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

#endif
