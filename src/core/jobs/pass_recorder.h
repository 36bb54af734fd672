// A recording of values (model/value_recorder.h) fed by a poller: a row for
// every pass that ran to its end, written on the poller's thread as the pass
// ends, so no pass is lost however short. Safe to look at from any thread.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "jobs/poller.h"
#include "model/value_recorder.h"

namespace nlt {

class PassRecorder final : public PassObserver {
public:
    // As ValueRecorder::Open: false when the file cannot be created; a header
    // that cannot be written leaves it Failed().
    bool Open(const std::string& path, const std::vector<opcTagInfo>& tags, char decimalMark,
              const std::string& timeHeader = "Time");
    // A row with the pass's values; nothing once closed or failed.
    void PassEnded(std::chrono::system_clock::time_point when, const std::vector<opcTagInfo>& tags) override;
    void Close();

    bool Failed() const;
    std::string Error() const;
    size_t Rows() const;

private:
    mutable std::mutex mutex_;
    ValueRecorder recorder_;
    bool closed_ = false;
};

}  // namespace nlt
