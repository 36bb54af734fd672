#include "link/stop_signal.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace nlt {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Without an event descriptor a wait still looks at the flag this often.
constexpr milliseconds kFallbackSlice{20};

int PollMs(Clock::time_point until) {
    // Rounded up: poll() must not return before the deadline has really passed.
    const auto left = std::chrono::ceil<milliseconds>(until - Clock::now()).count();
    if (left <= 0) return 0;
    return static_cast<int>(std::min<int64_t>(left, 1000 * 60 * 60));
}

}  // namespace

StopSignal::StopSignal() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

StopSignal::~StopSignal() {
    if (fd_ >= 0) ::close(fd_);
}

void StopSignal::Raise() noexcept {
    raised_.store(true);
    if (fd_ < 0) return;
    const uint64_t one = 1;
    // Never read back: the descriptor stays readable for every later wait.
    [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
}

WaitResult WaitFd(int fd, short events, Clock::time_point deadline, const StopSignal* stop, short* revents) {
    for (;;) {
        if (stop != nullptr && stop->Raised()) return WaitResult::Stopped;
        pollfd p[2] = {{fd, events, 0}, {-1, POLLIN, 0}};
        nfds_t count = fd >= 0 ? 1 : 0;
        pollfd* first = fd >= 0 ? &p[0] : &p[1];
        int ms = PollMs(deadline);
        if (stop != nullptr) {
            if (stop->Fd() >= 0) {
                p[1].fd = stop->Fd();
                ++count;
            } else {
                ms = std::min(ms, static_cast<int>(kFallbackSlice.count()));
            }
        }
        const int r = ::poll(first, count, ms);
        if (r < 0) {
            if (errno == EINTR) continue;
            return WaitResult::Error;
        }
        if (stop != nullptr && stop->Raised()) return WaitResult::Stopped;
        if (fd >= 0 && p[0].revents != 0) {
            if (revents != nullptr) *revents = p[0].revents;
            return WaitResult::Ready;
        }
        if (Clock::now() >= deadline) return WaitResult::Timeout;
    }
}

bool SleepUntil(Clock::time_point until, const StopSignal* stop) {
    return WaitFd(-1, 0, until, stop) != WaitResult::Stopped;
}

}  // namespace nlt
