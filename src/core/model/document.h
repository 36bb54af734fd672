// The configuration document: the device record, its parameters and settings.
// One mutex per document guards every copy of a record into or out of it;
// pollingActive is atomic so a worker can test it on every step without the lock.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "model/records.h"

namespace nlt {

// A poller or upload job running on its own thread for one document.
class WorkerJob {
public:
    virtual ~WorkerJob() = default;
    // Blocks until the job's thread has ended. Safe to call more than once.
    virtual void Join() = 0;
};

class nltConfigDoc {
public:
    nltConfigDoc();
    ~nltConfigDoc();  // stops and joins every job started on this document
    nltConfigDoc(const nltConfigDoc&) = delete;
    nltConfigDoc& operator=(const nltConfigDoc&) = delete;

    // Resets every member to the values of a new document.
    void Reset();

    // Copies out the first tag whose id matches, with index set to its position.
    bool FindTagById(int32_t id, opcTagInfo& out) const;
    // Replaces the first tag whose id matches; false (tags unchanged) when none does.
    bool StoreTagById(const opcTagInfo& tag);

    // Locked whole-record copies of the shared members.
    opcDeviceInfo GetDevice() const;
    void SetDevice(const opcDeviceInfo& device);
    std::vector<opcTagInfo> GetTags() const;
    opcTagInfo GetPendingWrite() const;

    // The lock that guards tags, device, parameters, chartSeries and pendingWrite.
    // Callers that touch those members directly hold it for the duration of the copy.
    std::mutex& Mutex() const { return mutex_; }

    // Worker bookkeeping. workerThread is the recorded poller (the polling toggle
    // clears it without waiting); every job ever adopted is joined on StopWorkers().
    void AdoptWorker(std::shared_ptr<WorkerJob> job, bool recordAsWorkerThread);
    std::shared_ptr<WorkerJob> WorkerThread() const;
    void ClearWorkerThread();
    // Only clears the record if it still names this job (a finishing poller must not
    // clear a newer run's record).
    void ClearWorkerThreadIf(const WorkerJob* job);
    // Clears pollingActive and waits for every job of this document to end.
    void StopWorkers();

    std::atomic<int32_t> pollingActive{0};
    std::vector<opcTagInfo> tags;
    std::vector<opcTagData> chartSeries;
    std::vector<opcParameter> parameters;
    opcDeviceInfo device;
    int32_t pendingWriteIndex = 0;
    opcTagInfo pendingWrite;
    int32_t headerValue = 0;

private:
    mutable std::mutex mutex_;
    mutable std::mutex jobsMutex_;
    std::shared_ptr<WorkerJob> workerThread_;
    std::vector<std::shared_ptr<WorkerJob>> jobs_;
};

}  // namespace nlt
