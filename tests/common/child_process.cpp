/*
 * Runs a program with its standard output (and, if asked, its standard error) going into a pipe
 * whose read end stays in out_fd_. ReadSome is the only reader: it adds what has arrived to out_
 * and closes the read end at end of file or on a read error. WaitFor and Wait both call it while
 * they wait, so output keeps flowing. Wait reaps the child and then reads the rest; the destructor
 * kills and reaps a child that was never waited for.
 */
#include "common/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace nlt::test {

using Clock = std::chrono::steady_clock;

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args, bool withStderr) {
    int pipeFds[2];
    // O_CLOEXEC keeps the pipe out of the exec'd program; the copies dup2 makes on 1 and 2 lose
    // that flag, so only the standard streams stay open after exec.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::dup2(pipeFds[1], 1);
        if (withStderr) {
            ::dup2(pipeFds[1], 2);
        } else {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The parent's write end is already closed, so a read here returns 0 once the child's copies
    // close, which is how ReadSome learns the output is over.
    out_fd_ = pipeFds[0];
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (out_fd_ >= 0) ::close(out_fd_);
}

void ChildProcess::ReadSome(int timeoutMs) {
    if (out_fd_ < 0) return;
    pollfd p{out_fd_, POLLIN, 0};
    // A time-out or poll error leaves out_ unchanged; callers just loop.
    if (::poll(&p, 1, timeoutMs) <= 0) return;
    char buf[4096];
    const ssize_t n = ::read(out_fd_, buf, sizeof buf);
    // A read cut short by a signal (EINTR) is tried again on the next call; end of file or any
    // other error closes the read end for good, ending WaitFor and the drain in Wait.
    if (n > 0) {
        out_.append(buf, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
        ::close(out_fd_);
        out_fd_ = -1;
    }
}

bool ChildProcess::WaitFor(const std::string& text, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (out_.find(text) == std::string::npos) {
        // Gives up before the limit once the pipe has closed, since no more output can come.
        if (Clock::now() >= end || out_fd_ < 0) return false;
        ReadSome(20);
    }
    return true;
}

void ChildProcess::Signal(int signal) {
    if (pid_ > 0) ::kill(pid_, signal);
}

int ChildProcess::Wait(std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    int status = 0;
    while (pid_ > 0) {
        // Reading while checking for the exit keeps a child that writes more than the pipe holds
        // from blocking and never ending.
        ReadSome(10);
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        if (Clock::now() >= end) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return -1;
        }
    }
    while (out_fd_ >= 0) ReadSome(100);
    // A child ended by a signal also gives -1, the same as a time-out.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace nlt::test
