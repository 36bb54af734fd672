/*
 * Runs one document's device job and its live state behind two locks: mutex_ holds the job, its
 * kind, the job being ended, the drop handler, the tap and the name, while liveMutex_ holds the
 * counters, the write mailbox, the per-device counters and the good-read times. Start joins any
 * earlier job outside the lock before launching the next one. RequestStop, StopAndWait and Ended
 * clear running_ and either move the job aside or join it. A queued write leaves the mailbox
 * through DropQueuedWrite, which calls the drop handler only after both locks are released.
 * Changes end with Touch, so a refresh comparing generations sees them.
 */
#include "session/device_session.h"

#include <utility>

namespace nlt {

std::shared_ptr<WorkerJob> DeviceSession::Start(SessionJob kind,
                                                const std::function<std::shared_ptr<WorkerJob>()>& launch,
                                                SessionJob* running) {
    std::unique_lock lock(mutex_);
    // Refuses only while a job is recorded and still marked running; a job told to stop or ended
    // by itself sits in ending_ and is joined below.
    if (job_ && running_.load()) {
        if (running) *running = kind_;
        return nullptr;
    }
    // A job told to stop ends within one exchange; it must have let go of the
    // port before the next one opens it.
    std::shared_ptr<WorkerJob> previous = std::move(job_);
    std::shared_ptr<WorkerJob> ending = std::move(ending_);
    // Joined without the lock: the job's thread calls Ended, which takes mutex_, so joining under
    // it could wait forever.
    lock.unlock();
    if (previous) previous->Join();
    if (ending) ending->Join();
    lock.lock();

    // Set before launching so the new thread's first KeepGoing already sees true; cleared again
    // when launch throws.
    running_ = true;
    std::shared_ptr<WorkerJob> job;
    try {
        job = launch();
    } catch (...) {
        running_ = false;
        throw;
    }
    job_ = job;
    kind_ = kind;
    Touch();
    return job;
}

void DeviceSession::RequestStop() {
    SessionJob stopped = SessionJob::None;
    {
        std::lock_guard lock(mutex_);
        // Cleared under the lock so every job's next KeepGoing turns false; the job moves to
        // ending_ for the next Start or StopAndWait to join.
        running_ = false;
        if (job_) {
            job_->RequestStop();
            ending_ = std::move(job_);
            stopped = kind_;
            kind_ = SessionJob::None;
        }
    }
    Touch();
    // Whatever the job had not sent yet is not sent later by another.
    DropQueuedWrite(stopped == SessionJob::Polling ? WriteDropCause::PollingStopped : WriteDropCause::JobEnded);
}

void DeviceSession::StopAndWait() {
    std::shared_ptr<WorkerJob> job;
    std::shared_ptr<WorkerJob> ending;
    SessionJob stopped = SessionJob::None;
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        job = std::move(job_);
        ending = std::move(ending_);
        stopped = kind_;
        kind_ = SessionJob::None;
    }
    // Dropped before the joins, so the mailbox is already empty while the job winds down.
    DropQueuedWrite(stopped == SessionJob::Polling ? WriteDropCause::PollingStopped : WriteDropCause::JobEnded);
    if (job) job->Join();
    if (ending) ending->Join();
    Touch();
}

void DeviceSession::Ended(const WorkerJob* job) {
    {
        std::lock_guard lock(mutex_);
        // A job that is no longer current (already stopped and moved to ending_, or replaced)
        // changes nothing and drops nothing.
        if (job_.get() != job) return;
        running_ = false;
        // Kept for a later Start or StopAndWait to join; no longer the running job.
        ending_ = std::move(job_);
        kind_ = SessionJob::None;
    }
    Touch();
    DropQueuedWrite(WriteDropCause::JobEnded);
}

SessionJob DeviceSession::Job() const {
    std::lock_guard lock(mutex_);
    return kind_;
}

std::shared_ptr<WorkerJob> DeviceSession::workerThread() const {
    std::lock_guard lock(mutex_);
    return job_;
}

void DeviceSession::QueueWrite(const opcTagInfo& tag, uint32_t registerValue, std::optional<uint32_t> before,
                               std::optional<int32_t> shownBefore) {
    {
        std::lock_guard lock(liveMutex_);
        // A second edit of the same tag before the first is sent keeps the first edit's
        // shownBefore_: shown 5, edited to 7, then to 9, and a drop puts back 5.
        const bool replacesSameTag =
            live_.mailbox.pollerMode == kPollerSingleWrite && live_.mailbox.pendingWrite.id == tag.id;
        if (!replacesSameTag) shownBefore_ = shownBefore.value_or(tag.rawValue);
        live_.mailbox.pendingWrite = tag;
        live_.mailbox.singleWriteValue = registerValue;
        live_.mailbox.before = before;
        live_.mailbox.pollerMode = kPollerSingleWrite;
        SyncWriteDue();
    }
    Touch();
}

void DeviceSession::QueueFormatWrite(const opcTagInfo& tag, std::vector<uint16_t> before,
                                     std::vector<uint16_t> shownBefore) {
    {
        std::lock_guard lock(liveMutex_);
        const bool replacesSameTag =
            live_.mailbox.pollerMode == kPollerSingleWrite && live_.mailbox.pendingWrite.id == tag.id;
        if (!replacesSameTag) {
            shownBefore_ = tag.rawValue;
            shownBeforeRegisters_ = std::move(shownBefore);
        }
        live_.mailbox.pendingWrite = tag;
        // A format write carries its registers in the tag, so the single value is 0 and the old
        // reading travels as registers.
        live_.mailbox.singleWriteValue = 0;
        live_.mailbox.before = std::nullopt;
        live_.mailbox.beforeRegisters = std::move(before);
        live_.mailbox.pollerMode = kPollerSingleWrite;
        SyncWriteDue();
    }
    Touch();
}

