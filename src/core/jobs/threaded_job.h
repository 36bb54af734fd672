// The one threaded-job base. JobThread: one worker thread, told to stop by a
// flag and a stop signal handed to its link or port, ended with a LinkError,
// joined once. ThreadedJob: a JobThread for one document, started as the job
// of the document's session (the poller, the upload, the reading). The bus
// scan and the line monitor are JobThreads of their own, with no session.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "link/link_error.h"
#include "link/stop_signal.h"
#include "session/open_document.h"

namespace nlt {

class JobThread : public WorkerJob {
public:
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;

    // Tells this job to stop and waits until its thread has ended.
    void Join() final;
    // Tells this job to stop at its next check, without waiting.
    void RequestStop() final {
        stop_ = true;
        stopSignal_->Raise();
    }

    bool Finished() const { return finished_; }
    // How the job ended: None after a run (however it went, which the job's own
    // results tell), else why its link could not be opened or why its line
    // was lost. Valid once Finished().
    LinkError Error() const { return error_; }

protected:
    JobThread() = default;
    // A derived job joins in its own destructor, before its members go.
    ~JobThread() override = default;

    // Starts the thread that runs Run(); once.
    void Launch();

    // The job's work, on its own thread; the result becomes Error().
    virtual LinkError Run() = 0;

    std::atomic<bool> stop_{false};
    // Handed to the link, so a stop also ends the exchange under way.
    std::shared_ptr<StopSignal> stopSignal_ = std::make_shared<StopSignal>();

private:
    std::thread thread_;
    std::mutex joinMutex_;
    std::atomic<bool> finished_{false};
    std::atomic<LinkError> error_{LinkError::None};
};

class ThreadedJob : public JobThread {
protected:
    explicit ThreadedJob(nltConfigDoc& doc) : doc_(doc) {}
    ~ThreadedJob() override = default;

    // Makes a Job of `options` and launches it as the job of the document's
    // session; empty, with `running` set to it, while another job of the session runs.
    template <class Job, class Options>
    static std::shared_ptr<Job> StartInSession(nltConfigDoc& doc, SessionJob kind, Options options,
                                               SessionJob* running) {
        std::shared_ptr<Job> job;
        if (!options.link.tap) options.link.tap = doc.Session().Tap();
        if (options.link.owner.empty()) options.link.owner = doc.Session().Name();
        doc.Session().Start(
            kind,
            [&]() -> std::shared_ptr<WorkerJob> {
                job = std::make_shared<Job>(doc, std::move(options));
                static_cast<ThreadedJob&>(*job).Launch();
                return job;
            },
            running);
        return job;
    }

    nltConfigDoc& doc_;
};

}  // namespace nlt
