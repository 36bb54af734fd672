// The live connection of one document: at most one device job (the poller or
// the parameter upload) at a time, the polling state the polling button shows,
// the write mailbox the grid hands a single write through, the poller's
// exchange counters with the link state, and a generation number that changes
// whenever any of these or the document's tags have changed, so a refresh that
// finds it unchanged can skip its work.
//
// Only the session writes the polling state: Start sets it, the job's end and
// the stop requests clear it. Jobs test KeepGoing() before every step.
//
// A queued write is sent by the job that runs now or not at all: when the job
// is told to stop or ends by itself, a write still in the mailbox is dropped
// (and the open document puts its parameter back and says so), as it is when
// the document is read from the device or its line changes.
//
// Lock order: the document's mutex before the session's, never the other way.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/link_error_kind.h"
#include "model/records.h"

namespace nlt {

class FrameTap;

// What the poller keeps of the exchange, in this order: six counters and two
// states (the link's and the last write step's), kept in one array because the
// views and the JSON output take them at one moment.
enum ExchangeItem : int {
    CounterFramesSent = 0,           // requests that went on the line
    CounterGoodReplies = 1,          // replies accepted
    CounterCrcErrors = 2,            // replies with a wrong CRC (or too long to read)
    CounterFailures = 3,             // requests without a reply, replies not matching their request
    CounterConsecutiveFailures = 4,  // failures since the last accepted reply
    StateLinkUp = 5,            // the link state: 1 up, 0 down after failureLimit failures in a row
    CounterExceptions = 6,           // exception replies
    StateLastWrite = 7,          // the last write step, a WriteStatus
    kExchangeItems = 8,
};
using ExchangeState = std::array<uint32_t, kExchangeItems>;

// How the last write step ended (StateLastWrite).
enum WriteStatus : uint32_t {
    WriteStatusDone = 0,
    WriteStatusRepeat = 1,              // to be sent again
    WriteStatusAbandoned = 2,           // refused, or no valid answer after the retries
    WriteStatusAbandonedCode4 = 4,      // refused with exception 4 (slave device failure)
    WriteStatusAbandonedBusy = 6,       // the device stayed busy (exception 5 or 6) through the retries
};

// Poller modes: polling, or a single write is queued in the mailbox.
inline constexpr uint8_t kPollerPolling = 1;
inline constexpr uint8_t kPollerSingleWrite = 2;

// The single write the grid (or the CLI's write command) hands to the poller,
// which sends it in place of its next step.
struct WriteMailbox {
    uint8_t pollerMode = kPollerPolling;  // kPollerSingleWrite while the write is due
    opcTagInfo pendingWrite;              // the tag with the entered value, its register value in rawValue
    uint32_t singleWriteValue = 0;        // the register value to send (both registers of a 32-bit tag)
    std::optional<uint32_t> before;       // the tag's last good reading when the write was handed over
    // A parameter with a value format carries the registers to send in
    // pendingWrite.registers (singleWriteValue is 0), and its last good
    // reading here (empty when none).
    std::vector<uint16_t> beforeRegisters;

