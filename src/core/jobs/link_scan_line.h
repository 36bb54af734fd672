// The scan's line over a device link (link/link.h): the link the device
// record's connection gives (a serial port, or a network address once the
// record is on the network), made again at every setting with that setting
// and time-out, and always with the early end of reply, so a reply ends as
// soon as it is complete and only a silent address waits out the time-out.
#pragma once

#include <memory>
#include <string>

#include "jobs/bus_scan.h"
#include "link/link.h"

namespace nlt {

class LinkScanLine final : public ScanLine {
public:
    // `device` says where the link goes (port number, or connection type and
    // address); `options` may name a device path or a factory.
    LinkScanLine(const opcDeviceInfo& device, LinkOptions options);

    LinkError Open(const ScanSetting& setting, unsigned timeoutMs) override;
    // The last link made, also after it could not be opened.
    std::string Name() const override { return name_; }
    size_t Exchange(const RequestFrame& request, ReplyBuffer& reply) override;
    void Close() override;
    bool IgnoresSettings() const override { return device_.connectionType == kConnectionNetwork; }
    // The reply time-out raised to the medium's floor, and the drain that
    // follows a silent probe over RTU framing.
    std::chrono::milliseconds SilentProbeCost(unsigned timeoutMs) const override;

private:
    opcDeviceInfo device_;
    LinkOptions options_;
    std::unique_ptr<Link> link_;
    std::string name_;
};

}  // namespace nlt
