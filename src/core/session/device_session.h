// The live connection of one document: at most one device job (the poller or
// the parameter upload) at a time, the polling state the polling button shows,
// and a generation number that changes whenever a job has changed what the
// views show, so a refresh that finds it unchanged can skip its work.
//
// Only the session writes the polling state: Start sets it, the job's end and
// the stop requests clear it. Jobs test KeepGoing() before every step.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace nlt {

// A job running on its own thread for one document.
class WorkerJob {
public:
    virtual ~WorkerJob() = default;
    // Tells the job to stop at its next check, without waiting.
    virtual void RequestStop() = 0;
    // Tells the job to stop and blocks until its thread has ended. Safe to call
    // more than once; does not wait when called on the job's own thread.
    virtual void Join() = 0;
};

enum class SessionJob { None, Polling, Upload };

// Refusal texts of Start.
inline constexpr const char* kSessionPollingRunsText = "polling is running on this document; stop it first";
inline constexpr const char* kSessionUploadRunsText = "a parameter upload is running on this document";

struct SessionSnapshot {
    uint64_t generation = 0;
    bool pollingActive = false;
    SessionJob job = SessionJob::None;  // the job that has not ended yet, if any
};

class DeviceSession {
public:
    DeviceSession() = default;
    ~DeviceSession() { StopAndWait(); }
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    // Makes the job with `launch` and records it, with the polling state set.
    // A job that was told to stop and is still ending is waited for first (it
    // ends within one exchange); a job still running refuses the start: the
    // result is empty and `refusal` (when given) says why. `launch` must start
    // the job's thread and may throw; the session is then left as it was.
    std::shared_ptr<WorkerJob> Start(SessionJob kind, const std::function<std::shared_ptr<WorkerJob>()>& launch,
                                     std::string* refusal = nullptr);

    // Tells the running job to stop without waiting (the polling button, an
    // interrupted command). The polling state clears at once.
    void RequestStop();
    // Tells the running job to stop and waits until its thread has ended.
    void StopAndWait();

    // Called on the job's thread when it is done with the document (before it
    // releases its port): clears the polling state if `job` is the current one.
    void Ended(const WorkerJob* job);

    // The polling state: 1 while a job runs and has not been told to stop.
    int32_t pollingActive() const { return pollingActive_.load(); }
    // For the jobs: go on with the next step.
    bool KeepGoing() const { return pollingActive_.load() == 1; }
    // The job that has not ended yet (None when none runs).
    SessionJob Job() const;
    std::shared_ptr<WorkerJob> workerThread() const;

    // A job changed tags or counters: the views have something new to show.
    void Touch() { generation_.fetch_add(1, std::memory_order_release); }
    uint64_t Generation() const { return generation_.load(std::memory_order_acquire); }
    SessionSnapshot Snapshot() const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<WorkerJob> job_;  // the current job, until it has ended
    SessionJob kind_ = SessionJob::None;
    std::shared_ptr<WorkerJob> ending_;  // told to stop, maybe still closing its port
    std::atomic<int32_t> pollingActive_{0};
    std::atomic<uint64_t> generation_{0};
};

}  // namespace nlt