    bool operator==(const WriteMailbox&) const = default;
};

// What a running job keeps up to date for the views.
// A device that has not answered for several passes: the poller asks it only
// now and then until it answers again.
struct RestingDevice {
    uint8_t address = 0;
    std::chrono::steady_clock::time_point since;  // when it was put at rest
};

struct SessionLive {
    ExchangeState counters{};
    // The same counters for each device address the poller's exchanges went
    // to (a document's parameters may use several): the five counters and the
    // failures in a row, that device's own; StateLinkUp is 1 once the device
    // has answered and StateLastWrite is not kept. Counted by the session
    // (DeviceSession::SetExchangeDevice), never by a job's change.
    std::map<uint8_t, ExchangeState> devices;
    std::vector<RestingDevice> resting;
    WriteMailbox mailbox;
    LinkError openError = LinkError::None;  // why the last poller could not open its line
    bool portLost = false;                  // the poller's line went away while it ran
};

using ReadClock = std::chrono::system_clock;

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

// The job of a session; a refused Start names the one that runs, and the
// views and the command line word the refusal. Writing: a short job that sends
// the queued write (with its read-back) and ends, for an edit made while
// nothing polls.
enum class SessionJob { None, Polling, Upload, Reading, Writing };

// Why a queued write was dropped before it was sent.
enum class WriteDropCause {
    PollingStopped,  // the poller was told to stop
    JobEnded,        // another job was stopped, or a job ended by itself
    ReadFromDevice,  // the document is being read from the device
    LineChanged,     // the document's line or device number changed
};

// A write taken out of the mailbox unsent: the write, and the register contents
// its parameter showed before the edit.
struct DroppedWrite {
    WriteMailbox write;
    int32_t shownBefore = 0;
    std::vector<uint16_t> shownBeforeRegisters;  // a value format's
    WriteDropCause cause = WriteDropCause::JobEnded;
};

// What the views and the status read, taken at one moment. Everything in it
// is at least as new as `generation`.
struct SessionSnapshot {
    uint64_t generation = 0;
    bool pollingActive = false;
    SessionJob job = SessionJob::None;  // the job that has not ended yet, if any
    ExchangeState counters{};
    std::map<uint8_t, ExchangeState> devices;  // SessionLive::devices
    uint8_t pollerMode = kPollerPolling;
    LinkError openError = LinkError::None;
    bool portLost = false;
    std::vector<RestingDevice> resting;

    uint32_t Counter(ExchangeItem c) const { return counters[static_cast<size_t>(c)]; }
    bool LinkUp() const { return Counter(StateLinkUp) == 1; }
    bool WriteQueued() const { return pollerMode == kPollerSingleWrite; }
};

class DeviceSession {
public:
    DeviceSession() = default;
    ~DeviceSession() {
        SetWriteDropHandler(nullptr);
        StopAndWait();
    }
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    // Makes the job with `launch` and records it, with the polling state set.
    // A job that was told to stop and is still ending is waited for first (it
    // ends within one exchange); a job still running refuses the start: the
    // result is empty and `running` (when given) names the job that runs.
    // `launch` must start the job's thread and may throw; the session is then
    // left as it was.
    std::shared_ptr<WorkerJob> Start(SessionJob kind, const std::function<std::shared_ptr<WorkerJob>()>& launch,
                                     SessionJob* running = nullptr);

    // Tells the running job to stop without waiting (the polling button, an
    // interrupted command). The polling state clears at once, and a write still
    // queued is dropped.
    void RequestStop();
    // Tells the running job to stop, drops a write still queued and waits
    // until the job's thread has ended.
    void StopAndWait();

    // Called on the job's thread when it is done with the document (before it
    // releases its port): clears the polling state if `job` is the current one,
    // and then drops a write still queued.
    void Ended(const WorkerJob* job);

    // The polling state: true while a job runs and has not been told to stop.
    bool JobRunning() const { return running_.load(); }
    // For the jobs: go on with the next step.
    bool KeepGoing() const { return running_.load(); }
    // The job that has not ended yet (None when none runs).
    SessionJob Job() const;
    std::shared_ptr<WorkerJob> workerThread() const;

    // Queues a single write for the poller (the write hand-over's last step):
    // the tag with the entered value and its register value, then the mode.
    // A write queued before and not yet sent is replaced. shownBefore: the
    // tag's register contents before the edit, put back if the write is dropped
    // (a replaced write of the same tag keeps the first edit's).
    void QueueWrite(const opcTagInfo& tag, uint32_t registerValue, std::optional<uint32_t> before = std::nullopt,
                    std::optional<int32_t> shownBefore = std::nullopt);
    // Takes a write still queued out of the mailbox and hands it to the drop
    // handler; false when none was queued. Must not be called under the
    // document's lock.
    // The same for a parameter with a value format: `tag` carries the
    // registers to send; before and shownBefore as registers.
    void QueueFormatWrite(const opcTagInfo& tag, std::vector<uint16_t> before, std::vector<uint16_t> shownBefore);
    bool DropQueuedWrite(WriteDropCause cause);
    // Who hears of a dropped write (the open document, which puts its
    // parameter back and logs it). Called on the thread that dropped it, under
    // no lock of the session's.
    void SetWriteDropHandler(std::function<void(const DroppedWrite&)> handler);
    // For the poller: these tags were read good just now.
    void NoteGoodReads(const std::vector<int32_t>& ids);
    // When each tag (by id) was last read good since the document was read.
    std::unordered_map<int32_t, ReadClock::time_point> GoodReads() const;

