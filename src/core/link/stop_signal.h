// A job's stop as a file descriptor: every wait of a link (a read, a connect,
// the pause of a lost medium, the drain of a line) polls it beside its own
// descriptor, so a stop ends the wait at once whatever the time-out.
#pragma once

#include <atomic>
#include <chrono>

namespace nlt {

class StopSignal {
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    // Wakes every wait on this signal, now and later. Safe in a signal handler.
    void Raise() noexcept;
    bool Raised() const noexcept { return raised_.load(); }
    // Readable once raised; -1 when none could be made (waits then fall back
    // to short slices that check Raised()).
    int Fd() const { return fd_; }

private:
    int fd_ = -1;
    std::atomic<bool> raised_{false};
};

enum class WaitResult { Ready, Timeout, Stopped, Error };

// poll() on `fd` for `events` until `deadline`, woken by `stop` (may be null).
// `revents` gets the descriptor's events when Ready. Interrupted calls go on.
WaitResult WaitFd(int fd, short events, std::chrono::steady_clock::time_point deadline, const StopSignal* stop,
                  short* revents = nullptr);

// Sleeps until `until`; false when `stop` cut it short.
bool SleepUntil(std::chrono::steady_clock::time_point until, const StopSignal* stop);

}  // namespace nlt
