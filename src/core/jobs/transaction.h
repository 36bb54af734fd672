// One Modbus exchange as one call: the request's log line, the exchange on
// the link, the check of the reply (its log lines and beep), the count, and
// the tries again that a policy allows, ending at once on the job's stop.
// Every job that talks to a device goes through here, except the bus scan,
// whose probes judge silence and noise on their own (bus_scan.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "link/frame_log.h"
#include "link/link.h"
#include "protocol/frames.h"

namespace nlt {

// What the request's log line says: a read names its start and count, a write
// its address and first value (as LogReadRequest / LogWriteRequest).
struct RequestTrace {
    uint8_t device = 0;
    uint8_t function = 0;
    uint16_t address = 0;
    uint16_t countOrValue = 0;
};

// When a request is sent again.
struct ExchangePolicy {
    // Sends in all while the reply is missing or damaged (CRC, too long).
    int attempts = 1;
    // After a damaged reply, before the next try.
    unsigned damagedPauseMs = 0;
    // Exceptions 05 (acknowledge) and 06 (busy): sent again this many times,
    // after busyPauseMs each.
    int busyRetries = 0;
    unsigned busyPauseMs = 0;
    // False for a broadcast: the reply window is waited out and nothing judged.
    bool replyExpected = true;
};

struct Exchanged {
    // The last try's reply; its data lie in the transaction's buffer until
    // the next exchange.
    ParsedReply reply;
    // A stop cut the exchange short: what came (if anything) is not judged.
    bool stopped = false;
    // Requests that went on the line.
    int sent = 0;
};

class Transaction {
public:
    // Called after every judged exchange: with the reply's outcome, or empty
    // when no reply was expected (a broadcast).
    using Counted = std::function<void(std::optional<ReplyOutcome>)>;

    Transaction(Link& link, const FrameLogContext& context, std::function<bool()> active, Counted counted = {})
        : link_(link), context_(context), active_(std::move(active)), counted_(std::move(counted)) {}

    Exchanged Run(std::span<const uint8_t> request, const RequestTrace& trace, const ExchangePolicy& policy = {});
    // A read request of `count` items from `start`, built and run.
    Exchanged Read(uint8_t device, uint8_t function, uint16_t start, uint16_t count,
                   const ExchangePolicy& policy = {});

    bool Active() const { return active_(); }

private:
    Link& link_;
    const FrameLogContext& context_;
    std::function<bool()> active_;
    Counted counted_;
    ReplyBuffer reply_{};
};

}  // namespace nlt
