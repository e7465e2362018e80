/*
 * Starts a program as a child with its three standard streams tied to this process, and adds small
 * file and directory helpers. The constructor forks, keeps the parent ends of the streams and
 * starts two reader threads, which append to buffers guarded by one mutex and signal one condition
 * variable. The waiting calls look at those buffers or at /proc, and wait() reaps the child, joins
 * the readers and caches the result. After that the pid is no longer used, since the system may
 * give it to another process.
 */
#include "support/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// errno is read here, so the call that failed must be the last one made before.
[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Storing -1 makes a second close a no-op, so a number that has been reused by then is not closed
// by mistake; writeStdin takes -1 to mean closed.
void closeFd(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// A write to a child that has already gone must come back as EPIPE, not kill the test.
void ignoreSigpipeOnce()
{
    static bool done = false;
    if (!done) {
        ::signal(SIGPIPE, SIG_IGN);
        done = true;
    }
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& args, const std::string& cwd, bool stdout_tty)
{
    if (args.empty()) throw std::invalid_argument("runProgram: no executable given");
    ignoreSigpipeOnce();

    int in_pipe[2], out_pipe[2] = {-1, -1}, err_pipe[2];
    int tty_master = -1, tty_slave = -1;
    // Close-on-exec keeps the spare pipe ends out of the executed program: if it held the write
    // end of its own standard input, closing stdin_fd_ would never give it end of file. dup2
    // clears the flag on the copies 0, 1 and 2.
    if (::pipe2(in_pipe, O_CLOEXEC) != 0) fail("pipe");
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) fail("pipe");
    if (stdout_tty) {
        tty_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (tty_master < 0 || ::grantpt(tty_master) != 0 || ::unlockpt(tty_master) != 0) fail("posix_openpt");
        const char* name = ::ptsname(tty_master);
        if (name == nullptr) fail("ptsname");
        tty_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (tty_slave < 0) fail("open pty");
        struct termios t;
        if (::tcgetattr(tty_slave, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(tty_slave, TCSANOW, &t);
        }
    } else if (::pipe2(out_pipe, O_CLOEXEC) != 0)
        fail("pipe");

    // The pointers refer to the strings in args, and the array is built before fork so that the
    // child need not allocate.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ < 0) fail("fork");
    if (pid_ == 0) {
        // Child: default signal dispositions and an empty mask, whatever the test runner set.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // An ignored signal stays ignored across exec, and the parent has SIGPIPE ignored through
        // ignoreSigpipeOnce.
        for (int s : {SIGINT, SIGPIPE, SIGXCPU, SIGALRM, SIGTERM, SIGQUIT}) ::signal(s, SIG_DFL);
        ::dup2(in_pipe[0], 0);
        ::dup2(stdout_tty ? tty_slave : out_pipe[1], 1);
        ::dup2(err_pipe[1], 2);
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) {
            const char msg[] = "runProgram: cannot change directory\n";
            (void)!::write(2, msg, sizeof(msg) - 1);
            ::_exit(127);
        }
        ::execv(argv[0], argv.data());
        const char msg[] = "runProgram: exec failed\n";
        (void)!::write(2, msg, sizeof(msg) - 1);
        ::_exit(127);
    }

    ::close(in_pipe[0]);
    ::close(err_pipe[1]);
    stdin_fd_ = in_pipe[1];
    stderr_fd_ = err_pipe[0];
    // The parent must give up its copy of the child's end, or the reader would never see the
    // stream finish.
    if (stdout_tty) {
        ::close(tty_slave);
        stdout_fd_ = tty_master;
    } else {
        ::close(out_pipe[1]);
        stdout_fd_ = out_pipe[0];
    }
    out_thread_ = std::thread(&ChildProcess::readerLoop, this, stdout_fd_, &out_, &out_done_);
    err_thread_ = std::thread(&ChildProcess::readerLoop, this, stderr_fd_, &err_, &err_done_);
}

ChildProcess::~ChildProcess()
{
    if (!finished_) {
        if (pid_ > 0) ::kill(pid_, SIGKILL);
        // The child has just been killed, so this reaps it and joins the readers; an exception
        // must not leave the destructor.
        try {
            wait(5);
        } catch (...) {
        }
    }
}

void ChildProcess::readerLoop(int fd, std::string* sink, bool* done)
{
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            std::lock_guard<std::mutex> lock(mu_);
            sink->append(buf, (size_t)n);
            cv_.notify_all();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;  // end of file, or EIO from a pseudo-terminal whose other side closed
    }
    // The flag is set under the lock that a waiter holds while testing it, so the wake-up cannot
    // fall between the test and the sleep.
    std::lock_guard<std::mutex> lock(mu_);
    *done = true;
    cv_.notify_all();
}

