// How long a link waits for a reply, and how it keeps a late reply out of the
// next exchange on a framing without transaction ids (RTU on a serial line or
// over a TCP stream).
//
// Every medium takes its reply time-out through EffectiveReplyTimeoutMs, so a
// time-out of 0 (or one shorter than the line can carry a frame in) never makes
// a job spin.
//
// After an exchange that did not end in one complete reply to its request
// (nothing came, a wrong CRC, another device's or function's answer, too many
// bytes), the link drains before its next request: it drops what is waiting
// and goes on dropping until the line has been silent for DrainQuiet. A drain
// that does not see that silence within DrainLimit fails the exchange.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace nlt {

enum class LinkMedium { Serial, Network };

// The least reply time-out on a medium: on a serial line 3.5 characters at
// its speed, never under 5 ms; on the network 20 ms.
inline constexpr unsigned kMinSerialReplyTimeoutMs = 5;
inline constexpr unsigned kMinNetworkReplyTimeoutMs = 20;
unsigned ReplyTimeoutFloorMs(LinkMedium medium, uint32_t baudRate = 0);
// `timeoutMs` raised to the floor.
unsigned EffectiveReplyTimeoutMs(unsigned timeoutMs, LinkMedium medium, uint32_t baudRate = 0);

// The frames' inter-frame gap (RtuInterFrameGap) rounded up to the microsecond.
std::chrono::microseconds SerialInterFrameGap(uint32_t baudRate);

// The longest reply `request` allows: its normal reply for the read and write
// functions (an exception reply is shorter), else a maximal frame
// (kMaxRtuFrameSize of the frame code).
size_t LongestReplyLength(const uint8_t* request, size_t length);

// Received bytes past which an exchange stops reading: more garbage than one
// maximal frame beyond the longest reply, and always more than the reply
// buffer holds, so the reply is classified as too long.
size_t FloodThreshold(const uint8_t* request, size_t length);

// Whether `reply` is one whole reply to `request`: a good CRC, the request's
// address, and its function with the normal reply's length or its exception
// reply. Anything else leaves the line in doubt: the next request drains first.
bool WholeReplyTo(const uint8_t* request, size_t requestLength, const uint8_t* reply, size_t received);

// The silence a drain waits for: the reply time-out, but at least 50 ms and at
// most 150 ms, and never less than the 3.5-character gap.
std::chrono::milliseconds DrainQuiet(unsigned effectiveTimeoutMs, uint32_t baudRate = 0);
// The longest a drain may take before the line counts as never silent: the
// quiet window, a second, and the time two maximal frames take on a serial line.
std::chrono::milliseconds DrainLimit(unsigned effectiveTimeoutMs, uint32_t baudRate = 0);

}  // namespace nlt
