// The content of a configuration document: what the files hold (the device
// record, its parameters and named settings, the chart series). The readers,
// writers and reports work on this alone; an open document pairs it with the
// live connection to its device (session/open_document.h).
// One mutex per document guards every copy of a record into or out of it.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "model/records.h"

namespace nlt {

class DocumentContent {
public:
    DocumentContent();
    virtual ~DocumentContent() = default;
    DocumentContent(const DocumentContent&) = delete;
    DocumentContent& operator=(const DocumentContent&) = delete;

    // Resets every member to the values of a new document.
    virtual void Reset();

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

    std::vector<opcTagInfo> tags;
    std::vector<opcTagData> chartSeries;
    std::vector<opcParameter> parameters;
    opcDeviceInfo device;
    int32_t headerValue = 0;

protected:
    // Resets the records; the caller holds Mutex().
    void ClearRecords();

private:
    mutable std::mutex mutex_;
};

}  // namespace nlt
