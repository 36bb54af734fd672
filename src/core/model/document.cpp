/*
 * Locked access to a document's records: construction and Reset clear them under the mutex, and
 * the lookups scan tags in order, copying whole records in or out.
 */
#include "model/document.h"

namespace nlt {

// Inside the constructor the virtual call runs DocumentContent::Reset, never a derived override.
DocumentContent::DocumentContent() { Reset(); }

void DocumentContent::Reset() {
    std::lock_guard lock(mutex_);
    ClearRecords();
}

void DocumentContent::ClearRecords() {
    tags.clear();
    chartSeries.clear();
    parameters.clear();
    // Every field not set below takes opcDeviceInfo's defaults.
    device = opcDeviceInfo();
    // A document's own device record differs from the record's defaults.
    device.name = "COM";
    device.responseTimeout = 100;
    device.stopBits = 0;
    device.parity = 0;
    headerValue = 0;
}

bool DocumentContent::FindTagById(int32_t id, opcTagInfo& out) const {
    std::lock_guard lock(mutex_);
    // With duplicate ids the first wins, and index is its position at the time of the copy.
    for (size_t i = 0; i < tags.size(); ++i) {
        if (tags[i].id == id) {
            out = tags[i];
            out.index = static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

bool DocumentContent::StoreTagById(const opcTagInfo& tag) {
    std::lock_guard lock(mutex_);
    for (auto& t : tags) {
        if (t.id == tag.id) {
            // The whole record is overwritten, including whatever index the caller's copy carries.
            t = tag;
            return true;
        }
    }
    return false;
}

opcDeviceInfo DocumentContent::GetDevice() const {
    std::lock_guard lock(mutex_);
    return device;
}

void DocumentContent::SetDevice(const opcDeviceInfo& d) {
    std::lock_guard lock(mutex_);
    device = d;
}

std::vector<opcTagInfo> DocumentContent::GetTags() const {
    std::lock_guard lock(mutex_);
    return tags;
}

}  // namespace nlt