bool ChildProcess::writeStdin(const std::string& data)
{
    size_t off = 0;
    while (off < data.size()) {
        if (stdin_fd_ < 0) return false;
        // A pipe may take only part of the data, so off moves on by what was really written.
        ssize_t n = ::write(stdin_fd_, data.data() + off, data.size() - off);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        off += (size_t)n;
    }
    return true;
}

void ChildProcess::closeStdin() { closeFd(stdin_fd_); }

void ChildProcess::sendSignal(int sig)
{
    if (pid_ > 0 && !finished_) ::kill(pid_, sig);
}

// Every timeout here guards against a hang and is never a window: a busy machine (CI runs the
// suite with every core taken) can slow a child by any factor, so no guard is shorter than
// kGuardFloor seconds, whatever the caller asked. A test that passes stops waiting at its event.
static const double kGuardFloor = 300;

static std::chrono::steady_clock::time_point guardDeadline(double timeout_seconds)
{
    // With the floor of 300, a request for 5 seconds becomes 300, while 1200 stays 1200.
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
               std::chrono::duration<double>(std::max(timeout_seconds, kGuardFloor)));
}

bool ChildProcess::waitForOutput(const std::string& text, double timeout_seconds)
{
    std::unique_lock<std::mutex> lock(mu_);
    auto deadline = guardDeadline(timeout_seconds);
    for (;;) {
        if (out_.find(text) != std::string::npos) return true;
        // Tested after the search, since the text may arrive in the last piece before the stream
        // ends.
        if (out_done_) return false;
        // Both readers share the condition variable, so a wake-up may concern standard error only
        // and the loop searches again. On timeout one last search settles the answer.
        if (cv_.wait_until(lock, deadline) == std::cv_status::timeout) return out_.find(text) != std::string::npos;
    }
}

bool ChildProcess::waitBlockedInRead(int fd, double timeout_seconds)
{
#if defined(__x86_64__)
    const long read_nr = 0;
#elif defined(__aarch64__)
    const long read_nr = 63;
#else
    const long read_nr = -1;
#endif
    if (read_nr < 0 || finished_) return false;
    auto deadline = guardDeadline(timeout_seconds);
    const std::string path = "/proc/" + std::to_string(pid_) + "/syscall";
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream f(path);
        if (!f) return false;  // the child is gone (or /proc is not there)
        std::string nr, arg0;
        f >> nr >> arg0;  // "running" while outside a system call
        // The file gives the call number in decimal and the arguments in hexadecimal; the first
        // argument of read is the descriptor.
        if (!nr.empty() && nr != "running" && std::strtol(nr.c_str(), nullptr, 10) == read_nr &&
            std::strtol(arg0.c_str(), nullptr, 16) == fd)
            return true;
        ::usleep(2000);
    }
    return false;
}

