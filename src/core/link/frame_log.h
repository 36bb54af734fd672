// The log lines written around one exchange on a line: the request built,
// the frame sent, an MBAP header that does not fit. The protocol layer itself
// writes no log; the link and the jobs call these.
#pragma once

#include <cstdint>
#include <string>

#include "model/records.h"
#include "protocol/mbap.h"

namespace nlt {

struct FrameLogContext {
    std::string deviceName;
    unsigned comPort = 0;
    // False for Modbus TCP, whose frames carry no CRC of their own: the link
    // adds one to the reply it hands on, and no CRC line is logged for it.
    bool crcLines = true;
};
FrameLogContext MakeFrameLogContext(const opcDeviceInfo& device);

// The log lines that callers write around an exchange.
// Level 6 "TRACE: %s request data: device .., function .., start .., number .., packet length 6".
void LogReadRequest(const FrameLogContext& context, uint8_t device, uint8_t function, uint16_t start,
                    uint16_t count);
// Level 5 "NOTICE: %s send data: device .., function .., address .., value ..".
// For a request of two registers, value is the first of them.
void LogWriteRequest(const FrameLogContext& context, uint8_t device, uint8_t function, uint16_t address,
                     uint16_t value);
// Level 7 "DEBUG: %s device %s, Modbus device %u, packet sent: " + dump.
void LogPacketSent(const FrameLogContext& context, const uint8_t* frame, size_t length);
// Level 1 "ERROR: %s packets mismatch: MBAP header ..." for a malformed header.
void LogMalformedMbapHeader(const FrameLogContext& context, const MbapReplyReader& reader);
// Level 7 line for a stale reply that was dropped.
void LogStaleMbapReply(const FrameLogContext& context, uint16_t staleId, uint16_t expectedId);

}  // namespace nlt
