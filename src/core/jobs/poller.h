// The device poller: one worker thread per document that opens the document's
// port, plans the read requests once and cycles through them while the
// document's session keeps going (a pass starting at most once per poll
// period, model/poll_period.h), storing register contents into the tags and
// keeping the session's counters and link state. A single write queued in the
// session's mailbox (write_handover.h) is sent in place of the next step.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "jobs/jobs.h"
#include "jobs/threaded_job.h"
#include "jobs/write_verify.h"
#include "link/link.h"
#include "session/open_document.h"

namespace nlt {

// Hears of each pass through the read requests that ran to its end (not of one
// a stop cut short), on the poller's thread, before the next pass begins.
class PassObserver {
public:
    virtual ~PassObserver() = default;
    // `tags`: the document's tags as the pass left them; `when`: the pass's end.
    virtual void PassEnded(std::chrono::system_clock::time_point when, const std::vector<opcTagInfo>& tags) = 0;
};

struct PollerOptions {
    LinkOptions link;
    // Shows the "Some error occured" box; none: the box is skipped. Must outlive the job.
    JobPrompt* prompt = nullptr;
    // When not 0, the run ends by itself after this many passes (the CLI's --passes);
    // a document with nothing to poll then ends at once.
    uint64_t maxPasses = 0;
    // The document named in the write journal's lines (its path, or its title).
    std::string journalDocument;
    // Hears of every pass from the first (the CLI's --csv).
    std::shared_ptr<PassObserver> passObserver;
    // A write job (SessionJob::Writing): sends the write queued in the
    // session's mailbox, with its read-back and retries, and ends; nothing is
    // polled. A write queued while it runs goes out with it too.
    bool writeOnly = false;
    // A device that gave no reply through this many passes in a row is put at
    // rest: asked once per restIntervalMs instead of on every pass, so that
    // it does not hold up the other devices of the line, until it answers.
    // 0: never.
    unsigned silentPasses = 3;
    unsigned restIntervalMs = 5000;
};

class PollerJob final : public ThreadedJob {
public:
    // Starts polling `doc` on a new thread as the job of the document's session,
    // which sets its polling state; the thread polls until the session or this
    // job is told to stop. Empty, with `refusal` set, while another job of the
    // session runs. The document must outlive the job (its destructor joins it).
    static std::shared_ptr<PollerJob> Start(nltConfigDoc& doc, PollerOptions options = {}, SessionJob* running = nullptr);

    PollerJob(nltConfigDoc& doc, PollerOptions options);
    ~PollerJob() override;
    PollerJob(const PollerJob&) = delete;
    PollerJob& operator=(const PollerJob&) = delete;

    // Passes through the request list begun so far.
    uint64_t Passes() const { return passes_; }
    // What the job was started with, and the observers added since: what a
    // job that takes up the polling again after a pause starts with.
    PollerOptions ResumeOptions() const;
    std::vector<std::shared_ptr<PassObserver>> PassObservers();
    // An observer for the passes that end from now on: the one under way, if it
    // runs to its end, and every later one. Removed, it hears of no pass that
    // ends after the removal returns.
    void AddPassObserver(std::shared_ptr<PassObserver> observer);
    void RemovePassObserver(const PassObserver* observer);
    // Whether the job holds a working port (false before opening, while a
    // vanished port is being reopened, and after the end).
    bool PortUp() const { return portUp_; }
    // How the last single write that ended (or was refused before sending)
    // went; empty before the first. Final once the job has been joined.
    std::optional<WriteResult> LastWrite() const {
        std::lock_guard lock(lastWriteMutex_);
        return lastWrite_;
    }

private:
    friend class PollerRun;
    LinkError Run() override;
    void SetLastWrite(const WriteResult& result) {
        std::lock_guard lock(lastWriteMutex_);
        lastWrite_ = result;
    }

    PollerOptions options_;
    std::atomic<uint64_t> passes_{0};
    std::atomic<bool> portUp_{false};
    std::mutex observersMutex_;  // also held while observers hear of a pass
    std::vector<std::shared_ptr<PassObserver>> observers_;
    mutable std::mutex lastWriteMutex_;
    std::optional<WriteResult> lastWrite_;
};

}  // namespace nlt