bool ChildProcess::waitForCpuTime(double cpu_seconds, double timeout_seconds)
{
    if (finished_) return false;
    const long ticks = ::sysconf(_SC_CLK_TCK);
    if (ticks <= 0) return false;
    auto deadline = guardDeadline(timeout_seconds);
    const std::string path = "/proc/" + std::to_string(pid_) + "/stat";
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream f(path);
        std::string stat;
        if (!f || !std::getline(f, stat)) return false;  // the child is gone (or /proc is not there)
        // The command name in parentheses may hold spaces; the fields after it are numbers,
        // utime and stime being the 12th and 13th.
        size_t close = stat.rfind(')');
        if (close == std::string::npos) return false;
        std::istringstream rest(stat.substr(close + 1));
        std::string state, field;
        unsigned long long utime = 0, stime = 0;
        rest >> state;
        // The state was the 1st field, so counting goes on at 2. With 100 ticks a second, utime
        // 130 and stime 20 make 1.5 s.
        for (int i = 2; i <= 13 && rest >> field; i++) {
            if (i == 12) utime = std::strtoull(field.c_str(), nullptr, 10);
            if (i == 13) stime = std::strtoull(field.c_str(), nullptr, 10);
        }
        // An ended child stays in /proc as a zombie until wait() reaps it, and its CPU time no
        // longer grows.
        if (!rest || state == "Z" || state == "X") return false;
        if ((double)(utime + stime) / ticks >= cpu_seconds) return true;
        ::usleep(2000);
    }
    return false;
}

std::string ChildProcess::outputSoFar()
{
    std::lock_guard<std::mutex> lock(mu_);
    return out_;
}

RunResult ChildProcess::wait(int timeout_seconds)
{
    if (finished_) return result_;
    // A child that reads to the end of its input would not finish while this end stays open.
    closeStdin();
    int wstatus = 0;
    bool timed_out = false;
    auto deadline = guardDeadline(timeout_seconds);
    for (;;) {
        // WNOHANG makes this a poll, so the deadline can be checked in between; after the kill the
        // loop goes on until the child is reaped.
        pid_t r = ::waitpid(pid_, &wstatus, WNOHANG);
        if (r == pid_) break;
        if (r < 0 && errno != EINTR) fail("waitpid");
        if (!timed_out && std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            timed_out = true;
        }
        ::usleep(2000);
    }
    // The readers end when every writer of the pipes is gone (the child and anything it forked).
    out_thread_.join();
    err_thread_.join();
    closeFd(stdout_fd_);
    closeFd(stderr_fd_);

    result_.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    result_.out = out_;
    result_.err = err_;
    result_.timed_out = timed_out;
    finished_ = true;
    return result_;
}

RunResult runProgram(const std::vector<std::string>& args, const std::string& stdin_data, const std::string& cwd,
                     int timeout_seconds)
{
    ChildProcess child(args, cwd);
    // The result is ignored, because a program may end or close its input without reading
    // everything.
    child.writeStdin(stdin_data);
    child.closeStdin();
    return child.wait(timeout_seconds);
}

std::string readFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + path);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& contents)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("cannot write " + path);
    f << contents;
    if (!f) throw std::runtime_error("cannot write " + path);
}

std::string makeTempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/brivane-test-XXXXXX";
    // mkdtemp overwrites the six X characters in place, so it needs a writable, null-terminated
    // copy.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) fail("mkdtemp");
    return std::string(buf.data());
}

namespace {

// Empties the directory depth first, as rmdir removes only empty ones. Failures are passed over,
// so whatever cannot be deleted stays behind.
void removeTree(const std::string& path)
{
    if (DIR* d = ::opendir(path.c_str())) {
        while (struct dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            std::string child = path + "/" + name;
            struct stat st;
            // lstat does not follow links, so a link to a directory is unlinked and its target
            // left alone. A real directory gets its mode widened first, so that one without
            // permissions can be listed and emptied.
            if (::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                ::chmod(child.c_str(), 0700);
                removeTree(child);
            } else
                ::unlink(child.c_str());
        }
        ::closedir(d);
    }
    ::rmdir(path.c_str());
}

}  // namespace

TempDir::~TempDir() { removeTree(path_); }

// A final line end adds no empty entry, but an empty line in the middle is kept as an empty
// string.
std::vector<std::string> splitLines(const std::string& s)
{
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string l;
    while (std::getline(in, l)) out.push_back(l);
    return out;
}
