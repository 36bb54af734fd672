/*
 * Wraps a ValueRecorder behind one mutex, so the poller's thread writes rows while other threads
 * read its state.
 */
#include "jobs/pass_recorder.h"

namespace nlt {

bool PassRecorder::Open(const std::string& path, const std::vector<opcTagInfo>& tags, char decimalMark,
                        const std::string& timeHeader) {
    std::lock_guard lock(mutex_);
    // Reopening clears closed_, so rows are written again to the new file.
    closed_ = false;
    return recorder_.Open(path, tags, decimalMark, timeHeader);
}

void PassRecorder::PassEnded(std::chrono::system_clock::time_point when, const std::vector<opcTagInfo>& tags) {
    std::lock_guard lock(mutex_);
    // closed_ is checked under the lock Close takes, so no row is written once Close has returned.
    if (!closed_) recorder_.WriteRow(when, tags);
}

void PassRecorder::Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    recorder_.Close();
}

bool PassRecorder::Failed() const {
    std::lock_guard lock(mutex_);
    return recorder_.Failed();
}

std::string PassRecorder::Error() const {
    std::lock_guard lock(mutex_);
    return recorder_.Error();
}

size_t PassRecorder::Rows() const {
    std::lock_guard lock(mutex_);
    return recorder_.Rows();
}

}  // namespace nlt
