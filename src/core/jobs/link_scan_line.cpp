/*
 * Adapts a device link to the scan. Each Open rebuilds the link from the copied device record,
 * using the setting's baud, parity, stop bits and the time-out. Exchange goes through whichever
 * link opened last.
 */
#include "jobs/link_scan_line.h"

#include "link/reply_timing.h"

namespace nlt {

LinkScanLine::LinkScanLine(const opcDeviceInfo& device, LinkOptions options)
    : device_(device), options_(std::move(options)) {
    // Every link made later inherits the early end of reply.
    options_.earlyEnd = true;
}

LinkError LinkScanLine::Open(const ScanSetting& setting, unsigned timeoutMs) {
    // The previous link is closed before the next one is made at the new setting.
    Close();
    device_.baudRate = setting.baud;
    device_.parity = setting.parity;
    device_.stopBits = setting.stopBits;
    device_.responseTimeout = static_cast<uint16_t>(timeoutMs);
    link_ = MakeLink(device_, options_);
    // The name is taken before Open, so Name() reports this line even when the open fails.
    name_ = link_->Name();
    const LinkError e = link_->Open();
    // A failed link is dropped, so Exchange returns 0 bytes until a later Open succeeds.
    if (e != LinkError::None) link_.reset();
    return e;
}

size_t LinkScanLine::Exchange(const RequestFrame& request, ReplyBuffer& reply) {
    return link_ ? link_->Exchange(request.data(), request.size(), true, reply) : 0;
}

std::chrono::milliseconds LinkScanLine::SilentProbeCost(unsigned timeoutMs) const {
    const bool network = device_.connectionType == kConnectionNetwork;
    const uint32_t baud = network ? 0 : device_.baudRate;
    const unsigned effective =
        EffectiveReplyTimeoutMs(timeoutMs, network ? LinkMedium::Network : LinkMedium::Serial, baud);
    // Modbus TCP framing adds no drain; serial lines and RTU over TCP add the quiet drain after
    // the effective time-out.
    const bool rtu = !network || device_.networkFraming == NetworkFraming::RtuOverTcp;
    return std::chrono::milliseconds(effective) + (rtu ? DrainQuiet(effective, baud) : std::chrono::milliseconds(0));
}

void LinkScanLine::Close() {
    if (link_) link_->Close();
    link_.reset();
}

}  // namespace nlt
