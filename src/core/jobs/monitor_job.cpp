/*
 * Runs a listen-only monitor. Start opens the port on the caller's thread and launches Run only
 * when the open succeeds. Run reads in 10 ms slices, feeds bytes or idle time to a FrameSplitter,
 * and hands the finished frames to heard_. Take empties heard_ under mutex_.
 */
#include "jobs/monitor_job.h"

#include <span>

#include "protocol/frames.h"

namespace nlt {

// The listener is given the job's stop signal, so a stop can end its reads.
MonitorJob::MonitorJob(const MonitorOptions& options) : options_(options) { listener_.SetStop(stopSignal_.get()); }

MonitorJob::~MonitorJob() { Join(); }

std::shared_ptr<MonitorJob> MonitorJob::Start(const MonitorOptions& options, LinkError* error) {
    auto job = std::make_shared<MonitorJob>(options);
    const LinkError opened = job->listener_.Open(options.path, options.portNumber, options.baudRate, options.parity,
                                                 options.stopBits);
    // `error` is also set on success, to None.
    if (error != nullptr) *error = opened;
    if (opened != LinkError::None) return nullptr;
    job->Launch();
    return job;
}

std::vector<LineFrame> MonitorJob::Take() {
    std::vector<LineFrame> frames;
    std::lock_guard lock(mutex_);
    // Swapping hands over every frame and leaves heard_ empty while the lock is held only briefly.
    frames.swap(heard_);
    return frames;
}

void MonitorJob::Hand(std::vector<LineFrame> frames) {
    if (frames.empty()) return;
    std::lock_guard lock(mutex_);
    for (LineFrame& f : frames) heard_.push_back(std::move(f));
    // Only the newest `keep` frames stay. For example, keep 100 with 130 held erases the oldest
    // 30.
    if (options_.keep != 0 && heard_.size() > options_.keep)
        heard_.erase(heard_.begin(), heard_.end() - static_cast<std::ptrdiff_t>(options_.keep));
}

LinkError MonitorJob::Run() {
    FrameSplitter splitter(options_.baudRate, options_.answerWindow);
    uint8_t buffer[kMaxRtuFrameSize];
    bool lost = false;
    while (!stop_) {
        // The short read time-out makes an Idle call come when the line is silent, so the splitter
        // can end frames and expire answer windows.
        const size_t n = listener_.Read(buffer, sizeof buffer, std::chrono::milliseconds(10));
        const auto now = std::chrono::steady_clock::now();
        if (n > 0)
            splitter.Feed(std::span<const uint8_t>(buffer, n), now);
        else
            splitter.Idle(now);
        Hand(splitter.Take());
        if (listener_.Lost()) {
            lost = true;
            break;
        }
    }
    // Finish flushes what the splitter still holds, so the last Take after the job finishes
    // receives it.
    splitter.Finish(std::chrono::steady_clock::now());
    Hand(splitter.Take());
    listener_.Close();
    // Lost only when the port went away; a stop ends with None.
    return lost ? LinkError::Lost : LinkError::None;
}

}  // namespace nlt
