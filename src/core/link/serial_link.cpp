/*
 * Adapts one SerialPort to the Link interface with a device record's baud rate, parity, stop bits
 * and reply time-out. Open picks the given path or the COM number, then raises a too-short
 * time-out to the line's floor with a warning. TakeTurn later swaps in another job's stop signal,
 * early-end flag, log context and time-out. Each Exchange first tries a rate-limited reopen when
 * the port is closed or lost, then hands the frame to the port with the current time-out.
 */
#include "link/serial_link.h"

#include <sys/stat.h>

#include <algorithm>

#include "link/frame_log.h"
#include "link/reply_timing.h"
#include "log/format.h"
#include "log/log.h"
#include "text/encoding.h"

namespace nlt {

SerialLink::SerialLink(const opcDeviceInfo& device, const LinkOptions& options)
    : path_(options.portPath),
      comPort_(device.comPort),
      baudRate_(device.baudRate),
      parity_(device.parity),
      stopBits_(device.stopBits),
      timeoutMs_(device.responseTimeout),
      reopenInterval_(options.reopenIntervalMs),
      stop_(options.stop) {
    // stop_ keeps the shared signal alive while the port holds only its raw pointer.
    port_.SetEarlyEnd(options.earlyEnd);
    port_.SetStop(stop_.get());
    port_.SetLogContext(MakeFrameLogContext(device));
}

LinkError SerialLink::Open() {
    openError_ = path_.empty() ? port_.Open(comPort_, baudRate_, parity_, stopBits_)
                               : port_.OpenPath(path_, baudRate_, parity_, stopBits_);
    if (openError_ != LinkError::None) return openError_;
    const unsigned floorMs = ReplyTimeoutFloorMs(LinkMedium::Serial, baudRate_);
    if (timeoutMs_ < floorMs) {
        LogMessage(LogWarning, Format("WARNING: %s reply time-out %u ms is shorter than the line allows at %u baud, "
                                      "%u ms used",
                                      port_.LogContext().deviceName.c_str(), timeoutMs_,
                                      static_cast<unsigned>(baudRate_), floorMs));
        // A time-out of 0 becomes at least 5 ms here; only Open warns, while TakeTurn raises it
        // silently.
        timeoutMs_ = floorMs;
    }
    return LinkError::None;
}

void SerialLink::LogOpenFailed(const opcDeviceInfo& device) const { LogPortOpenFailed(device, path_); }

void SerialLink::LogOpened(const opcDeviceInfo& device) const { LogPortOpened(device, path_); }

LinkError SerialLink::Error() const {
    // A lost open port outranks the recorded error; a closed port reports the error of the last
    // open or reopen.
    if (port_.IsOpen() && port_.Lost()) return LinkError::Lost;
    return openError_;
}

void SerialLink::TryReopen() {
    const auto now = std::chrono::steady_clock::now();
    if (now < nextReopen_) return;
    // The next attempt is scheduled before trying, so a failed or skipped reopen also waits a full
    // interval; the zero-initialised nextReopen_ lets the first try run at once.
    nextReopen_ = now + reopenInterval_;
    // An unplugged adapter takes its device node with it; trying to open a
    // missing path would only repeat "Can't open" every second.
    const std::string& path = port_.DevicePath();
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return;
    openError_ = port_.Reopen();
    if (openError_ == LinkError::None) LogMessage(LogInfo, "INFO: " + port_.LogContext().deviceName + " serial port " + path + " reopened");
}

void SerialLink::TakeTurn(const LineTurn& turn) {
    stop_ = turn.stop;
    port_.SetStop(stop_.get());
    port_.SetEarlyEnd(turn.earlyEnd);
    port_.SetLogContext(turn.context);
    timeoutMs_ = std::max(turn.replyTimeoutMs, ReplyTimeoutFloorMs(LinkMedium::Serial, baudRate_));
}

size_t SerialLink::Exchange(const uint8_t* frame, size_t length, bool send, ReplyBuffer& reply) {
    if (!Up()) TryReopen();
    // The port is asked even when the reopen failed: on a closed or lost port it waits out the
    // reply window and returns 0, so the job loop does not spin.
    return port_.ExchangeWithin(frame, length, send, timeoutMs_, reply);
}

}  // namespace nlt
