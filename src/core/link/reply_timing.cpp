/*
 * Shared, stateless timing and length rules for the links. They cover the reply time-out floor
 * from the medium and baud rate, the longest reply a request permits, the byte count past which
 * reading stops, the test for one complete reply, and the silence and deadline of a drain. Every
 * result is computed from the arguments alone.
 */
#include "link/reply_timing.h"

#include <algorithm>

#include "protocol/frames.h"

namespace nlt {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kDrainQuietLeast{50};
constexpr milliseconds kDrainQuietCap{150};
constexpr milliseconds kDrainMargin{1000};

// Integer ceiling to whole milliseconds: 1750 µs gives (1750 + 999) / 1000 = 2.
unsigned CeilMs(std::chrono::microseconds us) { return static_cast<unsigned>((us.count() + 999) / 1000); }

// The time `bytes` characters of 11 bits take at `baudRate`, rounded up; 0 without a line.
milliseconds LineTime(size_t bytes, uint32_t baudRate) {
    if (baudRate == 0) return milliseconds(0);
    // At 9600 baud, 10 bytes give (110000 + 9599) / 9600 = 12 ms, where the exact figure is about
    // 11.5; the 64-bit product keeps large byte counts from overflowing.
    return milliseconds(static_cast<int64_t>((uint64_t{bytes} * 11 * 1000 + baudRate - 1) / baudRate));
}

}  // namespace

std::chrono::microseconds SerialInterFrameGap(uint32_t baudRate) {
    return std::chrono::ceil<std::chrono::microseconds>(RtuInterFrameGap(baudRate));
}

unsigned ReplyTimeoutFloorMs(LinkMedium medium, uint32_t baudRate) {
    if (medium == LinkMedium::Network) return kMinNetworkReplyTimeoutMs;
    // On a serial line the floor is the inter-frame gap rounded up to whole milliseconds, or 5 ms
    // when the gap is shorter.
    return std::max(kMinSerialReplyTimeoutMs, CeilMs(SerialInterFrameGap(baudRate)));
}

unsigned EffectiveReplyTimeoutMs(unsigned timeoutMs, LinkMedium medium, uint32_t baudRate) {
    return std::max(timeoutMs, ReplyTimeoutFloorMs(medium, baudRate));
}

size_t LongestReplyLength(const uint8_t* request, size_t length) {
    // Fewer than six bytes hold no function and word at bytes 4 and 5 to size a reply from, so a
    // maximal frame is assumed.
    if (length < 6) return kMaxRtuFrameSize;
    const size_t longest = ReplyLengthFor(request[1], FrameWord(request + 4));
    // A 0 from ReplyLengthFor counts as no known length; a known length is still capped at a
    // maximal frame.
    return longest == 0 ? kMaxRtuFrameSize : std::min(longest, kMaxRtuFrameSize);
}

size_t FloodThreshold(const uint8_t* request, size_t length) {
    return std::max(LongestReplyLength(request, length) + kMaxRtuFrameSize, kReplyBufferSize);
}

bool WholeReplyTo(const uint8_t* request, size_t requestLength, const uint8_t* reply, size_t received) {
    // A reply past the buffer's size was cut when it was stored, so it cannot be judged whole;
    // under 5 bytes is shorter than any frame accepted below.
    if (requestLength < 2 || received < 5 || received > kReplyBufferSize) return false;
    if (!ReplyCrcMatches(reply, received) || reply[0] != request[0]) return false;
    const uint8_t function = request[1];
    // An exception reply is the address, the function with its top bit set, one code byte and two
    // CRC bytes, so exactly 5.
    if (reply[1] == (function | 0x80)) return received == 5;
    if (reply[1] != function) return false;
    const size_t expected = ExpectedReplyLength(request, reply, received);
    // When ExpectedReplyLength gives 0, the reply passes on CRC, address and function alone.
    // Otherwise the received size must equal its own count and, where the request fixes a longest
    // reply, that length too.
    const size_t longest = LongestReplyLength(request, requestLength);
    // A read's reply carries its own count; it must be the one asked for.
    return expected == 0 ? true : received == expected && (longest == kMaxRtuFrameSize || received == longest);
}

milliseconds DrainQuiet(unsigned effectiveTimeoutMs, uint32_t baudRate) {
    milliseconds quiet = std::clamp(milliseconds(effectiveTimeoutMs), kDrainQuietLeast, kDrainQuietCap);
    // A baud rate of 0 (the network) skips the gap; otherwise a gap longer than the 150 ms cap
    // wins over the cap.
    if (baudRate != 0) quiet = std::max(quiet, milliseconds(CeilMs(SerialInterFrameGap(baudRate))));
    return quiet;
}

milliseconds DrainLimit(unsigned effectiveTimeoutMs, uint32_t baudRate) {
    // A 1000 ms time-out on the network gives 150 ms quiet + 1000 ms margin + 0 ms line time =
    // 1150 ms.
    return DrainQuiet(effectiveTimeoutMs, baudRate) + kDrainMargin + LineTime(2 * kMaxRtuFrameSize, baudRate);
}

}  // namespace nlt
