// The one tap on a link's traffic: every exchange a job makes (poll, upload,
// scan, comparison) over any medium, as the request sent and the reply that
// came, with its response time. A link gets a tap only when its options name
// one (LinkOptions::tap); without one nothing is recorded or measured.
//
// TrafficLog is the tap the views and the CLI use: a ring of the last frames
// and statistics of the exchange, per device address and for the whole line.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "link/link.h"
#include "protocol/frame_decode.h"

namespace nlt {

// One exchange as a tap sees it. Frames are RTU-shaped whatever the medium.
struct TapExchange {
    std::chrono::system_clock::time_point time;  // when the request was handed to the medium
    std::vector<uint8_t> request;                // the request sent
    std::vector<uint8_t> reply;                  // what came (at most kReplyBufferSize bytes)
    size_t replyLength = 0;                      // how many bytes came in truth
    // From the end of the request on the line to the end of the reply (or of
    // the wait for one), in milliseconds.
    double responseMs = 0;
    // Over Modbus TCP the transaction id the request went out with (the
    // frames above are the RTU frames the ADUs stand for); none elsewhere.
    std::optional<uint16_t> mbapTransaction;
};

class FrameTap {
public:
    virtual ~FrameTap() = default;
    // Called on the job's thread after every exchange that sent a request.
    // Must not block for long.
    virtual void OnExchange(const TapExchange& exchange) = 0;
};

// The link given, reporting every exchange to `tap`. The request's own time
// on a serial line (11 bits a character at `baud`; 0 for the network) is not
// counted in the response time.
std::unique_ptr<Link> TapLink(std::unique_ptr<Link> link, std::shared_ptr<FrameTap> tap, uint32_t baud);

enum class TrafficDirection : uint8_t { Request, Reply, NoAnswer };

// A frame in the ring. A reply (and a request's missing answer) keeps the
// request it answers, so that it can be decoded on its own.
struct TrafficFrame {
    uint64_t number = 0;  // counts up from 1 since the log was made
    std::chrono::system_clock::time_point time;
    TrafficDirection direction = TrafficDirection::Request;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> request;  // replies and NoAnswer only
    double responseMs = 0;         // replies and NoAnswer only
    bool error = false;            // not a good reply: no answer, damaged, an exception, another device's
    bool mbap = false;             // bytes and request are Modbus TCP ADUs (WireFramesOf)
};

// The two frames of an exchange (the request, then its reply or its missing
// answer), unnumbered.
std::array<TrafficFrame, 2> FramesOf(const TapExchange& exchange);
// The same with the bytes that went over the wire: over Modbus TCP the ADUs
// (MBAP header, unit id, PDU; no CRC), else what FramesOf gives.
std::array<TrafficFrame, 2> WireFramesOf(const TapExchange& exchange);
// What a frame means: its decoded request, reply or missing answer.
FrameMeaning MeaningOf(const TrafficFrame& frame);
// One line: local time to the millisecond, "->" (request), "<-" (reply) or
// "--" (no answer), the bytes in hex, the meaning, and a reply's response time:
// "12:34:56.789 <- 01 03 02 00 19 79 8E  read holding registers (03) reply, ... (12.3 ms)".
std::string TrafficText(const TrafficFrame& frame);
// The same with the meaning worded by the caller.
std::string TrafficText(const TrafficFrame& frame, std::string_view meaning);

// What the exchange with one device (or the whole line) came to.
struct ExchangeStatistics {
    uint64_t requests = 0;
    uint64_t good = 0;        // replies that matched their request
    uint64_t timeouts = 0;    // no answer
    uint64_t crcErrors = 0;   // damaged replies (wrong CRC, too long)
    uint64_t mismatches = 0;  // replies that do not belong to the request
    std::map<uint8_t, uint64_t> exceptions;  // by exception code
    // Response times of answered requests, in milliseconds.
    double lastMs = 0, minMs = 0, maxMs = 0, meanMs = 0, p95Ms = 0;
    uint64_t timed = 0;  // replies the times are made of

    uint64_t ExceptionCount() const;
};

struct TrafficStatistics {
    ExchangeStatistics line;
    std::map<uint8_t, ExchangeStatistics> devices;  // by the request's address
};

class TrafficLog final : public FrameTap {
public:
    static constexpr size_t kDefaultCapacity = 100000;
    explicit TrafficLog(size_t capacity = kDefaultCapacity);

    void OnExchange(const TapExchange& exchange) override;

    // Frames numbered above `after` still in the ring, oldest first, at most `max`.
    std::vector<TrafficFrame> FramesAfter(uint64_t after, size_t max = SIZE_MAX) const;
    // The number of the newest frame (0 when none came yet).
    uint64_t LastNumber() const;
    // Frames dropped from the ring since it was made (the oldest ones).
    uint64_t Dropped() const;
    // Empties the ring; numbering goes on.
    void ClearFrames();

    TrafficStatistics Statistics() const;
    void ResetStatistics();

private:
    struct Times {
        std::deque<double> recent;  // the last kRecentTimes, for the 95th percentile
        double sum = 0;
    };
    void Count(ExchangeStatistics& s, Times& times, const TapExchange& e, int kind, uint8_t exception);
    void Push(TrafficFrame frame);

    const size_t capacity_;
    mutable std::mutex mutex_;
    std::deque<TrafficFrame> frames_;
    uint64_t next_ = 1;
    uint64_t dropped_ = 0;
    TrafficStatistics statistics_;
    Times lineTimes_;
    std::map<uint8_t, Times> deviceTimes_;
};

}  // namespace nlt