    // A copy of the write mailbox.
    WriteMailbox Mailbox() const;
    // For the poller's step: true, with the mailbox copied, when a write is due.
    bool DueWrite(WriteMailbox& out) const;

    // For the jobs: changes the live state under the session's lock and then
    // tells the views. `change` must neither log nor take the document's lock
    // (a caller may hold the document's lock around the call). What it adds
    // to the counters is counted for the exchange's device as well.
    template <class Change>
    void Update(Change&& change) {
        {
            std::lock_guard lock(liveMutex_);
            const ExchangeState before = live_.counters;
            change(live_);
            CountForDevice(before);
            SyncWriteDue();
        }
        Touch();
    }
    // For the poller: the device address of the exchange it begins; the
    // counters move for that device until the next one begins.
    void SetExchangeDevice(uint8_t device);
    // Every device's counters start again (the document's line or device
    // numbers changed: they described other devices).
    void ForgetDeviceCounters();

    // Raised while a write is queued: what a job's waiting for its line
    // looks at, without any lock.
    std::shared_ptr<const std::atomic<bool>> WriteDueFlag() const { return writeDue_; }

    // Something the views show has changed (tags, counters, the mailbox, the
    // job): the next refresh has work to do. Called after the change.
    void Touch() { generation_.fetch_add(1, std::memory_order_release); }
    uint64_t Generation() const { return generation_.load(std::memory_order_acquire); }
    SessionSnapshot Snapshot() const;

    // The tap every job of this session starts with (none: their traffic is
    // not recorded). Set before a job starts; a running job keeps its own.
    void SetTap(std::shared_ptr<FrameTap> tap);
    std::shared_ptr<FrameTap> Tap() const;
    // The document's name (UTF-8) its jobs give the line they share, so that
    // another document refused the line learns whose it is.
    void SetName(std::string name);
    std::string Name() const;

private:
    friend class nltConfigDoc;
    // A document read anew starts with zero counters and no queued write.
    void ResetLive();
    // What an update added to live_.counters since `before`, for the
    // exchange's device. Caller holds liveMutex_.
    void CountForDevice(const ExchangeState& before);

    // Under liveMutex_, after every change of the mailbox.
    void SyncWriteDue() { writeDue_->store(live_.mailbox.pollerMode == kPollerSingleWrite); }

    mutable std::mutex mutex_;
    const std::shared_ptr<std::atomic<bool>> writeDue_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<WorkerJob> job_;  // the current job, until it has ended
    SessionJob kind_ = SessionJob::None;
    std::shared_ptr<WorkerJob> ending_;  // told to stop, maybe still closing its port
    std::atomic<bool> running_{false};
    std::atomic<uint64_t> generation_{0};
    mutable std::mutex liveMutex_;  // guards live_; taken after the document's mutex, never before
    SessionLive live_;
    std::optional<uint8_t> exchangeDevice_;  // guarded by liveMutex_
    std::unordered_map<int32_t, ReadClock::time_point> goodReads_;  // guarded by liveMutex_
    std::shared_ptr<FrameTap> tap_;  // guarded by mutex_
    std::string name_;               // guarded by mutex_
    int32_t shownBefore_ = 0;        // guarded by liveMutex_: see QueueWrite
    std::vector<uint16_t> shownBeforeRegisters_;  // the same, of a value format
    std::function<void(const DroppedWrite&)> dropHandler_;  // guarded by mutex_
};

}  // namespace nlt
