// poll --csv with several documents: one file, a column group per document.
// The header names each column "FILE: PARAMETER"; a row is written for every
// pass of any document that ran to its end, with that document's values in its
// group and the other groups empty (each value once, at the time it was read).
// The core's recorder (model/value_recorder.h) writes it, so the time, the
// separator, the decimal mark and a failed write are as with one document.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "jobs/poller.h"
#include "model/value_recorder.h"

namespace nlt::cli {

class GroupedRecording {
public:
    struct Group {
        std::string label;  // UTF-8, before each parameter's name
        std::vector<opcTagInfo> tags;  // the parameters recorded, in order
    };
    // As ValueRecorder::Open.
    bool Open(const std::string& path, const std::vector<Group>& groups, char decimalMark);
    // The observer of the passes of group `index`'s document.
    std::shared_ptr<PassObserver> Observer(size_t index);
    void Close();

    bool Failed() const;
    std::string Error() const;

private:
    class GroupObserver;
    void PassEnded(size_t group, std::chrono::system_clock::time_point when, const std::vector<opcTagInfo>& tags);

    mutable std::mutex mutex_;
    ValueRecorder recorder_;
    bool closed_ = false;
    // Per group: the document's ids of its columns, and the id its first column has in the file.
    std::vector<std::vector<int32_t>> ids_;
    std::vector<int32_t> firstColumn_;
};

}  // namespace nlt::cli