WriteMailbox DeviceSession::Mailbox() const {
    std::lock_guard lock(liveMutex_);
    return live_.mailbox;
}

bool DeviceSession::DropQueuedWrite(WriteDropCause cause) {
    DroppedWrite dropped;
    dropped.cause = cause;
    {
        std::lock_guard lock(liveMutex_);
        // Only a queued single write counts; the mailbox then goes back to polling mode and the
        // flag drops.
        if (live_.mailbox.pollerMode != kPollerSingleWrite) return false;
        dropped.write = live_.mailbox;
        dropped.shownBefore = shownBefore_;
        dropped.shownBeforeRegisters = shownBeforeRegisters_;
        // Emptied whole, as after a write that ended.
        live_.mailbox = WriteMailbox();
        SyncWriteDue();
    }
    Touch();
    std::function<void(const DroppedWrite&)> handler;
    {
        std::lock_guard lock(mutex_);
        // Copied under mutex_ and called with no session lock held, so the handler may take the
        // document's lock without breaking the document-before-session order.
        handler = dropHandler_;
    }
    if (handler) handler(dropped);
    return true;
}

void DeviceSession::SetWriteDropHandler(std::function<void(const DroppedWrite&)> handler) {
    std::lock_guard lock(mutex_);
    dropHandler_ = std::move(handler);
}

bool DeviceSession::DueWrite(WriteMailbox& out) const {
    std::lock_guard lock(liveMutex_);
    if (live_.mailbox.pollerMode != kPollerSingleWrite) return false;
    out = live_.mailbox;
    return true;
}

void DeviceSession::ResetLive() {
    {
        std::lock_guard lock(liveMutex_);
        live_ = SessionLive();
        exchangeDevice_.reset();
        // The fresh mailbox is in polling mode, so the due flag is lowered with it.
        SyncWriteDue();
        goodReads_.clear();
    }
    Touch();
}

void DeviceSession::SetExchangeDevice(uint8_t device) {
    std::lock_guard lock(liveMutex_);
    exchangeDevice_ = device;
}

void DeviceSession::ForgetDeviceCounters() {
    {
        std::lock_guard lock(liveMutex_);
        live_.devices.clear();
    }
    Touch();
}

void DeviceSession::CountForDevice(const ExchangeState& before) {
    const ExchangeState& after = live_.counters;
    // No device entry is made before an exchange device is set or when the update left the
    // counters as they were.
    if (!exchangeDevice_ || after == before) return;
    // Example: sent 10→11 and good 8→9 add one to each for this device, zero its failures in a row
    // and mark it up; a failure that takes the line's run from 3 to 4 adds one to the device's
    // run.
    ExchangeState& device = live_.devices[*exchangeDevice_];
    for (const ExchangeItem counter :
         {CounterFramesSent, CounterGoodReplies, CounterCrcErrors, CounterFailures, CounterExceptions})
        device[counter] += after[counter] - before[counter];
    // The line's run of failures ends at any device's answer; a device's own
    // only at its own.
    if (after[CounterGoodReplies] != before[CounterGoodReplies]) {
        device[CounterConsecutiveFailures] = 0;
        device[StateLinkUp] = 1;
    } else if (after[CounterConsecutiveFailures] > before[CounterConsecutiveFailures]) {
        device[CounterConsecutiveFailures] += after[CounterConsecutiveFailures] - before[CounterConsecutiveFailures];
    }
}

SessionSnapshot DeviceSession::Snapshot() const {
    SessionSnapshot s;
    // Read first: whatever follows is at least this new.
    s.generation = Generation();
    {
        std::lock_guard lock(mutex_);
        s.pollingActive = running_.load();
        s.job = kind_;
    }
    // mutex_ is already released here, so the two locks are never held together in this method.
    std::lock_guard lock(liveMutex_);
    s.counters = live_.counters;
    s.devices = live_.devices;
    s.pollerMode = live_.mailbox.pollerMode;
    s.openError = live_.openError;
    s.portLost = live_.portLost;
    s.resting = live_.resting;
    return s;
}

void DeviceSession::NoteGoodReads(const std::vector<int32_t>& ids) {
    if (ids.empty()) return;
    // One time stamp for the whole batch; an empty list returns before it, without a Touch.
    const ReadClock::time_point now = ReadClock::now();
    {
        std::lock_guard lock(liveMutex_);
        for (int32_t id : ids) goodReads_[id] = now;
    }
    Touch();
}

std::unordered_map<int32_t, ReadClock::time_point> DeviceSession::GoodReads() const {
    std::lock_guard lock(liveMutex_);
    return goodReads_;
}

void DeviceSession::SetTap(std::shared_ptr<FrameTap> tap) {
    std::lock_guard lock(mutex_);
    tap_ = std::move(tap);
}

void DeviceSession::SetName(std::string name) {
    std::lock_guard lock(mutex_);
    name_ = std::move(name);
}

std::string DeviceSession::Name() const {
    std::lock_guard lock(mutex_);
    return name_;
}

std::shared_ptr<FrameTap> DeviceSession::Tap() const {
    // A copy of the shared pointer, so the caller keeps the tap alive after a later SetTap.
    std::lock_guard lock(mutex_);
    return tap_;
}

}  // namespace nlt
