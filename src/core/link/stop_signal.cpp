#include "link/stop_signal.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>

namespace nlt {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Without an event descriptor a wait still looks at the flag this often.
constexpr milliseconds kFallbackSlice{20};

// The time left until `until`, to the nanosecond: a wait of a fraction of a
// millisecond (the inter-frame gap on a fast line) is not stretched to a whole
// one. Never negative; at most an hour, the loop around it takes the rest.
timespec TimeLeft(Clock::time_point until) {
    using namespace std::chrono;
    const auto left = std::clamp<nanoseconds::rep>(duration_cast<nanoseconds>(until - Clock::now()).count(), 0,
                                                    duration_cast<nanoseconds>(hours(1)).count());
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(left / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(left % 1'000'000'000);
    return ts;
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
        timespec left = TimeLeft(deadline);
        if (stop != nullptr) {
            if (stop->Fd() >= 0) {
                p[1].fd = stop->Fd();
                ++count;
            } else if (left.tv_sec > 0 || left.tv_nsec > std::chrono::nanoseconds(kFallbackSlice).count()) {
                left = TimeLeft(Clock::now() + kFallbackSlice);
            }
        }
        const int r = ::ppoll(first, count, &left, nullptr);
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
