// The configuration document: what the files hold (the device record, its
// parameters and named settings, the chart series), with the live connection
// to its device beside it (session/device_session.h): the running job, the
// queued write, the counters and the link state.
// One mutex per document guards every copy of a record into or out of it.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "model/records.h"
#include "session/device_session.h"

namespace nlt {

class nltConfigDoc {
public:
    nltConfigDoc();
    ~nltConfigDoc();  // stops and joins the session's job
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

    // The lock that guards tags, device, parameters and chartSeries.
    // Callers that touch those members directly hold it for the duration of the copy.
    std::mutex& Mutex() const { return mutex_; }

    // The live connection: its job, polling state, write mailbox, counters,
    // link state and generation.
    DeviceSession& Session() const { return session_; }

    std::vector<opcTagInfo> tags;
    std::vector<opcTagData> chartSeries;
    std::vector<opcParameter> parameters;
    opcDeviceInfo device;
    int32_t headerValue = 0;

private:
    mutable std::mutex mutex_;
    // Last, so that it is destroyed (and its job joined) before the records.
    mutable DeviceSession session_;
};

}  // namespace nlt
