// One serial port used by one worker thread: open with the device record's line
// settings, exchange one Modbus frame at a time, close.
//
// Exchange timing: stale input is discarded, the request is sent, the first
// reply byte must come within the reply time-out (never shorter than the
// line's floor, link/reply_timing.h), and the reply ends at the first silence
// of that length. Every exchange therefore lasts at least one reply time-out.
// With early end on, collection stops as soon as the bytes form a complete
// reply with a good CRC. A request goes out once the line has been silent for
// the inter-frame gap, counted from the end of the last byte on it, received or
// sent (a byte sent has ended when the driver has drained it, and no sooner
// than the characters before it and its own take at the line's speed): the
// time the caller spent on the reply counts toward it, and nothing more is
// waited. An exchange that did not end in one whole reply to
// its request makes the next one drain the line first, so a late reply is
// never taken for the answer to another request; a line that keeps talking
// beyond a maximal frame of garbage ends the collection.
//
// Every wait also ends at once when the stop signal given is raised.
//
// A port that vanishes (adapter unplugged, peer closed) never makes its caller
// spin: the exchange still waits out its time-out, returns 0 and Lost() turns
// true; the job may Reopen() it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "link/frame_log.h"
#include "link/link_error.h"
#include "link/stop_signal.h"
#include "model/records.h"
#include "protocol/frames.h"

namespace nlt {

class SerialPort final {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens COM<portNumber> through the port map (port_map.h).
    // parity: 0 none, 1 odd, 2 even, other none. stopBits: 0 one, 1 (one and a
    // half) two, 2 two, other one. Returns None, or why it failed: then the
    // port is left closed and, when the path could not be opened, "Can't open
    // <path>: <cause>" is logged (level 0).
    LinkError Open(unsigned portNumber, uint32_t baudRate, uint8_t parity, uint8_t stopBits);
    // Opens a device path directly (the CLI's --port PATH).
    LinkError OpenPath(const std::string& path, uint32_t baudRate, uint8_t parity, uint8_t stopBits);
    // Releases the port; does nothing when none is open.
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    // The device path of the last Open (also after a failed one).
    const std::string& DevicePath() const { return path_; }

    // One whole exchange: sends `length` bytes of `frame` when `send` is true
    // (else sends nothing but still waits the reply window), then collects the
    // reply into `reply` within `timeoutMs`. Returns the true number of bytes
    // received; at most kReplyBufferSize of them are stored, the rest are read
    // and dropped. 0 = nothing came.
    size_t ExchangeWithin(const uint8_t* frame, size_t length, bool send, unsigned timeoutMs, ReplyBuffer& reply);

    // True once the port vanished during an exchange (or was never open).
    bool Lost() const { return lost_ || fd_ < 0; }

    // Closes and opens the port again with the settings of the last Open.
    LinkError Reopen();

    // Waits end when `stop` is raised (none: they run their course). Must outlive the port.
    void SetStop(const StopSignal* stop) { stop_ = stop; }

    // Early end of reply (off by default), see above.
    void SetEarlyEnd(bool on) { earlyEnd_ = on; }
    bool EarlyEnd() const { return earlyEnd_; }

    // Names used by the "packet sent" dump that ExchangeWithin logs (level 7).
    void SetLogContext(FrameLogContext context) { logContext_ = std::move(context); }
    const FrameLogContext& LogContext() const { return logContext_; }

    // The open descriptor, -1 when closed (tests read the line settings back).
    int NativeHandle() const { return fd_; }

    // 3.5 character times at 11 bits per character; 1750 us above 19200 baud.
    static std::chrono::microseconds InterFrameGap(uint32_t baudRate);

    // The shortest reply time-out an exchange uses (ReplyTimeoutFloorMs of a
    // serial line): the inter-frame gap in whole milliseconds, never below 5 ms.
    static unsigned ReplyTimeoutFloorMs(uint32_t baudRate);

private:
    LinkError OpenResolved(const std::string& path, uint32_t baudRate, uint8_t parity, uint8_t stopBits);
    bool Configure(uint32_t baudRate, uint8_t parity, uint8_t stopBits);
    void MarkLost();
    // Drops input until the line has been silent for the drain window; false
    // when it never fell silent within the drain's limit or the stop came.
    bool Drain(unsigned timeoutMs);
    // The line carried a byte until `end`.
    void NoteLineUntil(std::chrono::steady_clock::time_point end);

    int fd_ = -1;
    std::string path_;
    unsigned portNumber_ = 0;  // 0 when opened by path
    uint32_t baudRate_ = 9600;
    uint8_t parity_ = 0;
    uint8_t stopBits_ = 0;
    bool lost_ = false;
    bool earlyEnd_ = false;
    bool lineUsed_ = false;  // lastOnLine_ is set: the next send keeps the inter-frame gap after it
    bool drainDue_ = false;  // the last exchange left the line in doubt
    const StopSignal* stop_ = nullptr;
    // When the last byte received or sent since the port was opened ended.
    std::chrono::steady_clock::time_point lastOnLine_{};
    FrameLogContext logContext_;
};

// The job's log lines about opening: level 0 "FATAL: Cannot open serial port COM%u";
// level 4 "INFO: %s open serial port COM%u, baud %u, stopbits %u, parity %u, delays %u".
// A port opened by its path is named by it in place of "COM%u".
void LogPortOpenFailed(const opcDeviceInfo& device, const std::string& path = {});
void LogPortOpened(const opcDeviceInfo& device, const std::string& path = {});

}  // namespace nlt
