#include "model/document.h"

namespace nlt {

nltConfigDoc::nltConfigDoc() { Reset(); }

nltConfigDoc::~nltConfigDoc() { session_.StopAndWait(); }

void nltConfigDoc::Reset() {
    std::lock_guard lock(mutex_);
    tags.clear();
    chartSeries.clear();
    parameters.clear();
    device = opcDeviceInfo();
    // A document's own device record differs from the record's defaults.
    device.name = "COM";
    device.responseTimeout = 100;
    device.stopBits = 0;
    device.parity = 0;
    headerValue = 0;
    session_.ResetLive();
}

bool nltConfigDoc::FindTagById(int32_t id, opcTagInfo& out) const {
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < tags.size(); ++i) {
        if (tags[i].id == id) {
            out = tags[i];
            out.index = static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

bool nltConfigDoc::StoreTagById(const opcTagInfo& tag) {
    std::lock_guard lock(mutex_);
    for (auto& t : tags) {
        if (t.id == tag.id) {
            t = tag;
            return true;
        }
    }
    return false;
}

opcDeviceInfo nltConfigDoc::GetDevice() const {
    std::lock_guard lock(mutex_);
    return device;
}

void nltConfigDoc::SetDevice(const opcDeviceInfo& d) {
    std::lock_guard lock(mutex_);
    device = d;
}

std::vector<opcTagInfo> nltConfigDoc::GetTags() const {
    std::lock_guard lock(mutex_);
    return tags;
}

}  // namespace nlt
