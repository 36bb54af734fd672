// The line a device job talks over. A job never builds its medium itself: it
// asks the factory in its options (LinkOptions::factory) for a Link, so the
// same poller and upload run over a serial port, a network gateway or, in
// tests, a scripted exchange list (scripted_link.h).
//
// Frames cross this interface as Modbus RTU frames in both directions
// (address, PDU, CRC). A medium with another framing (Modbus TCP's MBAP
// header) translates on its own side, so framing checks (CheckReply) stay the
// same for every medium.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "link/frame_log.h"
#include "link/link_error.h"
#include "link/stop_signal.h"
#include "model/records.h"
#include "protocol/frames.h"

namespace nlt {

// Whose exchange a shared medium carries next (shared_line.h): the job's
// stop, its device's reply time-out, whether a reply ends as soon as it is
// complete, and the name its log lines carry.
struct LineTurn {
    std::shared_ptr<StopSignal> stop;
    unsigned replyTimeoutMs = 0;
    bool earlyEnd = true;
    FrameLogContext context;
    // Raised while the job has a write due: a read of its that waits for the
    // line then goes before other jobs' reads, so the write follows at once.
    std::shared_ptr<const std::atomic<bool>> hurry;
};

class Link {
public:
    virtual ~Link() = default;

    // Opens the medium with the settings the factory was given.
    // LinkError::None on success.
    virtual LinkError Open() = 0;
    // Releases the medium; does nothing when it is not open.
    virtual void Close() = 0;

    // One exchange: sends `length` bytes of `frame` when `send` is true (else
    // only waits out the reply window), then collects the reply into `reply`
    // within the device's reply time-out. Returns the true number of bytes
    // received (at most kReplyBufferSize of them stored); 0 = nothing came. A
    // medium that vanished never makes the caller spin: the exchange still
    // waits out its window and returns 0, and may try to reopen the medium.
    // The window is never shorter than the medium's floor (reply_timing.h).
    virtual size_t Exchange(const uint8_t* frame, size_t length, bool send, ReplyBuffer& reply) = 0;

    // A medium that several jobs share takes on the next job's stop, reply
    // time-out and log name before each of its exchanges. The default keeps
    // what the medium was made with.
    virtual void TakeTurn(const LineTurn& turn) { (void)turn; }

    // Open and not vanished.
    virtual bool Up() const = 0;
    // The last failure: the cause of a failed Open, or Lost once the medium vanished.
    virtual LinkError Error() const = 0;
    // What the link talks to, for messages: a device path, "host:port", ...
    virtual std::string Name() const = 0;

    // The job's log lines about opening this link. The default speaks of the
    // device record's serial port: level 0 "FATAL: Cannot open serial port
    // COM%u" and level 4 "INFO: %s open serial port ...". The network: level 0
    // "FATAL: Cannot connect to HOST:PORT (why)" and level 4 "INFO: %s
    // connected to HOST:PORT, <framing>, delays %u".
    virtual void LogOpenFailed(const opcDeviceInfo& device) const;
    virtual void LogOpened(const opcDeviceInfo& device) const;

    // The Modbus TCP transaction id the last exchange sent its request with;
    // none for a medium that sends the RTU frame as it is (a serial line, RTU
    // over TCP). Lets a trace show the bytes that went over the wire.
    virtual std::optional<uint16_t> LastMbapTransaction() const { return std::nullopt; }
};

struct LinkOptions;
class FrameTap;

// Makes the link for one run of a job. Called once on the job's thread before
// the job opens it; the device record is the job's own copy.
using LinkFactory = std::function<std::unique_ptr<Link>(const opcDeviceInfo& device, const LinkOptions& options)>;

// How a job reaches its device, beside the device record's settings.
struct LinkOptions {
    // A device path opened instead of COM<comPort> through the port map.
    std::string portPath;
    // End a reply as soon as a complete frame has come (serial_port.h); off
    // only for a device that sends a reply in pieces, whose silence must be waited out.
    bool earlyEnd = true;
    // Shortest time between two attempts to reopen a medium that vanished.
    unsigned reopenIntervalMs = 1000;
    // The job's stop: raised, it ends every wait of the link at once (an
    // exchange then returns what it had, normally 0). None: waits run their course.
    std::shared_ptr<StopSignal> stop;
    // Empty: the serial line of the device record.
    LinkFactory factory;
    // Sees every exchange of the link (traffic.h); none: nothing is recorded.
    std::shared_ptr<FrameTap> tap;
    // Whether the job has a write due (LineTurn::hurry); none: never.
    std::shared_ptr<const std::atomic<bool>> hurry;
    // Who uses the line, for a message to another document that wants it
    // with other settings: the document's name. Empty: the device's name.
    std::string owner;
};

// The link a job opens, decided here alone: options.factory's when set (a
// medium of the job's own); otherwise the job's share of the process's one
// line (shared_line.h) for the serial port of options.portPath when given, a
// NetworkLink when the device record says the device is on the network
// (connection type 100), else the record's serial port.
std::unique_ptr<Link> MakeLink(const opcDeviceInfo& device, const LinkOptions& options);

}  // namespace nlt
