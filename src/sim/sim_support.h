// Small helpers the simulator's line loops share.
#pragma once

#include <chrono>
#include <ctime>

namespace nlt::sim {

// A log line of the simulator, formatted only when its level is on.
[[gnu::format(printf, 2, 3)]] void SimLog(int level, const char* format, ...);

// A wait for ppoll; a negative one is no wait.
inline timespec ToTimespec(std::chrono::nanoseconds d) {
    if (d < std::chrono::nanoseconds(0)) d = std::chrono::nanoseconds(0);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(d.count() / 1000000000);
    ts.tv_nsec = static_cast<long>(d.count() % 1000000000);
    return ts;
}

}  // namespace nlt::sim
