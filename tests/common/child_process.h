// A program run by a test beside it: its standard output read while it runs,
// signalled, waited for.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace nlt::test {

class ChildProcess {
public:
    // Starts `program` with `args`; its standard output comes to the test, its
    // standard error is kept with it when `withStderr`, else dropped.
    ChildProcess(const std::string& program, const std::vector<std::string>& args, bool withStderr = false);
    ~ChildProcess();  // kills it when it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Reads its output until `text` has appeared (true) or `limit` passed.
    bool WaitFor(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Sends a signal (SIGINT: Ctrl+C).
    void Signal(int signal);
    // Waits for the end and reads the rest of the output; the exit status, -1
    // when it did not end normally within `limit` (it is killed then).
    int Wait(std::chrono::milliseconds limit = std::chrono::seconds(20));
    const std::string& Output() const { return out_; }

private:
    void ReadSome(int timeoutMs);

    pid_t pid_ = -1;
    int out_fd_ = -1;
    std::string out_;
};

}  // namespace nlt::test
