// Listening to a serial line that another master drives, as a job: the port
// opened only to read (link/line_listener.h), what it hears cut into frames,
// paired and decoded by a FrameSplitter, and the frames kept until whoever
// shows them takes them. Nothing is ever sent. Started, stopped and ended as
// every job is (threaded_job.h); it ends by itself only when the port goes
// away, with Error() Lost.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "jobs/threaded_job.h"
#include "link/line_listener.h"
#include "protocol/frame_splitter.h"

namespace nlt {

struct MonitorOptions {
    std::string path;  // the device path; empty: COM<portNumber> through the port map
    unsigned portNumber = 0;
    uint32_t baudRate = 9600;
    uint8_t parity = 0;    // device record codes
    uint8_t stopBits = 0;
    // How long a request waits for its reply before it is given out as unanswered.
    std::chrono::milliseconds answerWindow{1000};
    // Frames held for Take() at most, the newest (0: no limit): a reader that
    // falls behind keeps no more than it could show.
    size_t keep = 0;
};

class MonitorJob final : public JobThread {
public:
    // Opens the port and starts listening; empty, with `error` set to why,
    // when the port cannot be opened.
    static std::shared_ptr<MonitorJob> Start(const MonitorOptions& options, LinkError* error);

    explicit MonitorJob(const MonitorOptions& options);
    ~MonitorJob() override;

    // The device path the port was opened at.
    const std::string& DevicePath() const { return listener_.DevicePath(); }
    // The frames given out since the last call, in line order. Once Finished(),
    // the next call gives the last of them.
    std::vector<LineFrame> Take();

private:
    LinkError Run() override;
    void Hand(std::vector<LineFrame> frames);

    MonitorOptions options_;
    LineListener listener_;
    std::mutex mutex_;
    std::vector<LineFrame> heard_;  // guarded by mutex_
};

}  // namespace nlt
