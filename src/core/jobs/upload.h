// The parameter upload: writes every tag whose writable is 1 to the device,
// one after another, on a worker thread with its own port and its own copy of
// the device record, reporting progress and asking whether to go on after
// repeated failures of one parameter.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "jobs/jobs.h"
#include "jobs/poller.h"
#include "jobs/threaded_job.h"
#include "session/open_document.h"

namespace nlt {

struct UploadOptions {
    LinkOptions link;
    // After the last write, read back every parameter written and compare.
    bool verify = true;
    // Read every writable parameter first and write only those the device does
    // not already hold (and those that could not be read).
    bool changedOnly = false;
    // Not empty: only the writable parameters with these ids (the comparison's
    // selected rows).
    std::vector<int32_t> onlyIds;
    // Both must outlive the job; none: questions are answered No, progress is not shown.
    JobPrompt* prompt = nullptr;
    UploadProgress* progress = nullptr;
    // The document named in the write journal's lines (its path, or its title).
    std::string journalDocument;
};

struct UploadResult {
    int total = 0;     // parameters to write (N)
    int uploaded = 0;  // parameters written
    int unchanged = 0;  // with changedOnly: parameters the device already held, not written
    bool allWritten() const { return uploaded == total; }
};

// How the read-back of one written parameter ended.
enum class ReadBackOutcome {
    Verified,     // the device holds what was written (on the parameter's own bits)
    Differs,      // the device holds deviceValue instead
    NoReadFunction,  // the parameter has no read function 01-04: it cannot be read back
    NoAnswer,     // its read got no good reply: not verified
    // Only the first of its two requests was accepted (a 32-bit value through
    // 06): deviceValue is what the device holds now, when `held`.
    WrittenInPart,
};

struct ReadBack {
    int32_t id = 0;
    std::string name;        // UTF-8
    uint32_t written = 0;    // register value written
    uint32_t deviceValue = 0;  // what the device holds (Differs, WrittenInPart)
    bool held = false;         // deviceValue was read
    // A parameter with a value format: both values as FormatTagText shows
    // them (written and deviceValue are then 0).
    std::string writtenText;
    std::string heldText;
    ReadBackOutcome outcome = ReadBackOutcome::NoAnswer;
};

struct ReadBackSummary {
    bool done = false;           // the read-back ran (not skipped, not stopped before it)
    int checked = 0;             // parameters written (M)
    int verified = 0;            // of them, verified (N)
    // Every one not verified, in upload order, then those written in part
    // (listed whether the read-back ran or not).
    std::vector<ReadBack> problems;
    bool allVerified() const { return done && verified == checked; }
};

// "verified", "differs", "not readable (no read function)", "not readable (no
// answer)", "written in part".
const char* ReadBackOutcomeText(ReadBackOutcome outcome);

class UploadJob final : public ThreadedJob {
public:
    // Starts the upload of `doc` on a new thread as the job of the document's
    // session. Empty, with `refusal` set, while another job of the session runs.
    // The document must outlive the job.
    static std::shared_ptr<UploadJob> Start(nltConfigDoc& doc, UploadOptions options = {}, SessionJob* running = nullptr);

    UploadJob(nltConfigDoc& doc, UploadOptions options);
    ~UploadJob() override;
    UploadJob(const UploadJob&) = delete;
    UploadJob& operator=(const UploadJob&) = delete;

    // Counts so far (final once Finished()).
    UploadResult Result() const { return UploadResult{total_.load(), uploaded_.load(), unchanged_.load()}; }
    // The read-back after the writes, with the parameters written in part;
    // valid once Finished().
    ReadBackSummary Verification() const {
        std::lock_guard lock(resultMutex_);
        return verification_;
    }

private:
    friend class UploadRun;
    LinkError Run() override;

    UploadOptions options_;
    std::atomic<int> total_{0};
    std::atomic<int> uploaded_{0};
    std::atomic<int> unchanged_{0};
    mutable std::mutex resultMutex_;
    ReadBackSummary verification_;
};

}  // namespace nlt
