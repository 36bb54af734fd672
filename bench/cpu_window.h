// CPU figures shared by the benchmarks: the process's CPU time, and the share
// of one core the process uses over a quiet window (a poller waiting on a
// silent device, a vanished port or an unreachable host).
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <thread>

namespace nlt::bench {

// User plus system time of the whole process so far, in seconds.
inline double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Sleeps through `window` and reports the process's CPU over it as
// "cpu_percent_of_core"; the window is the iteration's time.
inline void ReportCpuOverWindow(benchmark::State& state, std::chrono::milliseconds window = std::chrono::seconds(3)) {
    const double cpu0 = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(window);
    const double cpu = CpuSeconds() - cpu0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(wall);
    state.counters["cpu_percent_of_core"] = 100.0 * cpu / wall;
}

}  // namespace nlt::bench
