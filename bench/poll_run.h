// A poller job run to its end (the pass limit of its options), timed.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include "jobs/poller.h"
#include "session/open_document.h"

namespace nlt::bench {

// Starts the job and waits for it to end; the wall time in seconds. A refused
// job skips the benchmark with the reason.
inline double PollToTheEnd(benchmark::State& state, nltConfigDoc& doc, const PollerOptions& options) {
    const auto start = std::chrono::steady_clock::now();
    SessionJob running = SessionJob::None;
    const auto job = PollerJob::Start(doc, options, &running);
    if (!job) {
        state.SkipWithError(running == SessionJob::Upload ? "the poller was refused: an upload runs"
                                                         : "the poller was refused: another job runs");
        return 0;
    }
    while (!job->Finished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace nlt::bench
