// Modbus TCP framing: the 7-byte MBAP header in front of the unit id and PDU
// of a request, no CRC, and the reading of a reply from a byte stream. Pure:
// no I/O, no clock.
//
// MBAP header: transaction id (big-endian), protocol id 0 (big-endian), length
// of what follows (unit id + PDU, big-endian), unit id.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "protocol/frames.h"

namespace nlt {

inline constexpr size_t kMbapHeaderSize = 7;
// Header plus the 5 PDU bytes of a read or single-write request.
inline constexpr size_t kMbapRequestSize = kMbapHeaderSize + 5;
// The longest body a header may announce: the unit id and a 253-byte PDU.
inline constexpr size_t kMbapMaxBody = 254;

// A request with its header: as long as the RTU frame it came from, less its
// CRC, plus the six header bytes before the unit id.
struct MbapRequest {
    std::array<uint8_t, kMaxRtuFrameSize - 2 + kMbapHeaderSize - 1> bytes{};
    size_t length = 0;

    const uint8_t* data() const { return bytes.data(); }
    size_t size() const { return length; }
    const uint8_t* begin() const { return bytes.data(); }
    const uint8_t* end() const { return bytes.data() + length; }
};

// The same request as an RTU frame of `rtuLength` bytes (address, PDU, CRC;
// at most kMaxRtuFrameSize) with an MBAP header instead of the CRC: the
// address becomes the unit id.
MbapRequest BuildMbapRequest(uint16_t transactionId, const uint8_t* rtu, size_t rtuLength);
inline MbapRequest BuildMbapRequest(uint16_t transactionId, const RequestFrame& rtu) {
    return BuildMbapRequest(transactionId, rtu.data(), rtu.size());
}

struct MbapHeader {
    uint16_t transactionId = 0;
    uint16_t protocolId = 0;
    uint16_t length = 0;  // unit id + PDU
    uint8_t unitId = 0;
};

MbapHeader ParseMbapHeader(const uint8_t* bytes);
// The header's kMbapHeaderSize bytes at `out`, in the order above.
void EncodeMbapHeader(const MbapHeader& header, uint8_t* out);
// Protocol id 0 and a length that holds at least a unit id and a function
// code and at most kMbapMaxBody: a header either side may send.
bool MbapHeaderWellFormed(const MbapHeader& header);

// Reads one reply to one request from a stream, a few bytes at a time, never
// asking for a byte past the end that the current header declares.
//
// A reply is taken when its transaction id, protocol id, unit id and length
// agree with the request. A well-formed reply with an older transaction id
// (the late answer to a request that timed out) is dropped whole and reading
// goes on with the next header. Anything else in a header is malformed: the
// stream can no longer be trusted and the caller drops the connection.
class MbapReplyReader {
public:
    enum class State {
        Reading,    // wants Wanted() more bytes
        Complete,   // Body() holds the unit id and the PDU
        Malformed,  // Header() tells why; nothing more is read
    };

    MbapReplyReader(uint16_t transactionId, uint8_t unitId) : transactionId_(transactionId), unitId_(unitId) {}

    // How many bytes the reader can take now (0 unless Reading).
    size_t Wanted() const;
    // Takes up to Wanted() bytes of the stream; any more are left to the caller.
    // Returns how many were taken.
    size_t Feed(const uint8_t* data, size_t size);

    State state() const { return state_; }
    // The last header read (the offending one when Malformed).
    const MbapHeader& Header() const { return header_; }
    uint16_t ExpectedTransaction() const { return transactionId_; }
    uint8_t ExpectedUnit() const { return unitId_; }
    // Part of a message has been taken and the rest is still due.
    bool MidMessage() const { return state_ == State::Reading && headerFill_ > 0; }
    // Whole stale replies dropped so far.
    unsigned StaleDropped() const { return staleDropped_; }

    // Unit id and PDU of a complete reply: the shape of an RTU reply without its CRC.
    const uint8_t* Body() const { return body_.data(); }
    size_t BodySize() const { return bodySize_; }
    // A complete reply as the RTU frame it stands for (Body() and its CRC),
    // written to the front of `out`; returns the frame's size.
    size_t ToRtuFrame(ReplyBuffer& out) const;

private:
    enum class HeaderVerdict { Current, Stale, Malformed };
    HeaderVerdict Judge() const;

    uint16_t transactionId_;
    uint8_t unitId_;
    State state_ = State::Reading;
    std::array<uint8_t, kMbapHeaderSize> headerBytes_{};
    size_t headerFill_ = 0;
    MbapHeader header_;
    bool skipping_ = false;  // dropping the body of a stale reply
    size_t bodyWanted_ = 0;  // body bytes still due after the header
    std::array<uint8_t, kMbapMaxBody> body_{};
    size_t bodySize_ = 0;
    unsigned staleDropped_ = 0;
};

}  // namespace nlt
